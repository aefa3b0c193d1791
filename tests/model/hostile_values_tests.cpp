// Values an item cannot show are refused where they are set, naming the item,
// and keep the value it had; numbers read as the user wrote them.
#include "base/Error.h"
#include "base/NumberText.h"
#include "draw/Barcode.h"
#include "model/NameValues.h"
#include "model/ZqBarcode.h"
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"

#include <gtest/gtest.h>

using namespace zq;

TEST(HostileValues, NumbersAreReadAsTheyShowOrRefused)
{
    const struct {
        const char* in;
        const char* plain;
    } cases[] = {
        {"12,345.60", "12345.60"}, {"１２３", "123"},      {"１，２３４．５", "1234.5"},
        {" -1,000 ", "-1000"},     {"1234567", "1234567"}, {"0.5", "0.5"},
        {"0x10", nullptr},         {"1e-7", nullptr},      {"inf", nullptr},
        {"12,34", nullptr},        {"1,2345", nullptr},    {"1.000,5", nullptr},
        {",123", nullptr},         {"abc", nullptr},       {"", nullptr},
        {"1 000", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> got = plainNumberInput(QString::fromUtf8(c.in));
        if (c.plain)
            EXPECT_EQ(got.value_or(QStringLiteral("(none)")).toStdString(), c.plain) << c.in;
        else
            EXPECT_FALSE(got) << c.in << " -> " << got->toStdString();
    }
}

TEST(HostileValues, BarcodeRefusesDataItCannotDrawAndKeepsItsData)
{
    const struct {
        quint8 typ;
        int width;
        const char* data;
    } refused[] = {
        {bcCode128B, 300, "条码数据"}, // decoded as four spaces before
        {bcCode128A, 300, "abc"},      // lower case is not in set A
        {bcCode39, 300, "ab-12"},      // left out of the bars before
        {bcCode39Extended, 300, "编号1"},
        {bcCodeEAN13, 300, "12a"},                       // drew the note "条码参数错误" on paper before
        {bcCode128B, 60, "A-LONG-SHIPMENT-NUMBER-0001"}, // the bars were cut at the box
    };
    for (const auto& c : refused) {
        TZqBarcode b;
        b.InitDefaults();
        b.SetNameRaw(QStringLiteral("运单条码"));
        b.SetBounds({0, 0}, c.width, 60);
        b.Typ = c.typ;
        b.Data.clear();
        try {
            b.SetValue(QString::fromUtf8(c.data));
            ADD_FAILURE() << "accepted " << c.data;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("“运单条码”"))) << e.message().toStdString();
        }
        EXPECT_TRUE(b.Data.isEmpty());
        b.Data = QString::fromUtf8(c.data); // as a file may hold it: the print run is told
        EXPECT_FALSE(b.PrintProblem().isEmpty()) << c.data;
    }
    TZqBarcode ok;
    ok.InitDefaults();
    ok.SetBounds({0, 0}, 300, 60);
    ok.Typ = bcCode128B;
    ok.SetValue(QStringLiteral("SF1234567890"));
    EXPECT_EQ(ok.Data, QStringLiteral("SF1234567890"));
    EXPECT_TRUE(ok.PrintProblem().isEmpty());
}

TEST(HostileValues, ValuesGbkCannotHoldAreNamed)
{
    TZqTemplate t;
    auto e = std::make_unique<TZqEdit>();
    e->InitDefaults();
    e->SetNameRaw(QStringLiteral("收款人"));
    TZqEdit* payee = static_cast<TZqEdit*>(t.AddItem(std::move(e)));
    payee->SetValue(QStringLiteral("上海浦江贸易有限公司"));
    EXPECT_TRUE(NonGbkValueProblem(t).isEmpty());
    payee->SetValue(QStringLiteral("𠮷野家餐饮有限公司")); // typed and printed as it is
    EXPECT_EQ(payee->Value, QStringLiteral("𠮷野家餐饮有限公司"));
    EXPECT_TRUE(NonGbkValueProblem(t).contains(QStringLiteral("“收款人”")));
}

TEST(HostileValues, ValuesTextParsing)
{
    // Blank lines count for the line numbers; "=" may appear in a value.
    const auto lines = ParseNameValues(
        "\xEF\xBB\xBF"
        "a=1\r\n\r\nb=x=y\n  \n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Name, QStringLiteral("a"));
    EXPECT_EQ(lines[1].LineNo, 3);
    EXPECT_EQ(lines[1].Value, QStringLiteral("x=y"));
    EXPECT_THROW(ParseNameValues("a=1\nb\n"), Error);
}

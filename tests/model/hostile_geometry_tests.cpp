// Geometry a hostile or damaged file may hold: spans that overflow, positions,
// sizes and font sizes far outside any form. Refused with a message naming the
// item and the field, both from the binary form and from JSON.
#include "base/Error.h"
#include "model/TemplateJson.h"
#include "model/ZqBasicItems.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"

#include <gtest/gtest.h>
#include <climits>

using namespace zq;

namespace {

// The message of the error loading `bytes` throws; empty when it loads.
QString loadError(const QByteArray& bytes)
{
    TZqTemplate t;
    try {
        t.LoadFromStream(bytes);
    } catch (const Error& e) {
        EXPECT_EQ(t.ItemCount(), 0);
        return e.message();
    }
    return {};
}

QString jsonError(const QString& json)
{
    TZqTemplate t;
    try {
        TemplateFromJson(json.toUtf8(), t);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// A 3 x 3 grid whose cell (col, row) claims the given spans without any merge links.
QByteArray gridWithSpans(int col, int row, int colSpan, int rowSpan)
{
    TZqTemplate t;
    auto g = std::make_unique<TZQGridEx>();
    g->InitDefaults();
    g->SetNameRaw(QStringLiteral("明细"));
    g->InitGrid(3, 3);
    g->Cell(col, row)->ColSpan = colSpan;
    g->Cell(col, row)->RowSpan = rowSpan;
    t.AddItem(std::move(g));
    return t.SaveToStream();
}

} // namespace

TEST(HostileGeometry, SpansThatOverflowAreRefused)
{
    struct Case {
        int col, row, colSpan, rowSpan;
    };
    for (const Case& c :
         {Case{1, 0, INT_MAX, 1}, Case{1, 0, INT_MAX - 1, 1}, Case{2, 2, INT_MAX, 1}, Case{0, 1, 1, INT_MAX},
          Case{0, 2, 1, INT_MAX - 1}, Case{0, 0, INT_MIN, 1}, Case{0, 0, 4, 1}, Case{0, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.col << ',' << c.row << ' ' << c.colSpan << 'x' << c.rowSpan);
        EXPECT_EQ(loadError(gridWithSpans(c.col, c.row, c.colSpan, c.rowSpan)),
                  QStringLiteral("表格单元格的合并信息错误"));
        const QString cells =
            c.row == 0 ? QStringLiteral("[{}, {\"ColSpan\": %1, \"RowSpan\": %2}, {}]").arg(c.colSpan).arg(c.rowSpan)
                       : QStringLiteral("[{}, {}, {}]");
        if (c.row == 0 && c.col == 1)
            EXPECT_TRUE(jsonError(QStringLiteral(R"({"Items": [{"Kind": "itGrid", "Name": "明细",
                "ColWidths": [60, 60, 60], "Rows": [{"Cells": %1}, {"Cells": [{}, {}, {}]}]}]})")
                                      .arg(cells))
                            .contains(QStringLiteral("表格单元格的合并信息错误")));
    }
    // A real merge still loads.
    TZqTemplate t;
    t.LoadFromStream(gridWithSpans(0, 0, 1, 1));
    EXPECT_EQ(t.ItemCount(), 1);
}

TEST(HostileGeometry, OutOfRangeFieldsAreRefusedNamingItemAndField)
{
    struct Case {
        const char* item; // JSON fields of an item named 项目
        const char* field;
    };
    const Case cases[] = {
        {R"("Kind": "itLabel", "XPos": 2147483647)", "XPos"},
        {R"("Kind": "itLabel", "YPos": -2147483648)", "YPos"},
        {R"("Kind": "itRect", "Width": 2147483647)", "Width"},
        {R"("Kind": "itLine", "Height": -2000000)", "Height"},
        {R"("Kind": "itLabel", "FontSize": -2147483648)", "FontSize"},
        {R"("Kind": "itEdit", "FontSize": 1e30)", "FontSize"},
        {R"("Kind": "itBarcod", "Modul": 1e12)", "Modul"},
        {R"("Kind": "itBarcod", "Modul": -1)", "Modul"},
        {R"("Kind": "itUpperCurrency", "SealFontSize": 5000)", "SealFontSize"},
        {R"("Kind": "itLine", "LineWidth": 2147483647)", "LineWidth"},
        {R"("Kind": "itLabel", "TextSpace": -2147483648)", "TextSpace"},
        {R"("Kind": "itPostalCode", "SpaceWidth": 100000000)", "SpaceWidth"},
        {R"("Kind": "itGrid", "ColWidths": [2147483647], "Rows": [{"Cells": [{}]}])", "ColWidths"},
        {R"("Kind": "itGrid", "ColWidths": [60], "Rows": [{"Height": -5, "Cells": [{}]}])", "RowHeights"},
        {R"("Kind": "itGrid", "ColWidths": [60], "Rows": [{"Cells": [{"FontSize": 1e9}]}])", "FontSize"},
        {R"("Kind": "itSNEdit", "DigitCnt": 1600000000)", "DigitCnt"}, // padded to that many digits on every paint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString msg = jsonError(
            QStringLiteral(R"({"Items": [{"Name": "项目", %1}]})").arg(QString::fromUtf8(c.item)));
        EXPECT_TRUE(msg.contains(QStringLiteral("“项目”"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromLatin1(c.field))) << msg.toStdString();
    }
    // The binary form is checked on its own, not only through JSON.
    TZqTemplate t;
    auto label = std::make_unique<TZqLabel>();
    label->InitDefaults();
    label->SetNameRaw(QStringLiteral("标题"));
    label->XPos = INT_MAX;
    t.AddItem(std::move(label));
    const QString msg = loadError(t.SaveToStream());
    EXPECT_TRUE(msg.contains(QStringLiteral("“标题”")) && msg.contains(QStringLiteral("XPos"))) << msg.toStdString();
}

TEST(HostileGeometry, PageSizeHasARange)
{
    for (const char* page : {R"("TempWidth": 2147483647)", R"("TempHeight": 19201)", R"("TempWidth": 0)"}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(jsonError(QStringLiteral("{%1}").arg(QString::fromLatin1(page)))
                        .contains(QStringLiteral("页面大小超出范围")));
    }
    // Generous: a five-metre roll and items a few pages off the page still load.
    EXPECT_EQ(jsonError(QStringLiteral(R"({"TempWidth": 19200, "TempHeight": 19200, "Items": [
        {"Kind": "itLabel", "Name": "远处", "XPos": -50000, "YPos": 150000, "Width": 19200, "FontSize": -200}]})")),
              QString());
}

// Inputs the loader's fuzz target found (scripts/fuzz.sh); each must fail cleanly.
TEST(HostileGeometry, FuzzFindingsFailCleanly)
{
    const char* found[] = {
        // grid rows x columns x cell size overflowed 64 bits in the size check
        "DLsaAwAACAIAAAEAAAAAAQAAAA4AAADL///v7+/v7+/v7+/v7+/v7+/v7+/v7+9KRUbv7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v"
        "7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7wEAYCAAC5nzd2luZG93czkzNu/v7+/v7+/v7+/v7+/v7+/vQ29sV2lkdGg0AAA=",
    };
    for (const char* b64 : found) {
        const QString msg = loadError(QByteArray::fromBase64(b64));
        EXPECT_FALSE(msg.isEmpty());
    }
}

// Default names of new items and the cheque-template check.
#include "model/TemplateChecks.h"
#include "model/ZqTemplate.h"

#include <gtest/gtest.h>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

TZqItem* add(TZqTemplate& t, int kind, const char* name)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    return t.AddItem(std::move(item));
}

TEST(NewItemName, TakesTheFirstFreeNumberIgnoringAsciiCase)
{
    TZqTemplate t;
    EXPECT_EQ(NewItemName(t, itEdit), u8("编辑框1"));
    add(t, itEdit, "编辑框1");
    add(t, itEdit, "编辑框3");
    EXPECT_EQ(NewItemName(t, itEdit), u8("编辑框2"));
    // Names are shared by all kinds: a label may hold an edit's default name.
    add(t, itLabel, "编辑框2");
    EXPECT_EQ(NewItemName(t, itEdit), u8("编辑框4"));
    EXPECT_EQ(NewItemName(t, itGrid), u8("表格1"));
    EXPECT_EQ(NewItemName(t, 15), QString());
}

// The six cheque fields with their kinds.
void addChequeFields(TZqTemplate& t, int amountKind)
{
    add(t, itCombobox, "支票号码");
    add(t, itDate, "出票日期");
    add(t, itCombobox, "收款人");
    add(t, itEdit, "金额大写");
    add(t, amountKind, "金额小写");
    add(t, itCombobox, "用途");
}

TEST(CheckChequeTemplate, AcceptsTheSixFieldsAndNamesTheFirstProblem)
{
    TZqTemplate good;
    addChequeFields(good, itCurrency);
    QString msg = u8("stale");
    EXPECT_TRUE(CheckChequeTemplate(good, msg));
    EXPECT_TRUE(msg.isEmpty());

    TZqTemplate wrongKind;
    addChequeFields(wrongKind, itEdit);
    EXPECT_FALSE(CheckChequeTemplate(wrongKind, msg));
    EXPECT_EQ(msg, u8("金额小写部件必须是小写金额框"));

    TZqTemplate empty;
    EXPECT_FALSE(CheckChequeTemplate(empty, msg));
    EXPECT_EQ(msg, u8("缺少支票号码部件"));

    // A label is no field: its name does not count.
    TZqTemplate labelOnly;
    add(labelOnly, itLabel, "支票号码");
    EXPECT_FALSE(CheckChequeTemplate(labelOnly, msg));
    EXPECT_EQ(msg, u8("缺少支票号码部件"));
}

} // namespace

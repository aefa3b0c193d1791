// The designer without windows: the check before "确认", enabling of actions
// and of the batch menu by kinds, batch commands, page sizes, the dialog
// models, the formula editor and picker, and undo of mixed commands.
#include "ScriptedDesignerQuestions.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "designer/BatchCommands.h"
#include "designer/CreateItemTool.h"
#include "designer/DesignerActions.h"
#include "designer/FormulaEditor.h"
#include "designer/PropertyDialogs.h"
#include "designer/TemplateCheck.h"
#include "model/DataSources.h"
#include "model/ZqCurrency.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "model/ZqSmallInputs.h"
#include "view/DesignDoc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using zqv::TZqDesignDoc;

namespace {

// Test literals hold UTF-8 Chinese text, and fromUtf8 decodes them so they compare equal to the
// QString results whatever the execution charset is.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Each test gets a fresh design document and a scripted question object. Tests read q.shown as
// "caption|text" strings, in the order they were shown, and feed answers through q.yesNo, which is
// used up in order: {false, true} answers the first question no and the second yes.
class Doc : public ::testing::Test {
protected:
    // Items made here are 80x20 at (10,10) unless a rect is given, so they overlap; none of the
    // tests depends on their position.
    TZqItem* add(int kind, const char* name, QRect r = QRect(10, 10, 80, 20))
    {
        // Grids get InitGrid(4, 5) before they are added, and FitGridRows runs after every add, so
        // formulas can reference cells such as [表,C2].
        auto item = CreateItem(kind, true);
        item->SetNameRaw(u8(name));
        item->SetBounds(r.topLeft(), r.width(), r.height());
        if (kind == itGrid)
            static_cast<TZQGridEx&>(*item).InitGrid(4, 5);
        if (kind == itEdit)
            static_cast<TZqEdit&>(*item).OnlyDigit = 1; // numbers, so that formulas may count with them
        // The template takes ownership; the returned raw pointer is what tests keep to select the
        // item and read it back.
        TZqItem* added = doc.Template().AddItem(std::move(item));
        doc.Template().FitGridRows();
        return added;
    }
    // Replaces the selection rather than extending it, so each call leaves exactly the listed
    // items selected.
    void select(std::initializer_list<TZqItem*> items)
    {
        doc.ClearSelection();
        for (TZqItem* it : items)
            doc.AddToSelection(it);
    }
    TZqTemplate& t() { return doc.Template(); }

    TZqDesignDoc doc;
    TScriptedDesignerQuestions q;
};

} // namespace

// ---- the check before "确认"

TEST_F(Doc, CheckReportsNamesBeforeFormulasAndSelectsTheOffenders)
{
    add(itEdit, "x");
    add(itLabel, "");
    add(itEdit, "b");
    t().AddFormula(u8("b"), u8("x"));
    // Renaming item 0 to "c" leaves the formula "b=x" reading x, and no item is called x any more.
    t().Item(0)->SetNameRaw(u8("c")); // the formula now reads a name nobody has
    // Two problems are expected, in this order: the label at index 1 has no name, then the formula
    // fails. Naming problems are reported before formula problems.
    const TTemplateCheck c = CheckTemplate(t());
    ASSERT_EQ(c.problems.size(), 2u);
    EXPECT_EQ(c.problems[0].message, u8("Item名称未定义"));
    EXPECT_EQ(c.problems[0].items, std::vector<int>{1});
    // The formula text comes back upper-cased as "X", and the message goes on after the newline.
    EXPECT_TRUE(c.problems[1].message.startsWith(u8("为【b】定义的公式语法错误，公式内容【X】\n")))
        << c.problems[1].message.toStdString();
    std::vector<int> sel;
    // RunTemplateCheck throws on the first problem and writes that problem's item indices into
    // sel, so only the unnamed label is selected.
    EXPECT_THROW(RunTemplateCheck(t(), q, &sel), zq::Error);
    EXPECT_EQ(sel, std::vector<int>{1});
}

// "金额a" and "金额A" differ only in case and still clash; both indices are selected, and the rect
// between them is not.
TEST_F(Doc, NamesDifferingOnlyInCaseClash)
{
    add(itEdit, "金额a");
    add(itRect, "x");
    add(itEdit, "金额A");
    std::vector<int> sel;
    try {
        RunTemplateCheck(t(), q, &sel);
        FAIL() << "passed";
    } catch (const zq::Error& e) {
        EXPECT_EQ(e.message(), u8("Item名称冲突"));
    }
    EXPECT_EQ(sel, (std::vector<int>{0, 2}));
}

TEST_F(Doc, FormulaReadingADeletedItemIsReportedWithTargetAndText)
{
    TZqItem* a = add(itEdit, "甲");
    add(itEdit, "乙");
    t().AddFormula(u8("乙"), u8("甲 + 1"));
    select({a});
    // Deleting 甲 turns its reference into #REF!, and the stored text loses its blanks: "甲 + 1"
    // becomes "#REF!+1".
    doc.DeleteSelection();
    const TTemplateCheck c = CheckTemplate(t());
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].message, u8("为【乙】定义的公式引用了已删除的Item，公式内容【#REF!+1】"));
}

// With B=A+1 and C=B the template passes. Adding A=B*2 closes A→B→A, and the cycle is reported
// last, under target A.
TEST_F(Doc, ACycleBroughtByAFileIsRefused)
{
    add(itEdit, "A");
    add(itEdit, "B");
    add(itEdit, "C");
    t().AddFormula(u8("B"), u8("A + 1"));
    t().AddFormula(u8("C"), u8("B"));
    EXPECT_TRUE(CheckTemplate(t()).Passed());
    // The dialog refuses "A=B*2" here; a file can hold it, as a formula made beside the cycle.
    TZqTemplate other;
    for (const char* n : {"A", "B"}) {
        auto e = CreateItem(itEdit, true);
        e->SetNameRaw(u8(n));
        static_cast<TZqEdit&>(*e).OnlyDigit = 1;
        other.AddItem(std::move(e));
    }
    other.AddFormula(u8("A"), u8("B * 2"));
    t().Expressions().push_back(std::move(other.Expressions().front()));
    const TTemplateCheck c = CheckTemplate(t());
    ASSERT_FALSE(c.problems.empty());
    EXPECT_EQ(c.problems.back().message, u8("为【A】定义的公式存在循环引用，公式内容【B*2】"));
}

// The third argument in [表,B2,-1] and [表,C2,1] is an offset in opposite directions. That mix
// raises a question, not a problem, and only those two formulas are listed; 总数's formula is left
// out.
TEST_F(Doc, MixedRelativeDirectionsAskAndListOnlyThoseFormulas)
{
    add(itGrid, "表");
    add(itEdit, "总数");
    t().AddFormula(u8("[表,B2]"), u8("[表,B2,-1]"));
    t().AddFormula(u8("[表,C2]"), u8("[表,C2,1]"));
    t().AddFormula(u8("总数"), u8("合计([表,$A])"));
    const TTemplateCheck c = CheckTemplate(t());
    EXPECT_TRUE(c.problems.empty());
    EXPECT_EQ(c.mixedFormulas, (QStringList{u8("[表,B2]=[表,B2,-1]"), u8("[表,C2]=[表,C2,1]")}));
    // First call: the answer no makes RunTemplateCheck return false. Second call: yes makes it
    // return true.
    q.yesNo = {false, true};
    EXPECT_FALSE(RunTemplateCheck(t(), q));
    EXPECT_TRUE(q.shown.back().startsWith(u8("重要提示|当前模板上定义的公式里涉及到相对单元格的引用")));
    EXPECT_TRUE(q.shown.back().contains(u8("可能存在问题的公式如下：\n[表,B2]=[表,B2,-1]\n[表,C2]=[表,C2,1]\n")));
    EXPECT_FALSE(q.shown.back().contains(u8("总数=")));
    EXPECT_TRUE(RunTemplateCheck(t(), q));

    // One direction only: no question.
    t().Expressions().erase(t().Expressions().begin() + 1);
    q.shown.clear();
    EXPECT_TRUE(CheckTemplate(t()).Passed());
    EXPECT_TRUE(RunTemplateCheck(t(), q));
    EXPECT_TRUE(q.shown.isEmpty());
}

// ---- enabling

TEST(DesignerActions, EnablingFollowsTheSelection)
{
    // Each row gives a selection's kinds and the expected copy, align, order, font and background
    // states. Delete must match copy. With one item, order is on and align is off; with two items
    // it is the other way round.
    struct Case {
        std::vector<int> kinds;
        bool copy, align, order, font, bg;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false},
        {{itEdit}, true, false, true, true, true},
        {{itGrid}, true, false, true, false, false},
        {{itEdit, itLabel}, true, true, false, true, true},
        {{itLine, itLabel}, true, true, false, false, false},
        {{itGrid, itGrid}, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        // With these three fixed flags, every case expects undo on and redo and paste off.
        const TActionStates a = ComputeActions(c.kinds, false, true, false);
        // The trace labels a failure only by selection size, which several rows share.
        SCOPED_TRACE(c.kinds.size());
        EXPECT_EQ(a[daCopy], c.copy);
        EXPECT_EQ(a[daDelete], c.copy);
        EXPECT_EQ(a[daAlignLeft], c.align);
        EXPECT_EQ(a[daSameSize], c.align);
        EXPECT_EQ(a[daToFront], c.order);
        EXPECT_EQ(a[daFont], c.font);
        EXPECT_EQ(a[daBgColor], c.bg);
        EXPECT_TRUE(a[daUndo]);
        EXPECT_FALSE(a[daRedo]);
        EXPECT_FALSE(a[daPaste]);
    }
}

TEST(DesignerActions, BatchMenuByKinds)
{
    // An empty selection yields no state array at all, unlike a selection whose entries are all
    // off. A single Edit enables only "select same class".
    EXPECT_FALSE(BatchMenuEnabled({}).has_value());
    const TBatchStates one = *BatchMenuEnabled({itEdit});
    for (int e = 0; e < beBatchCount; ++e)
        EXPECT_EQ(one[size_t(e)], e == beSelSameClass) << e;

    struct Case {
        std::vector<int> kinds;
        std::vector<TBatchEntry> enabled;
    };
    // Each row lists the only entries that may be on. Every other entry of the kinds' combination
    // must be off.
    const Case cases[] = {
        // A label and a line: only "设置是否打印".
        {{itLabel, itLine}, {beSetPrint}},
        {{itEdit, itEdit, itEdit},
         {beRename, beSetPrint, beSetSave, beSetAlign, beSetTextColor, beSetTransparent, beSetBgColor, beSetFont,
          beSetDataSource, beSetDataSourceGroup, beSetStorage, beClearStorage, beSetNumStyle}},
        {{itEdit, itPicture},
         {beSetPrint, beSetSave, beSetTransparent, beSetBgColor, beSetDataSource, beSetDataSourceGroup, beSetStorage,
          beClearStorage}},
        {{itCheck, itCheck},
         {beRename, beSetPrint, beSetSave, beSetStorage, beClearStorage, beSetCheckGroup, beSetChecked}},
        {{itGrid, itGrid}, {beRename, beSetPrint, beSetSave}},
        {{itLabel, itSNEdit}, {beSetPrint, beSetAlign, beSetTextColor, beSetTransparent, beSetBgColor, beSetFont}},
    };
    for (const Case& c : cases) {
        const TBatchStates b = *BatchMenuEnabled(c.kinds);
        // An entry is expected on exactly when it appears in the row's list; std::count over the
        // list decides membership.
        for (int e = 0; e < beBatchCount; ++e)
            EXPECT_EQ(b[size_t(e)], std::count(c.enabled.begin(), c.enabled.end(), e) > 0)
                << "entry " << e << " kinds " << c.kinds[0] << "," << c.kinds[1];
    }
}

// ---- batch commands

TEST_F(Doc, BatchRenameNumbersFromOneAndKeepsReferencesApart)
{
    // The names the renaming produces, 金额1 and 金额2, already belong to other selected items.
    // References therefore have to follow the items, not the text.
    TZqItem* a = add(itEdit, "金额");
    TZqItem* b = add(itEdit, "金额1");
    TZqItem* c = add(itEdit, "金额2");
    TZqItem* d = add(itEdit, "总");
    t().AddFormula(u8("总"), u8("金额 * 100 + 金额1 * 10 + 金额2"));
    select({a, b, c});
    // All three items are renamed from the first one's name and numbered from 1.
    BatchRename(doc);
    EXPECT_EQ(a->Name(), u8("金额1"));
    EXPECT_EQ(b->Name(), u8("金额2"));
    EXPECT_EQ(c->Name(), u8("金额3"));
    // Each reference still reads its own item.
    EXPECT_EQ(t().Expression(0)->FormulaText(), u8("金额1*100+金额2*10+金额3"));
    a->SetValueText(QStringLiteral("1"));
    b->SetValueText(QStringLiteral("2"));
    c->SetValueText(QStringLiteral("3"));
    t().EvaluateAll();
    EXPECT_EQ(d->GetValueText(), QStringLiteral("123"));
    EXPECT_TRUE(doc.UndoStack().canUndo());

    // A single item is refused, and so is a selection with mixed kinds; each refusal has its own
    // message.
    select({a});
    try {
        BatchRename(doc);
        FAIL();
    } catch (const zq::Error& e) {
        EXPECT_EQ(e.message(), u8("请选择一个以上的同类打印项再执行本操作！"));
    }
    select({a, add(itLabel, "标")});
    try {
        BatchRename(doc);
        FAIL();
    } catch (const zq::Error& e) {
        EXPECT_EQ(e.message(), u8("执行本操作，只能选择相同类型的打印项！"));
    }
}

// The picture takes no group, so numbering skips it: a gets 客户1, b gets 客户2 and c gets 客户3, not
// 客户4. The surrounding blanks of " 客户 " are trimmed.
TEST_F(Doc, DataSourceGroupCountsOnlyTheItemsItSets)
{
    TZqItem* a = add(itEdit, "a");
    TZqItem* p = add(itPicture, "p");
    TZqItem* b = add(itEdit, "b");
    TZqItem* c = add(itPostalCode, "c");
    select({a, p, b, c});
    SetSelectedDataSourceGroup(doc, u8(" 客户 "), true);
    EXPECT_EQ(a->Group, u8("客户1"));
    EXPECT_EQ(p->Group, QString());
    EXPECT_EQ(b->Group, u8("客户2"));
    EXPECT_EQ(c->Group, u8("客户3"));
    // With numbering off, the trimmed name is set as it is.
    SetSelectedDataSourceGroup(doc, u8("客户"), false);
    EXPECT_EQ(c->Group, u8("客户"));

    SetSelectedDataSource(doc, u8("客户表"), u8("名称"));
    EXPECT_EQ(a->DataSourceTable, u8("客户表"));
    EXPECT_EQ(p->DataSourceTable, QString());
}

TEST_F(Doc, PropertiesGoOnlyToTheKindsThatHaveThem)
{
    TZqItem* e = add(itEdit, "e");
    TZqItem* l = add(itLine, "l");
    TZqItem* k = add(itCheck, "k");
    select({e, l, k});
    // Each property reaches only the selected kinds that have it. The line takes none of them, and
    // "Name" is never set this way.
    SetSelectedProp(doc, u8("设置是否保存"), "SaveToPrtRec", std::int64_t(1));
    SetSelectedProp(doc, u8("设置文字颜色"), "TextColor", std::int64_t(0x0000FF));
    SetSelectedProp(doc, u8("名"), "Name", QStringLiteral("x")); // never through this door
    EXPECT_EQ(static_cast<TZqEdit*>(e)->SaveToPrtRec, 1);
    EXPECT_EQ(static_cast<TZqCheck*>(k)->SaveToPrtRec, 1);
    EXPECT_EQ(static_cast<TZqEdit*>(e)->TextColor, 0x0000FFu);
    EXPECT_EQ(e->Name(), u8("e"));
    SetSelectedChecked(doc, true);
    EXPECT_EQ(static_cast<TZqCheck*>(k)->Checked, 1);
    e->SubTblName = QStringLiteral("t");
    e->SubTblRowNo = 3;
    // Clearing storage empties SubTblName and resets SubTblRowNo to -1.
    ClearSelectedStorage(doc);
    EXPECT_EQ(e->SubTblName, QString());
    EXPECT_EQ(e->SubTblRowNo, -1);
}

TEST_F(Doc, SelectSameClassAddsEveryItemOfTheKind)
{
    TZqItem* a = add(itEdit, "a");
    add(itLabel, "l");
    TZqItem* b = add(itEdit, "b");
    select({b});
    // Starting from b, every Edit is added (a as well), while the label stays unselected, so two
    // items are selected.
    SelectSameClass(doc);
    EXPECT_EQ(doc.SelectedCount(), 2);
    EXPECT_TRUE(doc.IsSelected(a));
}

// ---- page settings

TEST(PageSettings, MillimetresAndPixels)
{
    // 210 mm gives 794 px and 297 mm gives 1123 px, which fits 96 px per inch rounded to nearest
    // (793.7 and 1122.5). Back the other way, 800 px gives 211.67, rounded to 212.
    EXPECT_EQ(TPageSettingsModel::MmToPixels(210), 794);
    EXPECT_EQ(TPageSettingsModel::MmToPixels(297), 1123);
    EXPECT_EQ(TPageSettingsModel::PixelsToMm(800), 212);
    EXPECT_EQ(TPageSettingsModel::PixelsToMm(794), 210);

    struct Case {
        const char *w, *h;
        bool ok;
    };
    // Accepted sizes must be positive integers within range: blank, fractional, zero, negative,
    // non-numeric and oversized input are each refused with exactly one message.
    const Case cases[] = {{"210", "297", true}, {"", "297", false}, {"21.5", "297", false}, {"0", "297", false},
                          {"210", "-3", false}, {"x", "y", false},  {"99999", "10", false}};
    for (const Case& c : cases) {
        TScriptedDesignerQuestions q;
        TPageSettingsModel m;
        m.WidthText = QString::fromUtf8(c.w);
        m.HeightText = QString::fromUtf8(c.h);
        const auto px = m.Accept(q);
        EXPECT_EQ(px.has_value(), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            EXPECT_EQ(*px, std::make_pair(794, 1123));
            EXPECT_TRUE(q.shown.isEmpty());
        } else {
            ASSERT_EQ(q.shown.size(), 1);
        }
    }
    // A refused size clears both text boxes. The message for "0" is the one about integer type.
    TScriptedDesignerQuestions q;
    TPageSettingsModel m;
    m.WidthText = QStringLiteral("0");
    m.HeightText = QStringLiteral("5");
    m.Accept(q);
    EXPECT_EQ(q.shown, QStringList{u8("提示|模板的宽度和高度必须是整数类型！")});
    EXPECT_TRUE(m.WidthText.isEmpty() && m.HeightText.isEmpty());
}

// ---- dialog models

TEST(DialogModels, AssociationPresetsAndRefusals)
{
    TZqDataSources ds;
    ds.Add(QStringLiteral("CUSTOMER"))->Fields = {QStringLiteral("NAME"), QStringLiteral("BANK")};
    ds.Add(QStringLiteral("GOODS"))->Fields = {QStringLiteral("CODE")};

    // Table and field names match case-insensitively: "customer" selects table 0 and "bank"
    // selects column 1.
    TAssociateModel m(ds, QStringLiteral("customer"), QStringLiteral("bank"));
    EXPECT_FALSE(m.OwnPage);
    EXPECT_EQ(m.TableIndex, 0);
    EXPECT_EQ(m.ColumnIndex, 1);
    TScriptedDesignerQuestions q;
    EXPECT_TRUE(m.Associate(q));
    EXPECT_EQ(m.ResultTable(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(m.ResultField(), QStringLiteral("BANK"));

    // A table name not found among the sources, given with no field, opens the own-name page with
    // that name.
    TAssociateModel own(ds, u8("自定义表"), QString());
    EXPECT_TRUE(own.OwnPage);
    EXPECT_EQ(own.OwnName, u8("自定义表"));

    // A blank own name asks first. The answer no leaves it unassociated; yes associates it with an
    // empty table name.
    TAssociateModel blank(ds, QString(), QString());
    blank.OwnPage = true;
    blank.OwnName = QStringLiteral("   ");
    q.yesNo = {false, true};
    EXPECT_FALSE(blank.Associate(q));
    EXPECT_EQ(q.shown.back(), u8("提示|不输入自定义数据源的名称将关联到模板的默认数据源，继续吗？"));
    EXPECT_TRUE(blank.Associate(q));
    EXPECT_EQ(blank.ResultTable(), QString());

    // Choosing a table without a column is refused.
    TAssociateModel noColumn(ds, QString(), QString());
    noColumn.ChooseTable(1);
    EXPECT_EQ(noColumn.Columns, QStringList{QStringLiteral("CODE")});
    EXPECT_FALSE(noColumn.Associate(q));
    EXPECT_EQ(q.shown.back(), u8("提示|请选择关联表名和列名！"));

    // An unknown table given with field "X" leaves TableIndex at -1 and keeps the own page off.
    TAssociateModel unknown(ds, QStringLiteral("NOPE"), QStringLiteral("X"));
    EXPECT_EQ(unknown.TableIndex, -1);
    EXPECT_FALSE(unknown.OwnPage);
}

TEST(DialogModels, NumericStyleMapsItsLists)
{
    EXPECT_EQ(TNumStyleModel::CurrencySymbols().size(), 19);
    EXPECT_EQ(TNumStyleModel::CurrencySymbols()[3], u8("€"));
    // UpperCode maps a list position to a stored code, so position 2 stores 8 and positions 3 to 8
    // store 2 to 7.
    const int codes[] = {0, 1, 8, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(TNumStyleModel::UpperCode(i), codes[i]);
    TNumStyleModel m;
    TZqEdit e;
    e.InitDefaults();
    e.CurrencySymbol = QStringLiteral("$");
    m.ApplyTo(e); // the first entries: no symbol, no words, as many decimals as needed
    EXPECT_EQ(e.CurrencySymbol, QString());
    EXPECT_EQ(e.AutoUpper, 0);
    EXPECT_EQ(e.Decimal, -1);
    // Symbol position 11 is 人民币 and upper position 2 stores 8. Decimal position 3 gives 2
    // decimals, because position 0 gives -1.
    m.CurrencyIndex = 11;
    m.UpperIndex = 2;
    m.DecimalIndex = 3;
    m.ThousandSplit = m.HideZero = m.OnlyDigit = true;
    m.ApplyTo(e);
    EXPECT_EQ(e.CurrencySymbol, u8("人民币"));
    EXPECT_EQ(e.AutoUpper, 8);
    EXPECT_EQ(e.Decimal, 2);
    EXPECT_EQ(e.OnlyDigit + e.ThousandSplit + e.HideZero, 3);
}

TEST(DialogModels, RowCountRefusesSeveralLinesShrunkByWidth)
{
    struct Case {
        bool single;
        int fit;
        bool ok;
    };
    // Only several lines combined with FitMode 1 are refused, and a message is shown exactly when
    // a case is refused.
    for (const Case& c : {Case{false, 1, false}, Case{true, 1, true}, Case{false, 0, true}, Case{false, 2, true}}) {
        TScriptedDesignerQuestions q;
        TRowCountModel m;
        m.SingleLine = c.single;
        m.FitMode = c.fit;
        EXPECT_EQ(m.Accept(q), c.ok);
        EXPECT_EQ(q.shown.isEmpty(), c.ok);
    }
    TRowCountModel m;
    m.Preset(0, 7);
    EXPECT_FALSE(m.SingleLine);
    EXPECT_EQ(m.FitMode, 2);
}

TEST(DialogModels, SerialNumberRuleRepairsItsBoxesAndPreviews)
{
    struct Case {
        const char* typed;
        const char* left;
        const char* message;
    };
    // Out-of-range digit counts are clamped: 9 becomes 8 and 1 becomes 2. Blank or non-numeric
    // text falls back to 4, and each repair shows a message with an empty caption.
    const Case cases[] = {{"9", "8", "|位数必须在2~8之间！"},
                          {"", "4", "|位数输入错误！"},
                          {"1", "2", "|位数必须在2~8之间！"},
                          {"abc", "4", "|位数输入错误！"},
                          {"5", "5", nullptr}};
    for (const Case& c : cases) {
        TScriptedDesignerQuestions q;
        TSNRuleModel m;
        m.DigitText = u8(c.typed);
        EXPECT_EQ(m.DigitsChanged(q), c.message == nullptr);
        EXPECT_EQ(m.DigitText, u8(c.left));
        EXPECT_EQ(q.shown, c.message ? QStringList{u8(c.message)} : QStringList{});
    }
    TScriptedDesignerQuestions q;
    TSNRuleModel m;
    m.StepText = QStringLiteral("x");
    // A non-numeric step falls back to 1.
    m.StepChanged(q);
    EXPECT_EQ(m.StepText, QStringLiteral("1"));
    EXPECT_EQ(q.shown, QStringList{u8("|步长输入错误！")});

    // The prefix is trimmed, and 6 digits pad sequence 1 to 000001. With no date marks in the
    // suffix, the day passed in makes no difference.
    m.Prefix = QStringLiteral("  NO.");
    m.DigitText = QStringLiteral("6");
    EXPECT_EQ(m.Preview(46000), QStringLiteral("NO.000001"));
    // In the preview the marks [年][月][日] become the day's year, month and day. The stored suffix
    // drops only the trailing blanks.
    m.Suffix = u8("-[年][月][日]  ");
    const double day = zq::encodeDate(2024, 2, 29);
    EXPECT_EQ(m.Preview(day), QStringLiteral("NO.000001-20240229"));
    EXPECT_EQ(m.StoredSuffix(), u8("-[年][月][日]"));
    m.DigitText.clear(); // the preview counts 4 digits while the box holds no number
    EXPECT_EQ(m.Preview(day), QStringLiteral("NO.0001-20240229"));
    // The arguments are text, caret and selection length, and the mark replaces the selection:
    // "abcd" at 1 with 2 selected becomes "a[日]d". A caret past the end appends.
    EXPECT_EQ(TSNRuleModel::InsertMark(QStringLiteral("ab"), 1, 0, u8("[年]")), u8("a[年]b"));
    EXPECT_EQ(TSNRuleModel::InsertMark(QStringLiteral("abcd"), 1, 2, u8("[日]")), u8("a[日]d"));
    EXPECT_EQ(TSNRuleModel::InsertMark(QStringLiteral("ab"), 9, 9, u8("[月]")), u8("ab[月]"));
}

TEST_F(Doc, CellWidthAdjustsLiveAndMergesIntoOneStep)
{
    // Three live changes to column 2 merge into one undo step. The last one asks for 30 and is
    // clamped to 9.
    auto* cur = static_cast<TZqCurrency*>(add(itCurrency, "金额", QRect(10, 10, 240, 30)));
    const QByteArray before = t().SaveToStream();
    SetTinyAdjLive(doc, *cur, 2, 1);
    SetTinyAdjLive(doc, *cur, 2, 3);
    SetTinyAdjLive(doc, *cur, 2, 30); // the box holds -9 ... 9
    EXPECT_EQ(cur->TinyAdjOf(2), 9);
    EXPECT_EQ(doc.UndoStack().count(), 1);
    doc.UndoStack().undo();
    EXPECT_EQ(t().SaveToStream(), before);
}

// ---- formula dialog

TEST(FormulaDialog, InsertionBlanks)
{
    struct Case {
        const char* text;
        int caret, sel;
        const char* out;
        int caretAfter;
    };
    // Blanks are added only where none already borders the name. For "ab" at caret 1 the result is
    // "a 甲 b" with the caret at 4, after the new blank. For "a b" at caret 1 the existing blank is
    // reused and the caret stops at 3. A selection ("axxb", 1, 2) is replaced.
    const Case cases[] = {
        {"", 0, 0, "甲 ", 2},      {"ab", 1, 0, "a 甲 b", 4}, {"a b", 1, 0, "a 甲 b", 3},  {"a b", 2, 0, "a 甲 b", 4},
        {"ab", 2, 0, "ab 甲 ", 5}, {"ab", 0, 0, "甲 ab", 2},  {"axxb", 1, 2, "a 甲 b", 4},
    };
    for (const Case& c : cases) {
        int caret = c.caret;
        EXPECT_EQ(InsertAtCaret(u8(c.text), caret, c.sel, u8("甲")), u8(c.out)) << c.text << c.caret;
        EXPECT_EQ(caret, c.caretAfter) << c.text << c.caret;
    }
}

TEST(FormulaDialog, CategoriesComeFromTheRegistry)
{
    std::vector<int> codes;
    for (const TFunctionCategory& c : FunctionCategories())
        codes.push_back(c.code);
    // Codes run 0 to 5 and then 7; there is no 6. Every listed function must have help text, and
    // an unknown name gets an empty string.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(FunctionCategories().back().caption, u8("其他函数"));
    EXPECT_TRUE(FunctionsOfCategory(7).contains(u8("条件取值")));
    for (const TFunctionCategory& c : FunctionCategories())
        for (const QString& f : FunctionsOfCategory(c.code))
            EXPECT_FALSE(FunctionHelp(f).isEmpty()) << f.toStdString();
    EXPECT_EQ(FunctionHelp(QStringLiteral("NO_SUCH_FUNCTION")), QString());
}

TEST_F(Doc, FormulasAreAddedReplacedInPlaceAndDeleted)
{
    add(itEdit, "A");
    add(itEdit, "B");
    add(itEdit, "C");
    TFormulaEditor ed(doc);
    ed.Target = QStringLiteral("B");
    ed.Content = QStringLiteral("A");
    // Confirm adds the formula and clears both fields. Lines show the stored text without blanks.
    ASSERT_TRUE(ed.Confirm(q));
    ed.Target = QStringLiteral("C");
    ed.Content = QStringLiteral("A + 1");
    ASSERT_TRUE(ed.Confirm(q));
    EXPECT_EQ(ed.Lines(), (QStringList{QStringLiteral("B=A"), QStringLiteral("C=A+1")}));
    EXPECT_TRUE(ed.Target.isEmpty() && ed.Content.isEmpty());

    // Replacing "B=A" by "A=B": the old formula leaves before the cycle check.
    ed.Modify(0);
    EXPECT_TRUE(ed.Replacing());
    EXPECT_EQ(ed.Target, QStringLiteral("B"));
    ed.Target = QStringLiteral("A");
    ed.Content = QStringLiteral("B");
    ASSERT_TRUE(ed.Confirm(q)) << q.shown.join(u'\n').toStdString();
    EXPECT_FALSE(ed.Replacing());
    EXPECT_EQ(ed.Lines(), (QStringList{QStringLiteral("A=B"), QStringLiteral("C=A+1")}));

    // A real cycle is refused, the list stays and the replacement stays pending.
    ed.Modify(1);
    ed.Target = QStringLiteral("B");
    ed.Content = QStringLiteral("A");
    EXPECT_FALSE(ed.Confirm(q));
    EXPECT_TRUE(q.shown.back().startsWith(u8("出错啦|设置公式时出错: ")));
    EXPECT_TRUE(q.shown.back().endsWith(u8("\r\n公式内容: B=A")));
    EXPECT_EQ(ed.Lines(), (QStringList{QStringLiteral("A=B"), QStringLiteral("C=A+1")}));
    EXPECT_TRUE(ed.Replacing());
    EXPECT_EQ(ed.Target, QStringLiteral("B"));

    // Empty fields do nothing.
    ed.Target = QStringLiteral("  ");
    EXPECT_FALSE(ed.Confirm(q));

    // A second editor shows the same template formulas, including the first editor's changes, so
    // deleting index 0 removes A=B.
    TFormulaEditor fresh(doc);
    fresh.Delete(0);
    EXPECT_EQ(fresh.Lines(), QStringList{QStringLiteral("C=A+1")});

    fresh.Target = QStringLiteral("B");
    fresh.Content = QStringLiteral("A +");
    // CheckSyntax only reports; it adds no formula.
    fresh.CheckSyntax(q);
    EXPECT_TRUE(q.shown.back().startsWith(u8("出错啦|公式语法错误: ")));
    fresh.Content = QStringLiteral("A + 2");
    fresh.CheckSyntax(q);
    EXPECT_EQ(q.shown.back(), u8("提示|通过语法检查!"));
}

TEST_F(Doc, OldVersionLinesAreEditedAndUpgraded)
{
    add(itEdit, "A");
    add(itEdit, "B");
    t().OldVerExps = {QStringLiteral("B=A*2"), QStringLiteral("A*3"), QStringLiteral("B=nosuch")};
    TFormulaEditor ed(doc);
    // An old line without "=" loads with an empty target and the whole line as content.
    ed.EditOld(1);
    EXPECT_EQ(ed.Target, QString());
    EXPECT_EQ(ed.Content, QStringLiteral("A*3"));
    ed.EditOld(0);
    EXPECT_EQ(ed.Target, QStringLiteral("B"));
    // Upgrading adds a formula each time and keeps the old line, so the old list stays at 3 and
    // two calls give two copies.
    EXPECT_TRUE(ed.UpgradeOld(0, q));
    EXPECT_TRUE(ed.UpgradeOld(0, q)); // twice gives two formulas
    EXPECT_EQ(ed.Lines(), (QStringList{QStringLiteral("B=A*2"), QStringLiteral("B=A*2")}));
    EXPECT_EQ(t().OldVerExps.size(), 3);
    // An unknown name in an old line is refused with the line quoted, and index -1 is refused.
    EXPECT_FALSE(ed.UpgradeOld(2, q));
    EXPECT_TRUE(q.shown.back().startsWith(u8("出错啦|出错: ")));
    EXPECT_TRUE(q.shown.back().endsWith(u8("公式内容: B=nosuch")));
    EXPECT_FALSE(ed.UpgradeOld(-1, q));
}

TEST_F(Doc, PickerGivesReferencesAndRefusesWrongSelections)
{
    TZqItem* lab = add(itLabel, "标签1");
    TZqItem* ed = add(itEdit, "金额");
    auto* g = static_cast<TZQGridEx*>(add(itGrid, "G1", QRect(10, 100, 300, 100)));
    // Locking freezes the edit and turns off column and row resizing on the grid, so clicks pick
    // items instead of changing them.
    LockForPicking(t());
    EXPECT_EQ(ed->Locked, 1);
    EXPECT_EQ(g->AllowAdjustColWidth + g->AllowAdjustRowHeight, 0);

    auto pick = [&](bool range) -> QString {
        try {
            return PickedReference(doc, range);
        } catch (const zq::Error& e) {
            return QStringLiteral("!") + e.message();
        }
    };
    doc.ClearSelection();
    EXPECT_EQ(pick(true), u8("!必须选择一个控件!"));
    select({lab});
    EXPECT_EQ(pick(true), u8("!选择的控件无法在公式中使用"));
    select({ed});
    EXPECT_EQ(pick(false), u8("金额"));
    select({g});
    EXPECT_EQ(pick(true), u8("!表格控件需要选择单元格或单元格区域!"));
    // SelectRange takes zero-based column, row, column, row: (0,0,1,1) is A1:B2 and (2,1,2,1) is
    // C2. A range is accepted only when range is true.
    g->SelectRange(0, 0, 1, 1, false);
    EXPECT_EQ(pick(false), u8("!请选择一个单元格而不是选择一个单元格区域!"));
    EXPECT_EQ(pick(true), u8("[G1,A1:B2]"));
    g->SelectRange(2, 1, 2, 1, false);
    EXPECT_EQ(pick(false), u8("[G1,C2]"));
    // One merged cell spanning two columns is one cell.
    g->SelectRange(0, 0, 1, 0, false);
    ASSERT_TRUE(g->MergeCells());
    g->SelectRange(0, 0, 1, 0, false);
    EXPECT_EQ(pick(false), u8("[G1,A1]"));
}

// ---- create-item tool

TEST_F(Doc, PipesAreCreatedOrEditedAndSettingsRoundTrip)
{
    // Shape 0 with colour 9 and no edit flag creates a transparent 20x20 picture at (5,5), named
    // 图片1 and selected.
    PipeShapeClicked(doc, 0, 9, false);
    ASSERT_EQ(t().ItemCount(), 1);
    auto* p = static_cast<TZqPicture*>(t().Item(0));
    EXPECT_EQ(p->ExtText[0], QStringLiteral("topleft"));
    EXPECT_EQ(p->BgColor, PipeColors()[9]);
    EXPECT_EQ(QRect(p->XPos, p->YPos, p->Width, p->Height), QRect(5, 5, 20, 20));
    EXPECT_EQ(p->Transparent, 1);
    EXPECT_EQ(p->Name(), u8("图片1"));
    EXPECT_TRUE(doc.IsSelected(p));
    // With the flag set and a pipe selected, the shape (and likewise the colour) changes that pipe
    // instead of creating one.
    PipeShapeClicked(doc, 10, 0, true); // edits the selected pipe
    EXPECT_EQ(t().ItemCount(), 1);
    EXPECT_EQ(p->ExtText[0], QStringLiteral("vertical"));
    PipeColorClicked(doc, 2, true);
    EXPECT_EQ(p->BgColor, PipeColors()[2]);
    doc.ClearSelection();
    PipeShapeClicked(doc, 4, 0, true); // nothing selected: a new one
    EXPECT_EQ(t().ItemCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/config.ini"));
    // A missing file loads the default colour 0. The round trip goes into a config folder that is
    // not created beforehand.
    EXPECT_EQ(TCreateToolSettings::Load(path).PipeColor, 0);
    // The fields are Left, Top, PriorityEditItem and PipeColor, in that order.
    TCreateToolSettings s{12, 34, true, 7};
    s.Save(path);
    const TCreateToolSettings r = TCreateToolSettings::Load(path);
    EXPECT_EQ(r.Left, 12);
    EXPECT_EQ(r.Top, 34);
    EXPECT_TRUE(r.PriorityEditItem);
    EXPECT_EQ(r.PipeColor, 7);

    const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM not really");
    f.close();
    // A file that starts with "BM" but is not a real bitmap throws and adds no item.
    EXPECT_THROW(AddStockPicture(doc, bad), zq::Error);
    EXPECT_EQ(t().ItemCount(), 2);
}

// ---- undo

TEST_F(Doc, MixedCommandsUndoToTheOriginalBytesAndRedoToTheEdited)
{
    add(itEdit, "A", QRect(10, 10, 80, 20));
    add(itEdit, "B", QRect(10, 40, 60, 20));
    add(itLabel, "L", QRect(100, 10, 60, 20));
    // Clearing the stack makes the fixture's items the starting point, so undoing everything must
    // give back exactly these bytes.
    doc.UndoStack().clear();
    const QByteArray original = t().SaveToStream();

    doc.CreateItem(itUpperCurrency, QPoint(20, 80), QPoint(200, 110));
    select({t().Item(0), t().Item(1)});
    doc.AlignLeft();
    doc.SameWidth();
    // Edit wraps the move in one undo step named "移动".
    doc.Edit(QStringLiteral("移动"), [&] { doc.MoveSelected(5, 7, false); });
    SetSelectedDataSourceGroup(doc, QStringLiteral("g"), true);
    BatchRename(doc);
    TFormulaEditor ed(doc);
    // The formula uses A1 and A2, the names BatchRename has just given the two selected items.
    ed.Target = QStringLiteral("A2");
    ed.Content = QStringLiteral("A1 * 2");
    ASSERT_TRUE(ed.Confirm(q));
    doc.SetPageSettings(600, 400, nullptr, 0xEEEEEE);
    const QByteArray block = doc.CopySelection();
    doc.Paste(block, QPoint(300, 300));
    select({t().Item(2)});
    doc.DeleteSelection();
    const QByteArray edited = t().SaveToStream();
    ASSERT_NE(edited, original);

    // Page settings, paste and delete are undone as well. The byte comparisons show that each step
    // restores and reapplies its state in order.
    while (doc.UndoStack().canUndo())
        doc.UndoStack().undo();
    EXPECT_EQ(t().SaveToStream(), original);
    while (doc.UndoStack().canRedo())
        doc.UndoStack().redo();
    EXPECT_EQ(t().SaveToStream(), edited);
}

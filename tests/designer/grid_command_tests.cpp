// The grid toolbar's commands over the design document, with scripted answers.
#include "base/Error.h"
#include "designer/GridCommands.h"
#include "view/DesignDoc.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace zqd;

namespace {

// Turns UTF-8 literals into QString for comparison with the commands' texts.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Records every question the grid commands ask and answers from its optional fields. An empty
// optional answers as a cancelled dialog would.
class Scripted : public TGridQuestions {
public:
    // prompts holds caption|prompt pairs, and presets holds the text each input opened with.
    QStringList messages, prompts, presets;
    // nullopt answers Cancel. asked counts the yes/no/cancel questions.
    std::optional<bool> yesNo;
    std::optional<QString> input;
    std::optional<TFontChoice> font;
    // Set to what the font dialog was opened with, whatever the answer.
    TFontChoice fontShown;
    std::optional<TCellTypeForm> cellType;
    TCellTypeForm cellTypeShown;
    int asked = 0;
    void ShowMessage(const QString& text) override { messages << text; }
    std::optional<bool> AskYesNoCancel(const QString&) override
    {
        ++asked;
        return yesNo;
    }
    // Returning false leaves text unchanged, as a cancelled input would.
    bool InputText(const QString& caption, const QString& prompt, QString& text) override
    {
        prompts << caption + u'|' + prompt;
        presets << text;
        if (!input)
            return false;
        text = *input;
        return true;
    }
    std::optional<TFontChoice> ChooseFont(const TFontChoice& start) override
    {
        fontShown = start;
        return font;
    }
    // The form shown is recorded before any answer, so a test can check what the dialog opened
    // with.
    bool EditCellType(TCellTypeForm& form) override
    {
        cellTypeShown = form;
        if (!cellType)
            return false;
        form = *cellType;
        return true;
    }
};

class GridCmds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 300 by 100 grid at the origin. The tests below rely on its five columns.
        grid = static_cast<TZQGridEx*>(doc.CreateItem(itGrid, QPoint(0, 0), QPoint(300, 100)));
        grid->SetNameRaw(QStringLiteral("G1"));
        // Creating and naming the grid must not count, so undo counts in the tests start at zero.
        doc.UndoStack().clear();
    }
    // The grid after an undo or redo replaced the objects.
    TZQGridEx* Grid() { return static_cast<TZQGridEx*>(doc.Template().Item(0)); }
    // Runs a command on the current grid. lastFont is passed along, so a font chosen in one run is
    // what the dialog opens with in the next.
    bool Run(TGridCmd cmd, quint32 arg = 0) { return RunGridCommand(doc, *Grid(), cmd, ask, hooks, lastFont, arg); }
    zqv::TZqDesignDoc doc;
    TZQGridEx* grid = nullptr;
    Scripted ask;
    TGridHooks hooks;
    TFontChoice lastFont{u8("宋体"), 12};
};

} // namespace

TEST_F(GridCmds, WithoutARangeEachCommandSaysWhatIsMissing)
{
    const struct {
        TGridCmd cmd;
        const char* message; // nullptr: runs without one
    } cases[] = {
        {TGridCmd::Merge, nullptr},
        {TGridCmd::Unmerge, "请先选择单元格区域！"},
        {TGridCmd::Font, "请先选择单元格区域！"},
        {TGridCmd::BgColor, "请先选择单元格区域！"},
        {TGridCmd::TextColor, "请先选择单元格区域！"},
        {TGridCmd::Align, "请先选择单元格区域！"},
        {TGridCmd::EqualWidths, "请先选择单元格区域！"},
        {TGridCmd::EqualHeights, "请先选择单元格区域！"},
        {TGridCmd::CellType, "请先选择单元格区域！"},
        {TGridCmd::SaveToPrtRec, "请先选择单元格区域！"},
        {TGridCmd::ReadOnly, "请先选择单元格区域！"},
        {TGridCmd::AutoAlias, "请先选择单元格区域！"},
        {TGridCmd::BatchDataSource, "请先选择单元格区域！"},
        {TGridCmd::AutoGroupFlag, "请先选择单元格区域！"},
        {TGridCmd::BatchStorage, "请先选择单元格区域！"},
        {TGridCmd::InsertCol, "请先确定插入的位置！"},
        {TGridCmd::DeleteCols, "请先选择需要删除的列！"},
        {TGridCmd::AppendCol, nullptr},
        {TGridCmd::HeadRows, nullptr},
        {TGridCmd::BodyRows, nullptr},
        {TGridCmd::TailRows, nullptr},
    };
    // Every command runs with no range selected. messages is cleared first so each case sees only
    // its own message.
    for (const auto& c : cases) {
        ask.messages.clear();
        Run(c.cmd);
        if (c.message)
            EXPECT_EQ(ask.messages, QStringList{u8(c.message)}) << static_cast<int>(c.cmd);
        else
            EXPECT_TRUE(ask.messages.isEmpty()) << static_cast<int>(c.cmd);
    }
    // The ones without a message did their work: one column more, three row-count questions, nothing merged.
    EXPECT_EQ(Grid()->ColCount(), 6);
    EXPECT_EQ(ask.prompts,
              (QStringList{u8("输入|请确定表头行数。"), u8("输入|请确定表体行数。"), u8("输入|请确定表尾行数。")}));
    // Only AppendCol changed the document, so the undo stack holds one step: the three row-count
    // inputs were cancelled and Merge did nothing.
    EXPECT_EQ(doc.UndoStack().count(), 1);
}

TEST_F(GridCmds, RowCountsArePresetAndBadTextsKeepTheCount)
{
    // Head 2, body 7 and tail 1 make ten rows.
    grid->SetHeadRowCount(2);
    grid->SetBodyRowCount(7);
    grid->SetTailRowCount(1);
    ASSERT_EQ(grid->RowCount(), 10);
    // An input answered with bad text still opened with the current body count, 7, as its preset.
    ask.input = u8("x");
    Run(TGridCmd::BodyRows);
    EXPECT_EQ(ask.presets.last(), u8("7"));
    // Cases run in order on the same grid, so each expected count carries the earlier accepted
    // changes: body 4, then head 3 from a text with spaces around it, then tail 0.
    const struct {
        TGridCmd cmd;
        const char* typed;
        int head, body, tail;
    } cases[] = {
        {TGridCmd::HeadRows, "x", 2, 7, 1},
        {TGridCmd::HeadRows, "-3", 2, 7, 1}, // a negative count reached row -1
        {TGridCmd::TailRows, "1.5", 2, 7, 1},
        {TGridCmd::BodyRows, "4", 2, 4, 1},
        {TGridCmd::HeadRows, " 3 ", 3, 4, 1},
        {TGridCmd::TailRows, "0", 3, 4, 0},
        {TGridCmd::BodyRows, "99999999", 3, 4, 0}, // refused: the grid would outgrow every page
    };
    for (const auto& c : cases) {
        ask.input = u8(c.typed);
        // The oversized count throws, and the catch lets the loop check that the counts survived.
        try {
            Run(c.cmd);
        } catch (const zq::Error&) {
        }
        EXPECT_EQ(Grid()->HeadRowCount(), c.head) << c.typed;
        EXPECT_EQ(Grid()->BodyRowCount(), c.body) << c.typed;
        EXPECT_EQ(Grid()->TailRowCount(), c.tail) << c.typed;
    }
}

TEST_F(GridCmds, AutoAliasesNameGridRowAndColumnFromOne)
{
    // SelectRange takes column then row for each corner: here columns 2 to 3 and rows 0 to 1.
    grid->SelectRange(2, 0, 3, 1, false);
    Run(TGridCmd::AutoAlias);
    // The alias is the grid's name between underscores, followed by the row and then the column,
    // both counted from one. Cell(2, 0), column 2 of row 0, becomes _G1_1_3_.
    EXPECT_EQ(Grid()->Cell(2, 0)->Alias, u8("_G1_1_3_"));
    EXPECT_EQ(Grid()->Cell(2, 1)->Alias, u8("_G1_2_3_"));
    EXPECT_EQ(Grid()->Cell(3, 0)->Alias, u8("_G1_1_4_"));
    EXPECT_EQ(Grid()->Cell(3, 1)->Alias, u8("_G1_2_4_"));
    EXPECT_TRUE(Grid()->Cell(1, 0)->Alias.isEmpty());
    doc.UndoStack().undo();
    // One undo clears all four aliases, so they were set as one step.
    EXPECT_TRUE(Grid()->Cell(2, 0)->Alias.isEmpty());
}

TEST_F(GridCmds, DeletingEveryColumnIsRefused)
{
    // Columns 0 to 4 are all five columns. The refusal throws before any undo step is recorded.
    grid->SelectRange(0, 0, 4, 0, false);
    EXPECT_THROW(Run(TGridCmd::DeleteCols), zq::Error);
    EXPECT_EQ(Grid()->ColCount(), 5);
    EXPECT_EQ(doc.UndoStack().count(), 0);
    Grid()->SelectRange(1, 0, 2, 0, false);
    // Deleting columns 1 and 2 of five leaves three.
    Run(TGridCmd::DeleteCols);
    EXPECT_EQ(Grid()->ColCount(), 3);
    Grid()->SelectRange(1, 0, 1, 0, false);
    // A single selected cell marks the insert position, and the new column makes four.
    Run(TGridCmd::InsertCol);
    EXPECT_EQ(Grid()->ColCount(), 4);
}

TEST_F(GridCmds, CellTypeReachesCoveredCellsAndKeepsNumbersWhenDigitsAreCleared)
{
    // Head row 0: merge columns 0-2, then give the whole range the date type.
    grid->SelectRange(0, 0, 2, 0, false);
    // After the merge, the covered cells point to the top-left cell as their master.
    ASSERT_TRUE(Run(TGridCmd::Merge));
    ASSERT_EQ(Grid()->Cell(1, 0)->Master, Grid()->Cell(0, 0));
    TCellTypeForm date;
    date.type = ctDate;
    date.dateType = 1;
    date.dateFormat = 8;
    date.includeTime = true;
    ask.cellType = date;
    // The whole range is selected again, covered cells included, and all three cells get the date
    // settings.
    Grid()->SelectRange(0, 0, 2, 0, false);
    Run(TGridCmd::CellType);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Grid()->Cell(c, 0)->CellType, ctDate) << c;
        EXPECT_EQ(Grid()->Cell(c, 0)->DateFormat, 8) << c;
        EXPECT_EQ(Grid()->Cell(c, 0)->IncludeTime, 1) << c;
    }
    // It opens on the date page with the top-left cell's settings.
    Run(TGridCmd::CellType);
    EXPECT_EQ(ask.cellTypeShown.type, ctDate);
    EXPECT_EQ(ask.cellTypeShown.dateType, 1);
    EXPECT_EQ(ask.cellTypeShown.dateFormat, 8);

    // Digits: 人民币(圆) is code 8 and reopens as that entry; clearing 仅数字 keeps decimals and style.
    TZqGridCell* cell = Grid()->Cell(4, 1);
    Grid()->SelectRange(4, 1, 4, 1, false);
    TCellTypeForm digits;
    digits.onlyDigit = true;
    digits.decimalText = u8("3");
    digits.styleIndex = 2;
    // ApplyCellType is called without the dialog on the one selected cell, and the cell is fetched
    // again after the apply.
    ApplyCellType(doc, *Grid(), digits);
    cell = Grid()->Cell(4, 1);
    EXPECT_EQ(cell->AutoUpper, 8);
    EXPECT_EQ(CellTypeFormOf(*cell).styleIndex, 2);
    EXPECT_EQ(CapitalStyleCode(8), 7); // 大写数字
    ApplyCellType(doc, *Grid(), TCellTypeForm{});
    EXPECT_EQ(cell->OnlyDigit, 0);
    EXPECT_EQ(cell->Decimal, 3);
    EXPECT_EQ(cell->AutoUpper, 8);
}

TEST_F(GridCmds, CellTypeChecksKeepTheDialogOpen)
{
    const struct {
        TCellTypeForm form;
        const char* problem;
    } cases[] = {
        {{ctEdit, true, u8("abc"), 0}, "请输入小数位"},
        {{ctEdit, true, u8("2"), -1}, "请选择大写方式"},
        {{ctDate, false, {}, -1, false, false, -1, 3}, "请选择日期类型"},
        {{ctDate, false, {}, -1, false, false, 0, -1}, "请选择日期格式"},
        {{ctEdit, false, u8("abc"), -1}, ""},
        {{ctChoice}, ""},
    };
    // An empty problem text means the form is accepted. With digits off, a bad decimal text is not
    // checked.
    for (const auto& c : cases)
        EXPECT_EQ(CellTypeProblem(c.form), u8(c.problem));
}

TEST_F(GridCmds, FlagsFontsColoursAndAlignment)
{
    grid->SelectRange(0, 1, 1, 2, false);
    // Cancel leaves every flag as it was; yes and no set and clear.
    ask.yesNo.reset();
    // With no answer the question counts as cancelled: no flag changes and no undo step is
    // recorded.
    Run(TGridCmd::ReadOnly);
    EXPECT_EQ(Grid()->Cell(0, 1)->ReadOnly, 0);
    EXPECT_EQ(doc.UndoStack().count(), 0);
    ask.yesNo = true;
    Run(TGridCmd::ReadOnly);
    EXPECT_EQ(Grid()->Cell(1, 2)->ReadOnly, 1);
    ask.yesNo = false;
    Run(TGridCmd::SaveToPrtRec);
    EXPECT_EQ(Grid()->Cell(1, 2)->SaveToPrtRec, 0);
    // Cell(2, 2) lies outside columns 0 to 1 and keeps SaveToPrtRec at 1.
    EXPECT_EQ(Grid()->Cell(2, 2)->SaveToPrtRec, 1);

    // The font dialog shows the font of its last use, not the cells'.
    ask.font = TFontChoice{u8("黑体"), 9, true, false, true};
    Run(TGridCmd::Font);
    // The first opening shows 宋体 from lastFont. Choosing 黑体 makes it the new lastFont, so the
    // cancelled second opening shows 黑体.
    EXPECT_EQ(ask.fontShown.name, u8("宋体"));
    EXPECT_EQ(Grid()->Cell(0, 1)->Font.FontName, u8("黑体"));
    EXPECT_EQ(Grid()->Cell(0, 1)->Font.Underline, 1);
    ask.font.reset();
    Run(TGridCmd::Font);
    EXPECT_EQ(ask.fontShown.name, u8("黑体"));

    // Colour commands take the colour from arg rather than asking.
    Run(TGridCmd::BgColor, 0x00FF00);
    EXPECT_EQ(Grid()->Cell(1, 1)->BgColor, 0x00FF00u);
    Run(TGridCmd::Align, 1); // top row, middle: centre
    EXPECT_EQ(Grid()->Cell(1, 1)->HorzAlign, 2);
    Run(TGridCmd::Align, 5); // bottom row, right: bottom
    EXPECT_EQ(Grid()->Cell(1, 1)->VertAlign, 2);

    ask.input = u8("组A");
    // The group mark is read by an input whose caption holds the whole question and whose prompt
    // is empty.
    Run(TGridCmd::AutoGroupFlag);
    EXPECT_EQ(ask.prompts.last(), u8("请输入单元格数据源分组标记|"));
    EXPECT_EQ(Grid()->Cell(0, 2)->Group, u8("组A"));

    // The data-source hook is called in place of a dialog. Its Link answer gives the selected
    // cells the source and field it names.
    hooks.DataSource = [](const QString&, const QString&) {
        return TDataSourceAnswer{TDataSourceAnswer::Link, u8("货品"), u8("单价")};
    };
    Run(TGridCmd::BatchDataSource);
    EXPECT_EQ(Grid()->Cell(1, 2)->DataSourceField, u8("单价"));
}

TEST_F(GridCmds, MergingInBodyRowsIsRefusedForABeep)
{
    // With one head row, row 1 is a body row.
    grid->SetHeadRowCount(1);
    grid->SelectRange(0, 1, 1, 1, false);
    ASSERT_EQ(grid->RowKind(1), 1);
    // Run returns false when the merge is refused, and no cell gets a master.
    EXPECT_FALSE(Run(TGridCmd::Merge));
    EXPECT_EQ(Grid()->Cell(1, 1)->Master, nullptr);
}

int main(int argc, char** argv)
{
    // The tests run without a display unless a platform is already chosen. The application is
    // created before gtest reads its arguments.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

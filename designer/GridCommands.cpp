/*
 * Carries out the designer's grid commands on the grid's current cell selection. Each command is
 * first checked for a needed range, then asks its questions through TGridQuestions or the optional
 * hooks. It then changes the cells inside one doc.Edit, so the change is a single undo step
 * followed by a repaint. ForRange visits every cell of the selection rectangle, including cells
 * covered by merges, and GridEdit wraps each change. The cell-type dialog works on a
 * TCellTypeForm: CellTypeFormOf fills it from a cell, CellTypeProblem validates it and
 * ApplyCellType writes it to the range. Growth checks run before structural changes, so an
 * oversized grid is refused before it is built.
 */
#include "designer/GridCommands.h"

#include "base/Error.h"
#include "view/DesignDoc.h"

#include <numeric>

using namespace zq;

namespace zqd {

namespace {

// Message for range-needing commands that have no specific wording of their own.
const QString kChooseRange = QStringLiteral("请先选择单元格区域！");

// Sizes new columns and rows get (the grid's own).
constexpr int kNewColWidth = 68;
constexpr int kNewRowHeight = 20;

// A negative left edge of the selection rectangle means no cells are selected.
bool HasRange(const TZQGridEx& g) { return g.SelectionRect().left() >= 0; }

// Every cell inside the range, covered ones included: column by column, top to bottom.
template <class F>
void ForRange(TZQGridEx& g, F f)
{
    // Positions where Cell returns null are skipped, so f only ever gets a valid cell.
    const QRect s = g.SelectionRect();
    for (int c = s.left(); c <= s.right(); ++c)
        for (int r = s.top(); r <= s.bottom(); ++r)
            if (TZqGridCell* cell = g.Cell(c, r))
                f(*cell, c, r);
}

// One undoable step on the grid, repainted afterwards.
template <class F>
void GridEdit(zqv::TZqDesignDoc& doc, TZQGridEx& g, const QString& text, F f)
{
    // The repaint runs inside the same edit after f, so it happens only when f returns without
    // throwing.
    doc.Edit(text, [&] {
        f();
        doc.RepaintItem(&g);
    });
}

// Refuses a structure that would outgrow the page limits before it is built.
void CheckGrowth(const std::vector<int>& sizes, qint64 added, int newSize)
{
    // Summed in 64 bits so many large sizes cannot overflow. For example, 10 rows of 20 plus 5 new
    // rows of 30 gives 200 + 150 = 350, which is then compared with kMaxPos.
    const qint64 sum = std::accumulate(sizes.begin(), sizes.end(), qint64(0));
    // Shrinking (added <= 0) is never refused.
    if (added > 0 && sum + added * newSize > ZqLimits::kMaxPos)
        throw Error(QStringLiteral("表格过大，不能再增加行或列。"));
}

} // namespace

const QStringList& CellTypeCaptions()
{
    static const QStringList l = {QStringLiteral("编辑框"), QStringLiteral("选择框"), QStringLiteral("日期框"),
                                  QStringLiteral("复选框")};
    return l;
}

// Values -1 to 6, the same range ApplyCellType clamps the typed value into.
const QStringList& DecimalChoices()
{
    static const QStringList l = {QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"),  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    return l;
}

const QStringList& CapitalStyleCaptions()
{
    static const QStringList l = {
        QStringLiteral("不大写"),        QStringLiteral("人民币(元)"),    QStringLiteral("人民币(圆)"),
        QStringLiteral("英文(样1)"),     QStringLiteral("英文(样2)"),     QStringLiteral("英文(样3)"),
        QStringLiteral("美元中文(样1)"), QStringLiteral("美元中文(样2)"), QStringLiteral("大写数字")};
    return l;
}

// Maps list positions of CapitalStyleCaptions to stored AutoUpper codes. The order differs from
// the codes: index 2 stores code 8 and index 3 stores code 2.
static const int kStyleCodes[9] = {0, 1, 8, 2, 3, 4, 5, 6, 7};

// An index outside 0..8 stores code 0.
int CapitalStyleCode(int index) { return index >= 0 && index < 9 ? kStyleCodes[index] : 0; }

// Reverse lookup. A code missing from the table gives -1, which CellTypeProblem reports as no
// style chosen.
int CapitalStyleIndex(int code)
{
    for (int i = 0; i < 9; ++i)
        if (kStyleCodes[i] == code)
            return i;
    return -1;
}

const QStringList& CellDateTypeCaptions()
{
    static const QStringList l = {QStringLiteral("____年__月__日"), QStringLiteral("____年__月"),
                                  QStringLiteral("____年"), QStringLiteral("__月__日")};
    return l;
}

const QStringList& CellDateFormatCaptions()
{
    static const QStringList l = {QStringLiteral("贰零零肆-零贰-零壹拾"),
                                  QStringLiteral("贰零零肆-贰-壹拾"),
                                  QStringLiteral("2004-02-10"),
                                  QStringLiteral("2004-2-10"),
                                  QStringLiteral("二○○四-○二-一十○"),
                                  QStringLiteral("二○○四-二-一十○"),
                                  QStringLiteral("04-02-10"),
                                  QStringLiteral("04-2-10"),
                                  QStringLiteral("贰零零肆-零贰-壹拾"),
                                  QStringLiteral("贰零零肆-零贰-壹拾(新)"),
                                  QStringLiteral("二○○四-○二-一十○(新)"),
                                  QStringLiteral("2004-02-10(新)")};
    return l;
}

TCellTypeForm CellTypeFormOf(const TZqGridCell& cell)
{
    TCellTypeForm f;
    // A stored type above 3 is shown as type 0.
    f.type = cell.CellType <= 3 ? cell.CellType : 0;
    if (f.type == ctDate) {
        // Out-of-range stored values become -1 (nothing chosen), and CellTypeProblem refuses that
        // until the user picks an entry.
        f.dateType = cell.DateType < 4 ? cell.DateType : -1;
        f.dateFormat = cell.DateFormat < 12 ? cell.DateFormat : -1;
        // Unlike the original dialog, it opens with the cell's own flag, so 确定 does not clear it unseen.
        f.includeTime = cell.IncludeTime != 0;
    } else if (f.type == ctEdit) {
        f.onlyDigit = cell.OnlyDigit != 0;
        // Number details are read only for digits-only cells; otherwise the form keeps its
        // defaults.
        if (f.onlyDigit) {
            f.decimalText = QString::number(cell.Decimal);
            f.styleIndex = CapitalStyleIndex(cell.AutoUpper);
            f.thousandSplit = cell.ThousandSplit != 0;
            f.hideZero = cell.HideZero != 0;
        }
    }
    return f;
}

QString CellTypeProblem(const TCellTypeForm& f)
{
    if (f.type == ctEdit && f.onlyDigit) {
        bool ok = false;
        // Any integer text passes, for example "9"; ApplyCellType later clamps it into -1..6.
        f.decimalText.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("请输入小数位");
        if (f.styleIndex < 0 || f.styleIndex >= CapitalStyleCaptions().size())
            return QStringLiteral("请选择大写方式");
    }
    if (f.type == ctDate) {
        if (f.dateType < 0 || f.dateType >= CellDateTypeCaptions().size())
            return QStringLiteral("请选择日期类型");
        if (f.dateFormat < 0 || f.dateFormat >= CellDateFormatCaptions().size())
            return QStringLiteral("请选择日期格式");
    }
    return {};
}

// An empty result means the command may run. Merge, the three row-count commands and AppendCol run
// without a selection; the others get a message saying what to select.
QString NoRangeMessage(TGridCmd cmd, const TZQGridEx& grid)
{
    if (HasRange(grid))
        return {};
    switch (cmd) {
    case TGridCmd::Merge:
    case TGridCmd::HeadRows:
    case TGridCmd::BodyRows:
    case TGridCmd::TailRows:
    case TGridCmd::AppendCol: return {};
    case TGridCmd::InsertCol: return QStringLiteral("请先确定插入的位置！");
    case TGridCmd::DeleteCols: return QStringLiteral("请先选择需要删除的列！");
    default: return kChooseRange;
    }
}

void SetGridRowCount(zqv::TZqDesignDoc& doc, TZQGridEx& g, int part, const QString& typed)
{
    // part 0, 1 and 2 select the head, body and tail counts.
    const int current = part == 0 ? g.HeadRowCount() : part == 1 ? g.BodyRowCount() : g.TailRowCount();
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    // Not an integer, or below zero: the count stays.
    if (!ok || n < 0 || n == current)
        return;
    // New rows are costed at the tallest existing row or the default height, whichever is larger.
    // For example, heights {20, 35} growing by 3 rows add 3 x 35 to the current sum of 55.
    CheckGrowth(g.RowHeights, qint64(n) - current,
                std::max(kNewRowHeight,
                         g.RowHeights.empty() ? 0 : *std::max_element(g.RowHeights.begin(), g.RowHeights.end())));
    // The undo caption is picked by part, in the same head, body, tail order.
    static const char* const names[] = {"表头行数", "表体行数", "表尾行数"};
    GridEdit(doc, g, QString::fromUtf8(names[part]), [&] {
        if (part == 0)
            g.SetHeadRowCount(n);
        else if (part == 1)
            g.SetBodyRowCount(n);
        else
            g.SetTailRowCount(n);
    });
}

void ApplyCellType(zqv::TZqDesignDoc& doc, TZQGridEx& g, const TCellTypeForm& f)
{
    // Validation runs before the edit, so an invalid form throws without opening an undo step.
    if (const QString problem = CellTypeProblem(f); !problem.isEmpty())
        throw Error(problem);
    GridEdit(doc, g, QStringLiteral("单元格类型"), [&] {
        ForRange(g, [&](TZqGridCell& c, int, int) {
            // Only the fields of the chosen type are written, and the other types' settings stay
            // in the cell. Digit details are written only when onlyDigit is set.
            c.CellType = static_cast<quint8>(f.type);
            if (f.type == ctEdit) {
                c.OnlyDigit = f.onlyDigit ? 1 : 0;
                if (f.onlyDigit) {
                    // The text already passed CellTypeProblem; the clamp keeps it in -1..6, so "9"
                    // stores 6.
                    c.Decimal = std::clamp(f.decimalText.trimmed().toInt(), -1, 6);
                    c.AutoUpper = static_cast<quint8>(CapitalStyleCode(f.styleIndex));
                    c.ThousandSplit = f.thousandSplit ? 1 : 0;
                    c.HideZero = f.hideZero ? 1 : 0;
                }
            } else if (f.type == ctDate) {
                c.DateType = static_cast<quint8>(f.dateType);
                c.DateFormat = static_cast<quint8>(f.dateFormat);
                c.IncludeTime = f.includeTime ? 1 : 0;
            }
        });
    });
}

void AutoSetAliases(zqv::TZqDesignDoc& doc, TZQGridEx& g)
{
    GridEdit(doc, g, QStringLiteral("自动设置单元格别名"), [&] {
        ForRange(g, [&](TZqGridCell& c, int col, int row) {
            // Aliases use the 1-based row and then the column: in grid G, column 0 of row 2 gives
            // _G_3_1_.
            c.Alias = QStringLiteral("_%1_%2_%3_").arg(g.Name()).arg(row + 1).arg(col + 1);
        });
    });
}

void SetCellEditMode(zqv::TZqDesignDoc& doc, TZQGridEx& g, int mode)
{
    // The mode is clamped to 0..4 and set without doc.Edit, unlike the other grid changes here.
    g.CellEditMode = static_cast<quint8>(std::clamp(mode, 0, 4));
    doc.RepaintItem(&g);
}

// Returns false only when cmd matches no case. Every case returns true except Merge and Unmerge,
// which pass on the grid's own result. Growth checks, column deletion and cell-type validation
// throw zq::Error.
bool RunGridCommand(zqv::TZqDesignDoc& doc, TZQGridEx& g, TGridCmd cmd, TGridQuestions& ask, const TGridHooks& hooks,
                    TFontChoice& lastFont, quint32 arg)
{
    // A missing range shows the message and still counts as handled.
    if (const QString msg = NoRangeMessage(cmd, g); !msg.isEmpty()) {
        ask.ShowMessage(msg);
        return true;
    }
    // Commands allowed without a range do not index cells by this rectangle; Merge checks HasRange
    // again before using it.
    const QRect s = g.SelectionRect();
    switch (cmd) {
    case TGridCmd::Font: {
        const std::optional<TFontChoice> f = ask.ChooseFont(lastFont);
        if (f) {
            // Kept in lastFont so the next Font command opens with this choice.
            lastFont = *f;
            GridEdit(doc, g, QStringLiteral("字体"), [&] {
                ForRange(g, [&](TZqGridCell& c, int, int) {
                    c.Font.FontName = f->name;
                    c.Font.FontSize = std::clamp(f->size, 1, static_cast<int>(ZqLimits::kMaxFontPoints));
                    c.Font.Bold = f->bold ? 1 : 0;
                    c.Font.Italic = f->italic ? 1 : 0;
                    c.Font.Underline = f->underline ? 1 : 0;
                });
            });
        }
        doc.RepaintItem(&g); // also after a cancel
        return true;
    }
    case TGridCmd::BgColor:
    case TGridCmd::TextColor:
        GridEdit(doc, g, cmd == TGridCmd::BgColor ? QStringLiteral("背景色") : QStringLiteral("文字色"), [&] {
            ForRange(g, [&](TZqGridCell& c, int, int) { (cmd == TGridCmd::BgColor ? c.BgColor : c.TextColor) = arg; });
        });
        return true;
    case TGridCmd::Align: {
        // Palette: top row left, centre, right; bottom row top, middle, bottom.
        static const quint8 horz[3] = {0, 2, 1};
        GridEdit(doc, g, QStringLiteral("对齐"), [&] {
            ForRange(g, [&](TZqGridCell& c, int, int) {
                if (arg < 3)
                    c.HorzAlign = horz[arg];
                else if (arg < 6)
                    c.VertAlign = static_cast<quint8>(arg - 3);
            });
        });
        return true;
    }
    case TGridCmd::Merge:
    case TGridCmd::Unmerge: {
        // Merge may arrive without a range, and then nothing happens.
        if (!HasRange(g))
            return true;
        bool done = true;
        GridEdit(doc, g, cmd == TGridCmd::Merge ? QStringLiteral("合并单元格") : QStringLiteral("拆分单元格"),
                 [&] { done = cmd == TGridCmd::Merge ? g.MergeCells() : g.UnmergeCells(); });
        return done;
    }
    case TGridCmd::HeadRows:
    case TGridCmd::BodyRows:
    case TGridCmd::TailRows: {
        const int part = cmd == TGridCmd::HeadRows ? 0 : cmd == TGridCmd::BodyRows ? 1 : 2;
        static const char* const prompts[] = {"请确定表头行数。", "请确定表体行数。", "请确定表尾行数。"};
        QString text = QString::number(part == 0 ? g.HeadRowCount() : part == 1 ? g.BodyRowCount() : g.TailRowCount());
        // The typed text is applied only when the input is confirmed; SetGridRowCount then ignores
        // non-numbers, negatives and the unchanged count.
        if (ask.InputText(QStringLiteral("输入"), QString::fromUtf8(prompts[part]), text))
            SetGridRowCount(doc, g, part, text);
        return true;
    }
    case TGridCmd::InsertCol:
        // One column of the default width is checked against the limit before anything is inserted
        // at the selection's left column.
        CheckGrowth(g.ColWidths, 1, kNewColWidth);
        GridEdit(doc, g, QStringLiteral("插入列"), [&] { g.InsertCols(s.left(), 1); });
        return true;
    case TGridCmd::AppendCol:
        CheckGrowth(g.ColWidths, 1, kNewColWidth);
        GridEdit(doc, g, QStringLiteral("追加列"), [&] { g.AppendCols(1); });
        return true;
    case TGridCmd::DeleteCols:
        // A grid without columns can neither be drawn nor selected again.
        if (s.right() - s.left() + 1 >= g.ColCount())
            throw Error(QStringLiteral("不能删除表格的全部列！"));
        GridEdit(doc, g, QStringLiteral("删除列"), [&] { g.DeleteCols(s.left(), s.right() - s.left() + 1); });
        return true;
    // Column widths are equalised in one undo step.
    case TGridCmd::EqualWidths: GridEdit(doc, g, QStringLiteral("列宽相等"), [&] { g.EqualColWidths(); }); return true;
    case TGridCmd::EqualHeights:
        GridEdit(doc, g, QStringLiteral("行高相等"), [&] { g.EqualRowHeights(); });
        return true;
    case TGridCmd::CellType: {
        // The form is filled from the selection's top-left cell, then applied to every cell of the
        // range.
        TCellTypeForm form = CellTypeFormOf(*g.Cell(s.left(), s.top()));
        if (ask.EditCellType(form))
            ApplyCellType(doc, g, form);
        return true;
    }
    case TGridCmd::SaveToPrtRec:
    case TGridCmd::ReadOnly: {
        const bool save = cmd == TGridCmd::SaveToPrtRec;
        // Cancel (no value) changes nothing; Yes sets the flag and No clears it on every cell of
        // the range.
        const std::optional<bool> yes = ask.AskYesNoCancel(save ? QStringLiteral("选择的单元格保存到打印记录吗？")
                                                                : QStringLiteral("选择的单元格设置为只读吗？"));
        if (yes) {
            GridEdit(doc, g, save ? QStringLiteral("保存打印记录") : QStringLiteral("单元格只读"), [&] {
                ForRange(g, [&](TZqGridCell& c, int, int) { (save ? c.SaveToPrtRec : c.ReadOnly) = *yes ? 1 : 0; });
            });
        }
        // The repaint also runs after a cancel.
        doc.RepaintItem(&g);
        return true;
    }
    case TGridCmd::AutoAlias: AutoSetAliases(doc, g); return true;
    case TGridCmd::BatchDataSource: {
        // Without a data-source hook the command does nothing.
        if (!hooks.DataSource)
            return true;
        const TZqGridCell* tl = g.Cell(s.left(), s.top());
        // The dialog is filled from the top-left cell's table and field.
        const TDataSourceAnswer a = hooks.DataSource(tl->DataSourceTable, tl->DataSourceField);
        if (a.action == TDataSourceAnswer::Close)
            return true;
        GridEdit(doc, g, QStringLiteral("批量设置单元格数据源"), [&] {
            ForRange(g, [&](TZqGridCell& c, int, int) {
                // Link stores table and field as given, Own stores the trimmed table with no
                // field, and any other answer clears both.
                c.DataSourceTable = a.action == TDataSourceAnswer::Link  ? a.table
                                    : a.action == TDataSourceAnswer::Own ? a.table.trimmed()
                                                                         : QString();
                c.DataSourceField = a.action == TDataSourceAnswer::Link ? a.field : QString();
            });
        });
        return true;
    }
    case TGridCmd::AutoGroupFlag: {
        // The prompt is filled from the top-left cell's group; cancelling leaves every cell
        // unchanged.
        QString text = g.Cell(s.left(), s.top())->Group;
        if (!ask.InputText(QStringLiteral("请输入单元格数据源分组标记"), QString(), text))
            return true;
        GridEdit(doc, g, QStringLiteral("自动设置单元格数据源分组标记"),
                 [&] { ForRange(g, [&](TZqGridCell& c, int, int) { c.Group = text; }); });
        return true;
    }
    case TGridCmd::BatchStorage:
        // The storage options are left entirely to the hook, still wrapped as one undo step with a
        // repaint.
        if (hooks.StorageOptions)
            GridEdit(doc, g, QStringLiteral("批量设置单元格存储选项"), [&] { hooks.StorageOptions(g); });
        return true;
    }
    return false; // every command is handled above
}

} // namespace zqd

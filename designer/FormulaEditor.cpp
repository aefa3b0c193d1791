/*
 * Gives the formula dialog its logic over the design document's template. It lists formulas as
 * target=content lines, adds, replaces and deletes them, checks syntax, upgrades old-version
 * lines, and looks up the global calculator's function registry. TFormulaEditor holds the dialog
 * fields Target and Content plus the index m_replace. Modify sets that index and fills the fields,
 * and the next successful Confirm replaces that formula and resets all three. Calculator and
 * template errors arrive as zq::Error and are shown through TDesignerQuestions. The picker helpers
 * work on a separate locked copy of a template.
 */
#include "designer/FormulaEditor.h"

#include "base/Error.h"
#include "designer/DesignerQuestions.h"
#include "expr/ExpCalc.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "view/DesignDoc.h"

#include <algorithm>
#include <tuple>

const std::vector<TFunctionCategory>& FunctionCategories()
{
    static const std::vector<TFunctionCategory> c = {{QStringLiteral("统计函数"), zq::fcStatistics},
                                                     {QStringLiteral("日期函数"), zq::fcDateTime},
                                                     {QStringLiteral("集合函数"), zq::fcSet},
                                                     {QStringLiteral("字符串函数"), zq::fcString},
                                                     {QStringLiteral("类型转换函数"), zq::fcConversion},
                                                     {QStringLiteral("数学函数"), zq::fcMath},
                                                     {QStringLiteral("其他函数"), zq::fcOther}};
    return c;
}

QStringList FunctionsOfCategory(int code)
{
    QStringList out;
    const zq::TecFunctions& f = zq::GlobalExpCalc().Functions();
    for (int i = 0; i < f.Count(); ++i)
        if (f.Items(i).Category == code)
            out.append(f.Items(i).Name);
    return out;
}

QString FunctionHelp(const QString& name)
{
    // The registry is searched with the name upper-cased, so "sum" looks up "SUM".
    const zq::TecFunction* f = zq::GlobalExpCalc().Functions().Find(name.toUpper());
    return f ? f->Help : QString();
}

QStringList SystemVariableNames()
{
    QStringList out;
    // Each entry is read as name=value and only the text before the first '=' is kept; an entry
    // without '=' is kept whole.
    for (const QString& line : SysVars())
        out.append(line.section(u'=', 0, 0));
    return out;
}

QString InsertAtCaret(const QString& text, int& caret, int selLength, const QString& s)
{
    // Out-of-range input is clamped first: the caret into 0..length, and the selection so it ends
    // no later than the text's end.
    caret = std::clamp(caret, 0, int(text.size()));
    selLength = std::clamp(selLength, 0, int(text.size()) - caret);
    QString ins = s;
    // Blanks keep inserted tokens apart. A space goes before unless the caret is at the start or
    // follows a space, and a space goes after unless a space follows the replaced part.
    if (text.isEmpty()) {
        ins += u' ';
    } else {
        if (caret > 0 && text[caret - 1] != u' ')
            ins.prepend(u' ');
        const int after = caret + selLength;
        if (after >= text.size() || text[after] != u' ')
            ins += u' ';
    }
    // Example: text "A+B", caret 1, selection 1, s "X". 'A' is not a space, so a blank is
    // prepended; text[2] is 'B', so a blank is appended. The result is "A X B" and the caret
    // becomes 1 + 3 = 4.
    const QString out = text.left(caret) + ins + text.mid(caret + selLength);
    caret += int(ins.size());
    return out;
}

TFormulaEditor::TFormulaEditor(zqv::TZqDesignDoc& doc) : m_doc(doc) {}

QStringList TFormulaEditor::Lines() const
{
    QStringList out;
    const TZqTemplate& t = m_doc.Template();
    for (int i = 0; i < t.ExpressionCount(); ++i)
        out.append(t.Expression(i)->TargetText() + u'=' + t.Expression(i)->FormulaText());
    return out;
}

QStringList TFormulaEditor::OldLines() const { return m_doc.Template().OldVerExps; }

std::pair<QString, QString> TFormulaEditor::SplitLine(const QString& line)
{
    // Only the first '=' splits, so "A=B=C" gives target "A" and content "B=C".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {QString(), line};
    return {line.left(eq), line.mid(eq + 1)};
}

bool TFormulaEditor::Confirm(TDesignerQuestions& q)
{
    // Blank fields return false without any message.
    if (Target.trimmed().isEmpty() || Content.trimmed().isEmpty())
        return false;
    TZqTemplate& t = m_doc.Template();
    try {
        // Syntax is checked before any edit starts, so a malformed formula never opens an undo
        // step.
        t.ExpCalc().CheckSyntax(Content);
        // Any m_replace outside the current list, including -1 after a reset, adds a new formula
        // by passing position -1.
        if (m_replace < 0 || m_replace >= t.ExpressionCount()) {
            m_doc.Edit(QStringLiteral("添加公式"), [&] { t.AddFormula(Target, Content, -1); });
        } else {
            // The old formula is taken out before the new one is checked for
            // cycles (replacing "B=A" by "A=B" is no cycle) and put back when
            // the new one is refused.
            m_doc.Edit(QStringLiteral("修改公式"), [&] {
                auto& list = t.Expressions();
                // The old entry is owned here while it is out of the list, so it can be put back
                // intact.
                std::unique_ptr<TZqWndExpression> old = std::move(list[size_t(m_replace)]);
                list.erase(list.begin() + m_replace);
                try {
                    t.AddFormula(Target, Content, m_replace);
                } catch (...) {
                    // The rethrown error reaches the outer catch, which reports it. The fields and
                    // m_replace keep their values, so the user can correct the formula.
                    list.insert(list.begin() + m_replace, std::move(old));
                    throw;
                }
            });
        }
    } catch (const zq::Error& e) {
        q.ShowInfo(QStringLiteral("出错啦"),
                   QStringLiteral("设置公式时出错: %1\r\n公式内容: %2=%3").arg(e.message(), Target, Content));
        return false;
    }
    // These are reset only after success, so after any failure the dialog keeps the typed text and
    // the pending replacement.
    m_replace = -1;
    Target.clear();
    Content.clear();
    return true;
}

void TFormulaEditor::Modify(int index)
{
    const TZqTemplate& t = m_doc.Template();
    // An index outside the list is ignored and leaves the fields as they are.
    if (index < 0 || index >= t.ExpressionCount())
        return;
    m_replace = index;
    Target = t.Expression(index)->TargetText();
    Content = t.Expression(index)->FormulaText();
}

void TFormulaEditor::Delete(int index)
{
    TZqTemplate& t = m_doc.Template();
    // Deletion is refused while a replacement is pending, because removing an entry would shift
    // the position m_replace refers to.
    if (index < 0 || index >= t.ExpressionCount() || Replacing())
        return;
    m_doc.Edit(QStringLiteral("删除公式"), [&] { t.Expressions().erase(t.Expressions().begin() + index); });
}

void TFormulaEditor::CheckSyntax(TDesignerQuestions& q)
{
    if (Target.trimmed().isEmpty() || Content.trimmed().isEmpty())
        return;
    try {
        // Only the content's syntax is checked; the target is not examined and nothing is changed.
        m_doc.Template().ExpCalc().CheckSyntax(Content);
        q.ShowInfo(QStringLiteral("提示"), QStringLiteral("通过语法检查!"));
    } catch (const zq::Error& e) {
        q.ShowInfo(QStringLiteral("出错啦"), QStringLiteral("公式语法错误: ") + e.message());
    }
}

void TFormulaEditor::EditOld(int index)
{
    const QStringList old = OldLines();
    if (index < 0 || index >= old.size())
        return;
    // Fills the fields without setting m_replace, so the next Confirm adds a new formula rather
    // than replacing one.
    std::tie(Target, Content) = SplitLine(old[index]);
}

bool TFormulaEditor::UpgradeOld(int index, TDesignerQuestions& q)
{
    const QStringList old = OldLines();
    if (index < 0 || index >= old.size())
        return false;
    // Unlike Confirm, this adds without a separate syntax check first; errors from AddFormula are
    // reported the same way.
    const auto [target, content] = SplitLine(old[index]);
    try {
        m_doc.Edit(QStringLiteral("升级公式"), [&] { m_doc.Template().AddFormula(target, content, -1); });
    } catch (const zq::Error& e) {
        q.ShowInfo(QStringLiteral("出错啦"),
                   QStringLiteral("出错: %1\r\n公式内容: %2=%3").arg(e.message(), target, content));
        return false;
    }
    return true;
}

void LockForPicking(TZqTemplate& copy)
{
    // Only the copy is changed; the caller's own document keeps its lock and grid sizing flags.
    for (int i = 0; i < copy.ItemCount(); ++i) {
        TZqItem* it = copy.Item(i);
        it->Locked = 1;
        if (it->Kind() == itGrid) {
            auto& g = static_cast<TZQGridEx&>(*it);
            g.AllowAdjustColWidth = 0;
            g.AllowAdjustRowHeight = 0;
        }
    }
}

QString PickedReference(const zqv::TZqDesignDoc& copy, bool rangeAllowed)
{
    if (copy.SelectedCount() != 1)
        throw zq::Error(QStringLiteral("必须选择一个控件!"));
    const TZqItem* it = copy.SelectedItem(0);
    // Lines, rectangles, labels and pictures cannot be referenced, grids need a cell reference,
    // and any other kind is referred to by its plain name.
    switch (it->Kind()) {
    case itLine:
    case itRect:
    case itLabel:
    case itPicture: throw zq::Error(QStringLiteral("选择的控件无法在公式中使用"));
    case itGrid: break;
    default: return it->Name();
    }
    const auto& g = static_cast<const TZQGridEx&>(*it);
    const QRect s = g.SelectionRect();
    // A negative left edge means the grid has no cell selection.
    if (s.left() < 0)
        throw zq::Error(QStringLiteral("表格控件需要选择单元格或单元格区域!"));
    const TZqGridCell* first = g.Cell(s.left(), s.top());
    // A merged cell counts as one cell: selecting exactly the top-left cell's span (for example 2
    // x 1 for ColSpan 2) gives a single-cell reference. A missing cell or a span of 0 counts as 1.
    const int spanCols = first ? first->ColSpan : 1, spanRows = first ? first->RowSpan : 1;
    // Cells are named by ColName of the column followed by the 1-based row, so row 0 is written
    // with "1".
    auto cell = [](int c, int r) { return ColName(c) + QString::number(r + 1); };
    if (s.width() == std::max(1, spanCols) && s.height() == std::max(1, spanRows))
        return QStringLiteral("[%1,%2]").arg(g.Name(), cell(s.left(), s.top()));
    if (!rangeAllowed)
        throw zq::Error(QStringLiteral("请选择一个单元格而不是选择一个单元格区域!"));
    // A range is written as [grid,first:last], using the selection's top-left and bottom-right
    // corners.
    return QStringLiteral("[%1,%2:%3]").arg(g.Name(), cell(s.left(), s.top()), cell(s.right(), s.bottom()));
}

// The formula engine of a template: formulas stored as resolved symbols, the
// template as the calculator's host, evaluation and propagation of changes.
#include "ZqCurrency.h"
#include "ZqDate.h"
#include "ZqEdit.h"
#include "ZqGrid.h"
#include "ZqSNEdit.h"
#include "ZqSmallInputs.h"
#include "ZqTemplate.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "expr/ExpCalc.h"

#include <algorithm>

using namespace zq;

namespace {

// "[grid,cell]" or "[grid,cell,offset]" into its parts; false when it is neither.
bool SplitCellRef(const QString& text, QString& grid, QString& cell, QString& offset)
{
    // For example, "[G,A1]" gives grid G, cell A1 and an empty offset, and "[G,A1,-1]" gives
    // offset -1. "[A1]", "[,A1]" and "[G,,1]" fail. The cell and offset texts are not checked
    // here.
    if (text.size() < 2 || !text.startsWith(u'[') || !text.endsWith(u']'))
        return false;
    const QString inner = text.mid(1, text.size() - 2);
    const qsizetype comma = inner.indexOf(u',');
    if (comma <= 0)
        return false;
    grid = inner.left(comma);
    const QString rest = inner.mid(comma + 1);
    const qsizetype second = rest.indexOf(u',');
    if (second == 0)
        return false;
    cell = second < 0 ? rest : rest.left(second);
    offset = second < 0 ? QString() : rest.mid(second + 1);
    return true;
}

// Depends on the order of TZqItemType: every kind from itEdit to itSNEdit except itPicture can be
// read or written by formulas, so a kind inserted into that span joins them.
bool isFormulaKind(int kind) { return kind >= itEdit && kind <= itSNEdit && kind != itPicture; }

TecDataType itemDataType(const TZqItem& item)
{
    // ValueDataType codes: 1 is a number, 3 a date-time and 4 a boolean. Code 2 and any other code
    // are strings.
    switch (item.ValueDataType()) {
    case 1: return dtNumber;
    case 3: return dtDateTime;
    case 4: return dtBoolean;
    default: return dtString;
    }
}

TecDataType cellDataType(const TZqGridCell& c)
{
    switch (c.DataTypeOf()) {
    case 1: return dtNumber;
    case 3: return dtDateTime;
    case 4: return dtBoolean;
    default: return dtString;
    }
}

QVariant cellValue(const TZQGridEx& g, const TZqGridCell& c)
{
    // Text that does not parse as a number or a date gives 0.0 instead of an error.
    const QString text = g.CellText(&c);
    switch (c.DataTypeOf()) {
    case 1: return parseNumber(text).value_or(0.0);
    case 3: return parseDateTimeText(text).value_or(0.0);
    case 4: return CellTruth(text);
    default: return text;
    }
}

QVariant zeroOf(const TZqGridCell& c)
{
    // The value an offset reference yields when the row it points to lies outside the grid's body
    // rows.
    switch (c.DataTypeOf()) {
    case 1:
    case 3: return 0.0;
    case 4: return false;
    default: return QString();
    }
}

[[noreturn]] void undefinedName(const QString& name) { throw Error(QStringLiteral("变量 %1 未定义").arg(name)); }

// A kept program whose variable no longer has the type it was parsed with.
struct TStaleFormula {};

void checkDeclared(int declaredType, int type)
{
    // A negative declared type means none was declared. A mismatch throws TStaleFormula, which
    // EvaluateFormula catches so it can parse the formula again with the current types.
    if (declaredType >= 0 && declaredType != type)
        throw TStaleFormula();
}

QString resultText(const TecCalcResult& r)
{
    // A date range is written as its start and end joined by "..". Any type not listed gives empty
    // text.
    switch (r.DataType) {
    case dtNumber: return numberText15(r.NumValue);
    case dtString: return r.StrValue;
    case dtBoolean: return r.BoolValue ? QStringLiteral("True") : QStringLiteral("False");
    case dtDateTime: return formatDateTimeMs(r.DateValue);
    case dtDateRange: return formatDateTimeMs(r.DateValue) + QStringLiteral("..") + formatDateTimeMs(r.DateEnd);
    case dtSet: return r.SetValue;
    }
    return {};
}

// One grid cell as a key of the index of readers.
quint64 cellKey(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }

// A Row1 of -1 marks a whole-column symbol such as "[G,$A]", which is never one cell.
bool isOneCell(const TZqWndExpSym& s) { return s.Row1 != -1 && s.Col1 == s.Col2 && s.Row1 == s.Row2; }

} // namespace

// ---------------------------------------------------------------- texts

QString SymbolText(const TZqWndExpSym& s)
{
    // Rows print one-based, so a Row1 of 0 shows as row 1. The range form carries no offset, and
    // the whole-column forms put $ before each column.
    if (!s.IsItem)
        return s.Text;
    if (s.RefError)
        return QStringLiteral("#REF!");
    if (s.ItemType != itGrid)
        return s.CtrlName;
    if (s.Row1 != -1) {
        if (s.Col1 != s.Col2 || s.Row1 != s.Row2)
            return QStringLiteral("[%1,%2%3:%4%5]")
                .arg(s.CtrlName, ColName(s.Col1))
                .arg(s.Row1 + 1)
                .arg(ColName(s.Col2))
                .arg(s.Row2 + 1);
        // Built by appending: every run of a formula spells its cells again.
        QString t;
        t.reserve(s.CtrlName.size() + 16);
        t += u'[';
        t += s.CtrlName;
        t += u',';
        t += ColName(s.Col1);
        t += QString::number(s.Row1 + 1);
        if (s.RowOffset != 0) {
            t += u',';
            t += QString::number(s.RowOffset);
        }
        t += u']';
        return t;
    }
    if (s.Col1 != s.Col2)
        return QStringLiteral("[%1,$%2:$%3]").arg(s.CtrlName, ColName(s.Col1), ColName(s.Col2));
    return QStringLiteral("[%1,$%2]").arg(s.CtrlName, ColName(s.Col1));
}

// A space is inserted only when neither the end of the text so far nor the start of the next
// symbol is a token terminator, which keeps names apart without padding operators. EvaluateFormula
// compares this text with ProgramText, so any change in spelling forces a new compile.
QString TZqWndExpression::FormulaText() const
{
    QString out;
    for (const TZqWndExpSym& s : Symbols) {
        const QString t = SymbolText(s);
        if (!out.isEmpty() && !t.isEmpty() && !IsTokenTerminator(out.back().unicode())
            && !IsTokenTerminator(t.front().unicode()))
            out += u' ';
        out += t;
    }
    return out;
}

// ---------------------------------------------------------------- host

TecExpCalc& TZqTemplate::ExpCalc()
{
    // Made on first use. The callbacks capture this, and m_calc belongs to the template. The type
    // passes through an int because CheckVariable takes one.
    if (!m_calc) {
        m_calc = std::make_unique<TecExpCalc>();
        m_calc->OnCheckVariable = [this](const QString& name, bool& exists, TecDataType& type) {
            int t = type;
            CheckVariable(name, exists, t);
            type = static_cast<TecDataType>(t);
        };
        m_calc->OnGetVariableValue = [this](const QString& name, const QString& owner, QVariant& value,
                                            TecDataType type) { GetVariableValue(name, owner, value, type); };
    }
    return *m_calc;
}

TZQGridEx* TZqTemplate::GridByName(const QString& name) const
{
    TZqItem* it = GetItemByName(name);
    return it && it->Kind() == itGrid ? static_cast<TZQGridEx*>(it) : nullptr;
}

void TZqTemplate::CheckVariable(const QString& name, bool& exists, int& type) const
{
    // Handles "@" system variables (always strings), plain item names (typed by the item's value),
    // and bracketed grid references, whose offset must be an integer. A range or a whole column
    // reports a number; a single cell reports its own type. Any other failure leaves exists false.
    exists = false;
    if (name.startsWith(u'@')) {
        exists = NameValueLookup(SysVars(), name).has_value();
        type = dtString;
        return;
    }
    if (!name.startsWith(u'[')) {
        const TZqItem* it = GetItemByName(name);
        if (!it || !isFormulaKind(it->Kind()))
            return;
        exists = true;
        type = itemDataType(*it);
        return;
    }
    QString gridName, cell, offset;
    if (!SplitCellRef(name, gridName, cell, offset))
        return;
    bool ok = true;
    if (!offset.isEmpty())
        offset.toInt(&ok);
    const TZQGridEx* g = GridByName(gridName);
    int c1, r1, c2, r2;
    if (!ok || !g || !g->ParseRange(cell, c1, r1, c2, r2))
        return;
    exists = true;
    const TZqGridCell* one = c1 == c2 && r1 == r2 && r1 != -1 ? g->Cell(c1, r1) : nullptr;
    type = one ? cellDataType(*one) : dtNumber;
}

void TZqTemplate::GetVariableValue(const QString& name, const QString& owner, QVariant& value, int declaredType) const
{
    // Counting a single value counts one, whatever it holds.
    const bool counting = owner == QStringLiteral("计数");
    if (name.startsWith(u'@')) {
        const auto v = NameValueLookup(SysVars(), name);
        if (!v)
            undefinedName(name);
        checkDeclared(declaredType, dtString);
        value = counting ? QVariant(1.0) : QVariant(*v);
        return;
    }
    if (!name.startsWith(u'[')) {
        const TZqItem* it = GetItemByName(name);
        if (!it)
            undefinedName(name);
        // Kinds that formulas cannot read pass -2, so any program that declared a type for such an
        // item is stale.
        checkDeclared(declaredType, isFormulaKind(it->Kind()) ? itemDataType(*it) : -2);
        if (counting) {
            value = 1.0;
            return;
        }
        switch (it->Kind()) {
        case itSNEdit: value = static_cast<const TZqSNEdit*>(it)->GetText(); break;
        // A date reaches the calculator as its serial number parsed from TextForm. An empty date
        // gives 0.0.
        case itDate: value = parseDateTimeText(static_cast<const TZqDate*>(it)->TextForm()).value_or(0.0); break;
        case itCheck: value = static_cast<const TZqCheck*>(it)->Checked != 0; break;
        default:
            if (!isFormulaKind(it->Kind()))
                value = QVariant();
            else if (it->ValueDataType() == 1)
                value = parseNumber(it->GetValueText()).value_or(0.0);
            else
                value = it->GetValueText();
            break;
        }
        return;
    }
    QString gridName, cell, offsetText;
    if (!SplitCellRef(name, gridName, cell, offsetText))
        undefinedName(name);
    bool ok = true;
    const int offset = offsetText.isEmpty() ? 0 : offsetText.toInt(&ok);
    const TZQGridEx* g = GridByName(gridName);
    int c1, r1, c2, r2;
    if (!ok || !g || !g->ParseRange(cell, c1, r1, c2, r2))
        undefinedName(name);
    // Ranges and whole columns are read through the enclosing function named in owner: sum,
    // average, minimum, maximum or count. Under any other owner they read as 0.
    if (c1 != c2 || r1 != r2 || r1 == -1) {
        checkDeclared(declaredType, dtNumber);
        if (owner == QStringLiteral("合计"))
            value = g->RangeSum(c1, r1, c2, r2);
        else if (owner == QStringLiteral("平均"))
            value = g->RangeAverage(c1, r1, c2, r2);
        else if (owner == QStringLiteral("最小值"))
            value = g->RangeMin(c1, r1, c2, r2);
        else if (owner == QStringLiteral("最大值"))
            value = g->RangeMax(c1, r1, c2, r2);
        else if (counting)
            value = g->RangeCount(c1, r1, c2, r2);
        else
            value = 0;
        return;
    }
    const TZqGridCell* c = g->Cell(c1, r1);
    if (!c)
        undefinedName(name); // a row number below 1 names no cell
    checkDeclared(declaredType, cellDataType(*c));
    if (counting) {
        value = 1.0;
        return;
    }
    if (offset == 0) {
        value = cellValue(*g, *c);
        return;
    }
    // H head rows and T tail rows leave body rows H to N-T-1. If the referenced row is not a body
    // row, the value is null; if the shifted row leaves the body, the value is zero. Example: H 1,
    // T 1, N 10 gives body rows 1..8. "[G,A3,-1]" reads row 1, while "[G,A2,-1]" would read row 0,
    // a head row, and gets zero.
    const int H = g->HeadRowCount(), T = g->TailRowCount(), N = g->RowCount();
    if (H + T >= N || r1 < H || r1 > N - T - 1) {
        value = QVariant();
        return;
    }
    const int r = r1 + offset;
    if (r < H || r > N - T - 1)
        value = zeroOf(*c);
    else
        value = cellValue(*g, *g->Cell(c1, r));
}

// ---------------------------------------------------------------- parsing

TZqWndExpSym TZqTemplate::ParseSymbol(const QString& text) const
{
    // Every failure, including a throw from ParseCellRef, becomes the same undefined-variable
    // error naming the whole text. The offset goes through toInt, so an empty offset is 0.
    TZqWndExpSym s;
    s.IsItem = 1;
    if (text.startsWith(u'[') && text.endsWith(u']')) {
        QString gridName, cell, offset;
        if (!SplitCellRef(text, gridName, cell, offset))
            undefinedName(text);
        int c1 = -1, r1 = -1, c2, r2;
        try {
            const qsizetype colon = cell.indexOf(u':');
            if (colon < 0) {
                if (!ParseCellRef(cell, c1, r1))
                    undefinedName(text);
                c2 = c1;
                r2 = r1;
            } else if (!ParseCellRef(cell.left(colon), c1, r1) || !ParseCellRef(cell.mid(colon + 1), c2, r2)) {
                undefinedName(text);
            }
        } catch (const Error&) {
            undefinedName(text);
        }
        if (!GridByName(gridName))
            undefinedName(text);
        s.ItemType = itGrid;
        s.CtrlName = gridName;
        s.Col1 = c1;
        s.Row1 = r1;
        s.Col2 = c2;
        s.Row2 = r2;
        s.RowOffset = offset.toInt();
        return s;
    }
    const TZqItem* it = GetItemByName(text);
    if (!it || !isFormulaKind(it->Kind()))
        undefinedName(text);
    s.ItemType = static_cast<quint8>(it->Kind());
    s.CtrlName = text;
    return s;
}

TZqWndExpression* TZqTemplate::AddFormula(const QString& target, const QString& expression, int index)
{
    // The formula is built in e and inserted only at the end, so a bad target, a parse error or a
    // cycle throws with the list unchanged.
    auto e = std::make_unique<TZqWndExpression>();
    e->Target = ParseSymbol(target);
    TecExpCalc& calc = ExpCalc();
    calc.Parse(expression);
    for (const TecSymbol& t : calc.InfixTokens()) {
        // Operators, values the calculator already knows and system variables keep their text.
        // Every other operand becomes an item symbol checked by ParseSymbol.
        if (t.Kind != skOperand || t.Known || t.VarName.startsWith(u'@')) {
            TZqWndExpSym s;
            s.Text = t.Text;
            e->Symbols.push_back(s);
        } else {
            e->Symbols.push_back(ParseSymbol(t.VarName));
        }
    }
    // Checked against the formulas already stored, before the new one joins them.
    for (const TZqWndExpSym& s : e->Symbols)
        if (HasCycle(s, e->Target))
            throw Error(QStringLiteral("公式中存在循环引用"));
    TZqWndExpression* p = e.get();
    FormulasChanged();
    // An index out of range, a negative one included, appends the formula.
    if (index < 0 || index >= ExpressionCount())
        m_expressions.push_back(std::move(e));
    else
        m_expressions.insert(m_expressions.begin() + index, std::move(e));
    return p;
}

// ---------------------------------------------------------------- dependencies

bool TZqTemplate::Overlaps(const TZqWndExpSym& a, const TZqWndExpSym& b) const
{
    // Names match case-insensitively in ASCII, so two non-grid symbols with the same name always
    // overlap. Grid symbols become rectangles in the current grid: a whole column spans the body
    // rows, and an offset reference becomes the single row it reads, overlapping nothing when that
    // row lies outside the body.
    if (!a.IsItem || !b.IsItem || a.ItemType != b.ItemType || !sameTextAscii(a.CtrlName, b.CtrlName))
        return false;
    if (a.ItemType != itGrid)
        return true;
    const TZQGridEx* g = GridByName(a.CtrlName);
    if (!g)
        return false;
    const int first = g->HeadRowCount(), last = g->RowCount() - g->TailRowCount() - 1;
    struct R {
        int c1, r1, c2, r2;
    };
    auto norm = [&](const TZqWndExpSym& s, R& r) {
        r = {s.Col1, s.Row1, s.Col2, s.Row2};
        if (r.r1 == -1) {
            r.r1 = first;
            r.r2 = last;
        } else if (s.RowOffset != 0) {
            r.r1 += s.RowOffset;
            r.r2 = r.r1;
            if (r.r1 < first || r.r1 > last)
                return false;
        }
        return true;
    };
    R x, y;
    if (!norm(a, x) || !norm(b, y))
        return false;
    auto inside = [](const R& r, int c, int row) { return c >= r.c1 && c <= r.c2 && row >= r.r1 && row <= r.r2; };
    // True when a corner of either rectangle lies inside the other. Example: A1:A5 and A3 overlap,
    // because A3's corners lie inside A1:A5.
    auto corner = [&](const R& p, const R& q) {
        return inside(q, p.c1, p.r1) || inside(q, p.c2, p.r1) || inside(q, p.c1, p.r2) || inside(q, p.c2, p.r2);
    };
    return corner(y, x) || corner(x, y);
}

bool TZqTemplate::HasCycleIn(const TZqWndExpSym& x, const TZqWndExpSym& target, std::vector<char>& seen) const
{
    // Text symbols read nothing. A symbol that overlaps the new target closes a loop; otherwise
    // the search follows each stored formula writing this symbol into the symbols that formula
    // reads.
    if (!x.IsItem)
        return false;
    if (Overlaps(x, target))
        return true;
    for (size_t i = 0; i < m_expressions.size(); ++i) {
        // A formula already searched found no way back; its symbols need no second visit.
        if (seen[i] || !Overlaps(m_expressions[i]->Target, x))
            continue;
        seen[i] = 1;
        for (const TZqWndExpSym& s : m_expressions[i]->Symbols)
            if (HasCycleIn(s, target, seen))
                return true;
    }
    return false;
}

bool TZqTemplate::HasCycle(const TZqWndExpSym& x, const TZqWndExpSym& target) const
{
    std::vector<char> seen(m_expressions.size(), 0);
    return HasCycleIn(x, target, seen);
}

bool TZqTemplate::StoredFormulasCycle() const
{
    // Adds an edge from i to j when formula i reads part of what formula j writes. The break keeps
    // one edge for each pair.
    const size_t n = m_expressions.size();
    std::vector<std::vector<size_t>> reads(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            for (const TZqWndExpSym& s : m_expressions[i]->Symbols)
                if (Overlaps(s, m_expressions[j]->Target)) {
                    reads[i].push_back(j);
                    break;
                }
    // Depth-first search without recursion: 0 unvisited, 1 on the path, 2 done.
    std::vector<char> state(n, 0);
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t root = 0; root < n; ++root) {
        if (state[root])
            continue;
        stack.push_back({root, 0});
        state[root] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next == reads[node].size()) {
                state[node] = 2;
                stack.pop_back();
                continue;
            }
            // node and next refer into the stack, and push_back can move it. So next is advanced
            // before the push, and neither is used after it.
            const size_t j = reads[node][next++];
            // Reaching a formula that is still on the path closes a cycle. Finished formulas are
            // skipped.
            if (state[j] == 1)
                return true;
            if (state[j] == 0) {
                state[j] = 1;
                stack.push_back({j, 0});
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- evaluation

QString TZqTemplate::EvaluateText(const QString& text)
{
    TecCalcResult r;
    ExpCalc().Calc(text, r);
    return resultText(r);
}

QString TZqTemplate::EvaluateFormula(TZqWndExpression& e)
{
    TecExpCalc& calc = ExpCalc();
    const QString text = e.FormulaText();
    TecCalcResult r;
    // The kept program is reused only while the formula's spelling is unchanged. A symbol that now
    // prints as #REF! forces a new compile.
    if (e.Program && e.ProgramText == text) {
        try {
            calc.Run(*e.Program, false, r);
            return resultText(r);
        } catch (...) {
            // A variable's type changed, or the run failed: parsed afresh below,
            // which gives what parsing the text gives (its message included).
        }
    }
    // If the compile throws, Program stays empty, so the next evaluation compiles again.
    e.Program.reset();
    e.Program = calc.Compile(text);
    e.ProgramText = text;
    calc.Run(*e.Program, false, r);
    return resultText(r);
}

void TZqTemplate::AssignResult(TZqItem* item, int col, int row, const QString& result)
{
    // Items take numbers as plain decimals; a result the calculator writes
    // with an exponent ("5.55E-17", "1E+20") reaches them as one, to ten places.
    QString text = result;
    // Example: "5.55E-17" becomes "0.0000000000", then "0." and finally "0". Text that contains an
    // E but is not a number, such as "True" or "False", passes unchanged.
    if (result.contains(u'E') || result.contains(u'e'))
        if (const std::optional<double> x = parseNumber(result)) {
            text = formatFixed(*x, 10);
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
    switch (item->Kind()) {
    case itCheck: {
        const QString u = asciiUpper(text);
        // Upper-casing covers ASCII only. Any text outside this set unchecks the box.
        static_cast<TZqCheck*>(item)->SetChecked(u == u"YES" || u == u"Y" || u == u"TRUE" || u == u"T" || u == u"是");
        break;
    }
    case itGrid: {
        auto* g = static_cast<TZQGridEx*>(item);
        // A whole-column target names no cell and receives nothing.
        if (TZqGridCell* c = g->Cell(col, row))
            g->SetCellText(c, text);
        break;
    }
    default:
        // SetValueText may throw, as a digit-only edit or a date does for text it rejects. Kinds
        // that formulas cannot read receive nothing.
        if (isFormulaKind(item->Kind()))
            item->SetValueText(text);
        break;
    }
}

void TZqTemplate::Evaluate(TZqWndExpression& e)
{
    if (e.Busy)
        return; // a cycle stored in a file: the formula is already on its way
    // A missing target is skipped, with no count and no error.
    TZqItem* item = GetItemByName(e.Target.CtrlName);
    if (!item)
        return;
    ++m_formulaCounts.Evaluated;
    e.Busy = true;
    try {
        AssignResult(item, e.Target.Col1, e.Target.Row1, EvaluateFormula(e));
    } catch (...) {
        // Busy is cleared on the error path too; otherwise this formula would be skipped from then
        // on.
        e.Busy = false;
        throw;
    }
    e.Busy = false;
}

void TZqTemplate::EvaluateAll()
{
    if (m_holdFormulas > 0) {
        ++m_heldChanges; // a held change evaluates everything when it ends
        return;
    }
    // Whole passes over the list, results not chased through their readers one
    // by one (that costs every formula per changed cell: quadratic in a grid's
    // rows). A pass that changes nothing ends; the result is what chasing gives.
    constexpr int kMaxPasses = 8;
    bool settled = false;
    // While held, each change reported during a pass only adds to m_heldChanges. Example: with B =
    // A + 1 listed before A = 2 and A empty, pass one writes B from the empty A and then sets A.
    // Pass two rewrites B, and pass three changes nothing and ends.
    ++m_holdFormulas;
    try {
        for (int pass = 0; pass < kMaxPasses && !settled; ++pass) {
            m_heldChanges = 0;
            for (size_t i = 0; i < m_expressions.size(); ++i)
                Evaluate(*m_expressions[i]);
            settled = m_heldChanges == 0;
        }
    } catch (...) {
        // The hold is released on errors, so later changes propagate again.
        --m_holdFormulas;
        throw;
    }
    --m_holdFormulas;
    // Still moving (a cycle stored in a file): each result chased to its readers.
    if (!settled)
        for (size_t i = 0; i < m_expressions.size(); ++i)
            Evaluate(*m_expressions[i]);
}

void TZqTemplate::HoldFormulas(const std::function<void()>& apply)
{
    // Only the outermost hold clears the count, and it runs EvaluateAll once if anything changed
    // inside. Nested holds only count. After an error the hold is released but nothing is
    // evaluated.
    const bool outer = m_holdFormulas == 0;
    if (outer)
        m_heldChanges = 0;
    ++m_holdFormulas;
    try {
        apply();
    } catch (...) {
        --m_holdFormulas;
        throw;
    }
    --m_holdFormulas;
    if (outer && m_heldChanges > 0)
        EvaluateAll();
}

const TZqTemplate::TFormulaIndex& TZqTemplate::FormulaIndex()
{
    TFormulaIndex& ix = m_formulaIndex;
    // Rebuilt only when the formula generation has moved since the last build.
    if (ix.Generation == m_formulaGeneration)
        return ix;
    ix.Items.clear();
    ix.Cells.clear();
    ix.Ranges.clear();
    for (size_t i = 0; i < m_expressions.size(); ++i) {
        const std::vector<TZqWndExpSym>& symbols = m_expressions[i]->Symbols;
        for (size_t k = 0; k < symbols.size(); ++k) {
            const TZqWndExpSym& s = symbols[k];
            if (!s.IsItem)
                continue;
            std::vector<int>* list = nullptr;
            // Plain items are keyed by their upper-case name. A single cell is keyed by grid and
            // by the cell actually read, offset applied; column 2, row 5 gives the key 2 times
            // 2^32 plus 5. Ranges and whole columns are kept as formula and symbol pairs.
            if (s.ItemType != itGrid)
                list = &ix.Items[asciiUpper(s.CtrlName)];
            else if (isOneCell(s))
                list = &ix.Cells[asciiUpper(s.CtrlName)][cellKey(s.Col1, s.Row1 + s.RowOffset)];
            else
                ix.Ranges.emplace_back(static_cast<int>(i), static_cast<int>(k));
            // Formulas are visited in order, so each list is ascending, and a formula naming the
            // same thing twice appears once.
            if (list && (list->empty() || list->back() != static_cast<int>(i)))
                list->push_back(static_cast<int>(i));
        }
    }
    ix.Generation = m_formulaGeneration;
    return ix;
}

void TZqTemplate::PropagateChange(const TZqWndExpSym& c)
{
    // The readers are found first and then run in list order: a run may
    // change values (and so propagate further) but never the formulas.
    std::vector<int> readers;
    auto reads = [&](int i) {
        ++m_formulaCounts.Examined;
        for (const TZqWndExpSym& s : m_expressions[static_cast<size_t>(i)]->Symbols)
            if (Overlaps(s, c))
                return true;
        return false;
    };
    // A text symbol, a range, a whole column or an offset reference has no index key, so every
    // formula is tested.
    if (!c.IsItem || (c.ItemType == itGrid && (!isOneCell(c) || c.RowOffset != 0))) {
        for (size_t i = 0; i < m_expressions.size(); ++i)
            if (reads(static_cast<int>(i)))
                readers.push_back(static_cast<int>(i));
    } else {
        const TFormulaIndex& ix = FormulaIndex();
        const QString name = asciiUpper(c.CtrlName);
        const std::vector<int>* direct = nullptr;
        if (c.ItemType != itGrid) {
            if (const auto it = ix.Items.constFind(name); it != ix.Items.cend())
                direct = &*it;
        } else if (const auto g = ix.Cells.constFind(name); g != ix.Cells.cend()) {
            if (const auto it = g->constFind(cellKey(c.Col1, c.Row1)); it != g->cend())
                direct = &*it;
        }
        // Index candidates are confirmed with Overlaps, which also drops offset reads whose row
        // lies outside the body.
        if (direct)
            for (int i : *direct)
                if (reads(i))
                    readers.push_back(i);
        if (c.ItemType == itGrid)
            for (const auto& [i, k] : ix.Ranges) {
                ++m_formulaCounts.Examined;
                if (Overlaps(m_expressions[static_cast<size_t>(i)]->Symbols[static_cast<size_t>(k)], c))
                    readers.push_back(i);
            }
        // Readers from a cell list and from ranges can repeat. Sorting and removing duplicates
        // runs each reader once, in list order.
        std::sort(readers.begin(), readers.end());
        readers.erase(std::unique(readers.begin(), readers.end()), readers.end());
    }
    // When the generation differs, n is at least 1, because the generation can change only during
    // a run.
    const quint64 generation = m_formulaGeneration;
    for (size_t n = 0; n < readers.size(); ++n) {
        if (m_formulaGeneration != generation) {
            // A run reached the list of formulas (a grid grew its rows, say):
            // the rest are found over the list as it is now.
            for (size_t i = static_cast<size_t>(readers[n - 1]) + 1; i < m_expressions.size(); ++i)
                if (reads(static_cast<int>(i)))
                    Evaluate(*m_expressions[i]);
            return;
        }
        Evaluate(*m_expressions[static_cast<size_t>(readers[n])]);
    }
}

void TZqTemplate::PropagateItemChange(TZqItem* item, int col, int row)
{
    // Changes to kinds that formulas cannot read, and any change while there are no formulas, do
    // nothing.
    if (m_expressions.empty() || (!isFormulaKind(item->Kind()) && item->Kind() != itGrid))
        return;
    if (m_holdFormulas > 0) {
        ++m_heldChanges;
        return;
    }
    TZqWndExpSym s;
    s.IsItem = 1;
    s.ItemType = static_cast<quint8>(item->Kind());
    s.CtrlName = item->Name();
    // A grid change names one cell by col and row. Other items are matched by name alone.
    if (item->Kind() == itGrid) {
        s.Col1 = s.Col2 = col;
        s.Row1 = s.Row2 = row;
    }
    PropagateChange(s);
}

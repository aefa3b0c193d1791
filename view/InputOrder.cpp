/*
 * Builds the input order list from a template's items, reorders it in place by single-step moves,
 * drag drops and page position, and writes the final order back into the items as consecutive
 * numbers. InputOrderLines makes the vector. The move, drop and arrange functions only rearrange
 * its lines. Only ApplyInputOrder changes the items, so it has to run after the editing for any
 * change to reach them.
 */
#include "view/InputOrder.h"

#include "model/TemplateEdit.h"

#include <algorithm>
#include <utility>

namespace zqv {

// The item's name followed by its kind's class name in parentheses.
QString TInputOrder::Text() const { return Name + u'(' + ItemClassName(Item->Kind()) + u')'; }

std::vector<TInputOrder> InputOrderLines(const TZqTemplate& tpl)
{
    std::vector<TInputOrder> lines;
    for (int i = 0; i < tpl.ItemCount(); ++i) {
        TZqItem* it = tpl.Item(i);
        if (!it->HasInputOrder())
            continue;
        // TabOrder keeps the number the item had when the list was made; later moves change only
        // positions, and ApplyInputOrder numbers the items from those positions.
        TInputOrder line{it, it->InputOrder(), it->Name()};
        // Before the first line with a larger number: equal numbers keep their order.
        const auto pos = std::find_if(lines.begin(), lines.end(),
                                      [&](const TInputOrder& l) { return l.TabOrder > line.TabOrder; });
        // Numbers 3, 1, 3 in template order: the first 3 goes in as [3], the 1 goes before it as
        // [1, 3], and the second 3 finds no larger number and goes at the end as [1, 3, 3].
        lines.insert(pos, line);
    }
    return lines;
}

bool MoveLineUp(std::vector<TInputOrder>& lines, int& selected)
{
    // The first line cannot move up, and an index outside the list moves nothing; selected is
    // changed only when true is returned.
    if (selected <= 0 || selected >= int(lines.size()))
        return false;
    std::swap(lines[size_t(selected)], lines[size_t(selected - 1)]);
    --selected;
    return true;
}

bool MoveLineDown(std::vector<TInputOrder>& lines, int& selected)
{
    // The last line cannot move down; on an empty list size minus one is -1, so every index fails
    // here.
    if (selected < 0 || selected >= int(lines.size()) - 1)
        return false;
    std::swap(lines[size_t(selected)], lines[size_t(selected + 1)]);
    ++selected;
    return true;
}

int DropLine(std::vector<TInputOrder>& lines, int from, int onto)
{
    const int n = int(lines.size());
    if (from < 0 || from >= n)
        return from;
    // An index past the end counts as the empty space below the lines, the same as -1.
    if (onto >= n)
        onto = -1;
    int target = onto;
    if (target > from)
        --target; // taking the line out moves the ones below it up
    const TInputOrder line = lines[size_t(from)];
    lines.erase(lines.begin() + from);
    if (target < 0) {
        lines.push_back(line);
        // The erase and the push leave the size at n, so the moved line's index is n - 1.
        return n - 1;
    }
    lines.insert(lines.begin() + target, line);
    return target;
}

namespace {
// Equal keys do not always keep their order: [2a, 2b, 1] becomes [1, 2b, 2a], because the swap
// with the 1 carries 2a past 2b.
template <class T, class Key>
void exchangeSort(std::vector<T>& v, Key key)
{
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if (key(v[j]) < key(v[i]))
                std::swap(v[i], v[j]);
}
} // namespace

void ArrangeByPosition(std::vector<TInputOrder>& lines)
{
    // One row per distinct YPos, in the order the rows are first met in the list.
    struct Row {
        int key;
        std::vector<TInputOrder> lines;
    };
    std::vector<Row> rows;
    for (const TInputOrder& l : lines) {
        // Only exactly equal YPos values share a row; items one unit apart form two rows.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == l.Item->YPos; });
        if (row != rows.end())
            row->lines.push_back(l);
        else
            rows.push_back({l.Item->YPos, {l}});
    }
    // Rows go top to bottom by YPos, and each row's lines go left to right by XPos before being
    // appended.
    exchangeSort(rows, [](const Row& r) { return r.key; });
    lines.clear();
    for (Row& r : rows) {
        exchangeSort(r.lines, [](const TInputOrder& l) { return l.Item->XPos; });
        lines.insert(lines.end(), r.lines.begin(), r.lines.end());
    }
}

// The line's index becomes its item's number, so the first line gets 0.
void ApplyInputOrder(const std::vector<TInputOrder>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].Item->SetInputOrder(int(i));
}

} // namespace zqv

#pragma once
// The input order list, without the dialog: one line per input item, moved
// up and down, dragged, or arranged by the items' places on the page, and
// written back into the items as 0, 1, 2, ...
#include "model/ZqTemplate.h"

#include <vector>

namespace zqv {

// One line: the item, its input order number when the list was made, its name.
struct TInputOrder {
    TZqItem* Item = nullptr;
    int TabOrder = 0;
    QString Name;
    // "编辑框1(TZqEdit)".
    QString Text() const;
};

// The input items (the kinds with an input order) sorted by their numbers;
// items of equal numbers keep their template order.
std::vector<TInputOrder> InputOrderLines(const TZqTemplate& tpl);

// "上移" and "下移": the selected line moves one place and stays selected; false when nothing moved.
bool MoveLineUp(std::vector<TInputOrder>& lines, int& selected);
bool MoveLineDown(std::vector<TInputOrder>& lines, int& selected);

// A drop of line `from` onto line `onto` (-1: the empty space below the
// lines): the line ends up directly in front of the line dropped on, or at
// the end. Returns the moved line's new index.
int DropLine(std::vector<TInputOrder>& lines, int from, int onto);

// "自动排列": rows of equal YPos, rows by YPos, each row by XPos; both with
// an exchange sort that moves a later entry forward only when its key is
// strictly smaller.
void ArrangeByPosition(std::vector<TInputOrder>& lines);

// The items get input order numbers 0, 1, 2, ... in line order.
void ApplyInputOrder(const std::vector<TInputOrder>& lines);

} // namespace zqv

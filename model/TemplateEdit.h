#pragma once
// Edits of a template's item list that the design surface, the designer and
// zqbp-batch share: deleting items with their formulas, pasting a clipboard
// block, and the input order of new items.
#include "model/ZqTemplate.h"

#include <QByteArrayView>
#include <QPoint>
#include <optional>
#include <vector>

// "TZqEdit", "TZQGridEx", ...: the class name the input order list shows.
QString ItemClassName(int kind);

// One more than the highest input order number of the template (0 when no
// item has one above -1), so that a new input item is entered after those
// made before it.
int NextInputOrder(const TZqTemplate& tpl);

// Removes the items and frees them. A formula that writes into one of them
// goes with it; the other formulas keep their references to it, marked as
// referring to a deleted item ("#REF!").
void DeleteItems(TZqTemplate& tpl, const std::vector<TZqItem*>& items);

// The top-left corner of an item as placed: for a line the smaller
// coordinates of its two end points.
QPoint ItemOrigin(const TZqItem& item);

// Reads a clipboard block completely, then appends its items with fresh
// names (NewItemName, in block order) and the next input order numbers, and
// returns them. With `at`, the items are shifted together so that the
// top-left corner of their origins lands there; otherwise they keep the
// positions they were copied at. A malformed block is refused (zq::Error)
// with the template unchanged.
std::vector<TZqItem*> PasteClipBlock(TZqTemplate& tpl, QByteArrayView block,
                                     const std::optional<QPoint>& at = std::nullopt);

/*
 * Turns a selection into enabled flags for the designer's commands and its batch context menu.
 * Both functions work only on item kind codes, so the rules can be evaluated without a document.
 * SelectedKinds extracts those codes. ComputeActions and BatchMenuEnabled reduce them to a set of
 * distinct kinds and test it with noneOf (no listed kind present) and subsetOf (every kind in the
 * list). The document overload of ComputeActions only adds the undo stack's state.
 */
#include "designer/DesignerActions.h"

#include "view/DesignDoc.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace {

// True when none of the listed kinds occurs in the set; an empty set passes.
bool noneOf(const std::set<int>& k, std::initializer_list<int> kinds)
{
    return std::none_of(kinds.begin(), kinds.end(), [&](int x) { return k.count(x) > 0; });
}

// True when every kind in the set appears in the list. An empty set passes vacuously, which is why
// BatchMenuEnabled rejects an empty selection before using it.
bool subsetOf(const std::set<int>& k, std::initializer_list<int> kinds)
{
    return std::all_of(k.begin(), k.end(),
                       [&](int x) { return std::find(kinds.begin(), kinds.end(), x) != kinds.end(); });
}

} // namespace

std::vector<int> SelectedKinds(const zqv::TZqDesignDoc& doc)
{
    std::vector<int> out;
    for (const TZqItem* it : doc.Selection())
        out.push_back(it->Kind());
    return out;
}

TActionStates ComputeActions(const std::vector<int>& kinds, bool canPaste, bool canUndo, bool canRedo)
{
    // Value-initialised, so any action not set below stays disabled.
    TActionStates a{};
    const int n = static_cast<int>(kinds.size());
    // Duplicates collapse here: three labels give k = {itLabel}, while n still counts 3.
    const std::set<int> k(kinds.begin(), kinds.end());
    a[daCopy] = a[daCut] = a[daDelete] = n >= 1;
    // Aligning and sizing need a reference item and another one; ordering works on one item.
    for (int i : {daAlignLeft, daAlignRight, daAlignTop, daAlignBottom, daSameWidth, daSameHeight, daSameSize})
        a[i] = n >= 2;
    a[daToFront] = a[daToBack] = n == 1;
    a[daLock] = a[daUnlock] = a[daPrintOn] = a[daPrintOff] = n >= 1;
    // Font and text colour need every selected kind to carry text, so a single line among labels
    // disables both.
    const bool textKinds = n >= 1 && noneOf(k, {itLine, itRect, itBarcod, itPicture, itCheck, itGrid});
    a[daFont] = a[daTextColor] = textKinds;
    a[daBgColor] = n >= 1 && noneOf(k, {itLine, itCheck, itGrid});
    a[daPaste] = canPaste;
    a[daUndo] = canUndo;
    a[daRedo] = canRedo;
    return a;
}

TActionStates ComputeActions(zqv::TZqDesignDoc& doc, bool canPaste)
{
    return ComputeActions(SelectedKinds(doc), canPaste, doc.UndoStack().canUndo(), doc.UndoStack().canRedo());
}

std::optional<TBatchStates> BatchMenuEnabled(const std::vector<int>& kinds)
{
    if (kinds.empty())
        return std::nullopt;
    TBatchStates b{};
    // A single item only offers selecting items of its class; every other entry stays false.
    if (kinds.size() == 1) {
        b[beSelSameClass] = true;
        return b;
    }
    const std::set<int> k(kinds.begin(), kinds.end());
    // Rename needs two or more items that all share one kind, for example two edits but not an
    // edit and a label.
    b[beRename] = k.size() == 1;
    b[beSetPrint] = true;
    b[beSetSave] = noneOf(k, {itLine, itRect, itLabel});
    b[beSetAlign] = subsetOf(k, {itLabel, itEdit, itCombobox, itSNEdit});
    b[beSetTextColor] = b[beSetFont] = noneOf(k, {itLine, itRect, itBarcod, itPicture, itCheck, itGrid});
    b[beSetTransparent] = b[beSetBgColor] = noneOf(k, {itLine, itCheck, itGrid});
    b[beSetDataSource] = b[beSetDataSourceGroup] = subsetOf(k, {itEdit, itCombobox, itPicture, itPostalCode});
    b[beSetStorage] = b[beClearStorage] = noneOf(k, {itLine, itRect, itLabel, itGrid});
    // Exact set comparison: every selected item must be an edit.
    b[beSetNumStyle] = k == std::set<int>{itEdit};
    b[beSetCheckGroup] = b[beSetChecked] = k == std::set<int>{itCheck};
    return b;
}

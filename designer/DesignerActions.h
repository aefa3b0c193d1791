#pragma once
// Which of the designer's commands are enabled: one pure function of the
// document and the selection, applied to the actions in one place by the
// window, and the enabling rules of the batch context menu by item kinds.
#include <array>
#include <optional>
#include <vector>

namespace zqv {
class TZqDesignDoc;
}

enum TDesignAction : int {
    daCopy,
    daCut,
    daPaste,
    daDelete,
    daAlignLeft,
    daAlignRight,
    daAlignTop,
    daAlignBottom,
    daSameWidth,
    daSameHeight,
    daSameSize,
    daToFront,
    daToBack,
    daLock,
    daUnlock,
    daPrintOn,
    daPrintOff,
    daFont,
    daTextColor,
    daBgColor,
    daUndo,
    daRedo,
    daActionCount
};

using TActionStates = std::array<bool, daActionCount>;

// Every action's enabled state from the selection (item kinds in selection
// order), the clipboard and the undo stack.
TActionStates ComputeActions(const std::vector<int>& kinds, bool canPaste, bool canUndo, bool canRedo);
TActionStates ComputeActions(zqv::TZqDesignDoc& doc, bool canPaste);

enum TBatchEntry : int {
    beSelSameClass,
    beRename,
    beSetPrint,
    beSetSave,
    beSetAlign,
    beSetTextColor,
    beSetTransparent,
    beSetBgColor,
    beSetFont,
    beSetDataSource,
    beSetDataSourceGroup,
    beSetStorage,
    beClearStorage,
    beSetNumStyle,
    beSetCheckGroup,
    beSetChecked,
    beBatchCount
};

using TBatchStates = std::array<bool, beBatchCount>;

// The context menu's entries for the selected items' kinds; nothing (no
// menu) when no item is selected.
std::optional<TBatchStates> BatchMenuEnabled(const std::vector<int>& kinds);

// The kind codes of the selection, in selection order.
std::vector<int> SelectedKinds(const zqv::TZqDesignDoc& doc);

#pragma once
// The template being designed, without a window: the template, the selection
// and the undo stack, with the commands of the designer's menus and toolbars.
// The design surface, the inspector and the toolbars are views of one
// document and learn of its changes through its signals.
#include "model/ZqTemplate.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zqv {

// A list of listeners; a listener may connect or disconnect others while it runs.
template <class... A>
class TZqSignal {
public:
    using Slot = std::function<void(A...)>;
    int Connect(Slot s)
    {
        m_slots.emplace_back(++m_next, std::move(s));
        return m_next;
    }
    void Disconnect(int id)
    {
        std::erase_if(m_slots, [id](const auto& s) { return s.first == id; });
    }
    void operator()(A... args) const
    {
        const auto copy = m_slots;
        for (const auto& s : copy)
            s.second(args...);
    }

private:
    std::vector<std::pair<int, Slot>> m_slots;
    int m_next = 0;
};

// Whether p lies in r, right and bottom edges excluded (the hit test of items).
inline bool InRect(const QRect& r, QPoint p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

class TZqDesignDoc : public TZQBPCtrlBase {
public:
    TZqDesignDoc();
    ~TZqDesignDoc() override;
    TZqDesignDoc(const TZqDesignDoc&) = delete;
    TZqDesignDoc& operator=(const TZqDesignDoc&) = delete;

    TZqTemplate& Template() { return m_tpl; }
    const TZqTemplate& Template() const { return m_tpl; }

    bool CanEdit = true;      // full design
    bool CanMoveItem = false; // moving with the arrow keys only

    // Signals.
    TZqSignal<> Modified;                  // the user changed the template
    TZqSignal<> SelectionChanged;          // the selection list changed
    TZqSignal<> ItemsGoing;                // items are about to be freed or replaced: let go of them
    TZqSignal<const QRect&> RepaintNeeded; // a region in template pixels; an empty rectangle: everything

    // Selection, in selection order; the first is the reference of alignment and sizing.
    const std::vector<TZqItem*>& Selection() const { return m_sel; }
    int SelectedCount() const { return static_cast<int>(m_sel.size()); }
    TZqItem* SelectedItem(int i) const;
    bool IsSelected(const TZqItem* item) const;
    void ClearSelection();
    void SelectOnly(TZqItem* item);
    void AddToSelection(TZqItem* item);
    void RemoveFromSelection(TZqItem* item);
    // Repaints an item's bounds inflated by 5 (its handles).
    void RepaintItem(const TZqItem* item);
    // Topmost item (last in template order) whose shape holds p.
    TZqItem* ItemAt(QPoint p) const;

    // Undo. Every command records the template before and after; a restored
    // state replaces the item objects, so the selection is kept by position.
    QUndoStack& UndoStack() { return m_undo; }
    // Starts an edit (nested calls join the outer one) and ends it: a change
    // becomes one undo step named `text`; steps of the same mergeId that
    // follow each other fold into one (arrow keys). Ending raises Modified
    // when something changed.
    void BeginEdit();
    void EndEdit(const QString& text, int mergeId = -1);
    // An edit around f; an error still ends it.
    template <class F>
    void Edit(const QString& text, F&& f, int mergeId = -1)
    {
        BeginEdit();
        try {
            f();
        } catch (...) {
            EndEdit(text, mergeId);
            throw;
        }
        EndEdit(text, mergeId);
    }

    // Files. Loading replaces the template (an error leaves it as it was),
    // empties the selection and the undo stack.
    void LoadFromStream(QByteArrayView data);
    void LoadFromFile(const QString& name);
    QByteArray SaveToStream() const { return m_tpl.SaveToStream(); }
    void SaveToFile(const QString& name) const { m_tpl.SaveToFile(name); }
    // A blank white template of a page size, with a picture stretched over
    // the page as its background when one is given: the library's new template.
    static QByteArray BlankTemplate(int width, int height, const QImage* picture = nullptr);

    // Page size and colour; with a picture, the background is the picture stretched over the page, else none.
    void SetPageSettings(int width, int height, const QImage* picture, quint32 color);

    // Item geometry with repainting of the old and new places.
    void SetItemBounds(TZqItem* item, int x, int y, int w, int h);

    // The creation tool: an item of a kind over the band from `start` to
    // `end`. A line runs from start to end; other kinds take the normalised
    // band, at least 5 x 5; a grid gets 5 columns and 5 rows. The item gets
    // its kind's defaults, a fresh name and, when it takes input, the next
    // input order number; it is appended and becomes the only selection.
    TZqItem* CreateItem(int kind, QPoint start, QPoint end);

    // Arrow keys (Qt::Key_Left ... Qt::Key_Down) on the selection; false when
    // nothing was done (the key is someone else's).
    bool ArrowKey(int key, bool ctrl, bool shift);
    // Moves every selected item (the unlocked ones unless lockedToo) by a delta.
    void MoveSelected(int dx, int dy, bool lockedToo);

    // Deleting: formulas that write into the items go with them, references to them read "#REF!".
    void DeleteSelection();
    // The clipboard block of the selection; "请选择欲复制的条目" when nothing is selected.
    QByteArray CopySelection() const;
    // Pastes a block: all items or none (a malformed block is refused with
    // zq::Error and nothing changes). The new items join the selection.
    std::vector<TZqItem*> Paste(QByteArrayView block, const std::optional<QPoint>& at = std::nullopt);

    void AlignLeft();
    void AlignTop();
    void AlignRight();
    void AlignBottom();
    void SameWidth();
    void SameHeight();
    void SameSize();
    void SendToBack(TZqItem* item);
    void BringToFront(TZqItem* item);
    void SetSelectedLocked(bool locked);
    void SetSelectedFont(const QString& face, double size, bool bold, bool italic);
    void SetSelectedPrintSelf(bool flag);
    void NameUnnamedItems();

    // In-place editing writes back here: a label's caption, a grid cell's text.
    void SetLabelText(TZqItem* label, const QString& text);
    void SetCellText(TZqItem* grid, int col, int row, const QString& text);

    // TZQBPCtrlBase: the document hosts the template for every view.
    TZqHostKind HostKind() const override { return TZqHostKind::Design; }
    void InvalidateItemRect(const QRect& logical, bool erase) override { RepaintNeeded(logical); }
    void ItemValueChanged(TZqItem*, int, int) override {}
    void Relayout() override { RepaintNeeded(QRect()); }
    bool AllowEdit() const override { return CanEdit; }
    const TZqItem* CurrentItem() const override { return m_current; }
    // The item being moved, resized or edited (drawn with red handles).
    void SetCurrentItem(const TZqItem* item) { m_current = item; }

private:
    friend class TZqSnapshotCommand;
    struct Snapshot {
        QByteArray bytes;
        std::vector<int> selection;
        std::vector<std::vector<char>> refErrors; // the marks of references to deleted items, not stored in files
    };
    Snapshot Take() const;
    void Restore(const Snapshot& s);
    int IndexOf(const TZqItem* item) const;
    // At least two selected: the reference item and the others.
    bool ForOthers(const QString& text, const std::function<void(TZqItem& ref, TZqItem& it)>& f);

    TZqTemplate m_tpl;
    std::vector<TZqItem*> m_sel;
    const TZqItem* m_current = nullptr;
    QUndoStack m_undo;
    int m_editDepth = 0;
    Snapshot m_before;
};

} // namespace zqv

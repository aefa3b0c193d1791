#pragma once
// The design surface: a template shown for design, with picking, rubber-band
// selection, moving and resizing by mouse and arrow keys, the creation tool,
// in-place editing of labels and grid cells, and the clipboard. It is a view
// over a design document (template, selection, undo) and its mouse logic,
// which run without a window; this class paints them and feeds them events.
#include "view/DesignDoc.h"
#include "view/DesignMouse.h"
#include "view/InputOrder.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <functional>
#include <memory>

class QFrame;
class QPlainTextEdit;
class QImage;

namespace zqv {
class TZqWndEditBox;
// The clipboard's name for the copied items: "ZQCERTIFICATEDATA" (a MIME type of its own outside Windows).
QString ClipFormat();
} // namespace zqv

class TZqWnd : public QAbstractScrollArea {
public:
    explicit TZqWnd(QWidget* parent = nullptr);
    ~TZqWnd() override;

    zqv::TZqDesignDoc& Document() { return *m_doc; }
    zqv::TZqDesignMouse& Mouse() { return *m_mouse; }
    TZqTemplate& Template() { return m_doc->Template(); }

    // Switches: full design; moving with the arrow keys only; with both off a read-only preview.
    bool CanEdit() const { return m_doc->CanEdit; }
    void SetCanEdit(bool on) { m_doc->CanEdit = on; }
    bool CanMoveItem() const { return m_doc->CanMoveItem; }
    void SetCanMoveItem(bool on) { m_doc->CanMoveItem = on; }
    // The creation tool: the next press draws one item of the kind.
    bool IsCreate() const { return m_mouse->IsCreate; }
    void SetIsCreate(bool on) { m_mouse->IsCreate = on; }
    void SetCreateKind(int kind) { m_mouse->CreateKind = kind; }
    int CreateKind() const { return m_mouse->CreateKind; }

    // Events.
    std::function<void(TZqItem* item)> OnCreated;
    std::function<void()> OnSelectedChanged;
    std::function<void(int top, int left, int width, int height, bool horz, bool vert)> OnLeftTopChanged;
    std::function<void()> OnModified;
    std::function<void(bool canPaste)> OnCanPaste;
    // The formula dialog belongs to the designer, which sets this; the
    // argument is the formula target preset from the selection (or empty).
    std::function<void(const QString& target)> OnEditFormulas;
    // The input order dialog: shows the lines, lets the user reorder them and
    // answers whether they were confirmed. The default is TfrmInputOrder;
    // tests script it.
    std::function<bool(std::vector<zqv::TInputOrder>& lines)> InputOrderDialog;

    // Selection and commands (every one repaints and raises its events).
    void ClearSelection() { m_doc->ClearSelection(); }
    void SelectOnly(TZqItem* item) { m_doc->SelectOnly(item); }
    void AddToSelection(TZqItem* item) { m_doc->AddToSelection(item); }
    int SelectedCount() const { return m_doc->SelectedCount(); }
    TZqItem* SelectedItem(int i) const { return m_doc->SelectedItem(i); }
    void DeleteSelection();
    void AlignLeft() { m_doc->AlignLeft(); }
    void AlignTop() { m_doc->AlignTop(); }
    void AlignRight() { m_doc->AlignRight(); }
    void AlignBottom() { m_doc->AlignBottom(); }
    void SameWidth() { m_doc->SameWidth(); }
    void SameHeight() { m_doc->SameHeight(); }
    void SameSize() { m_doc->SameSize(); }
    void SendToBack(TZqItem* item) { m_doc->SendToBack(item); }
    void BringToFront(TZqItem* item) { m_doc->BringToFront(item); }
    void SetSelectedFont(const QString& face, double size, bool bold, bool italic)
    {
        m_doc->SetSelectedFont(face, size, bold, italic);
    }
    void SetSelectedPrintSelf(bool flag) { m_doc->SetSelectedPrintSelf(flag); }
    void NameUnnamedItems() { m_doc->NameUnnamedItems(); }
    QString NewItemName(int kind) const;
    bool CheckChequeTemplate(QString& message) const;
    // Appends an item (a picture placed by the designer).
    void AddItem(std::unique_ptr<TZqItem> item);

    // Page size and colour; with a picture, the background is the picture stretched over the page.
    void SetPageSettings(int width, int height, const QImage* picture, quint32 color);
    // The same values back; the bitmap is null when there is no picture.
    void GetPageSettings(int& width, int& height, QImage& bitmap, bool& hasPicture, quint32& color) const;

    // Files (errors, zq::Error, reach the caller).
    void LoadFromFile(const QString& name);
    void LoadFromStream(QByteArrayView data);
    void SaveToFile(const QString& name) const { m_doc->SaveToFile(name); }
    QByteArray SaveToStream() const { return m_doc->SaveToStream(); }

    // The clipboard: copying nothing is refused with "请选择欲复制的条目";
    // a damaged block is refused with the reason and pastes nothing.
    void CopySelection();
    void CutSelection();
    void Paste();
    bool CanPaste() const;

    // The input order dialog; on OK the items are numbered 0, 1, 2, ... in its order.
    void EditInputOrder();
    // The formula dialog with the target preset from the selection.
    void EditFormulas();
    // The formula target a single selected item presets: its name, or for a
    // grid with selected cells "[grid,A1]"; empty for lines, labels, pictures.
    QString FormulaTarget() const;

    // Draws every item in export mode shifted by (dx, dy).
    void PaintTo(zq::Canvas& dc, int dx, int dy) const;
    // Sub-table names and fields of the input items and grid cells, distinct, in template order.
    void ListSubTableNames(QStringList& list) const;
    void ListSubTableFields(QStringList& list) const;

    // Scroll position in template pixels.
    int ScrollX() const { return m_scrollX; }
    int ScrollY() const { return m_scrollY; }
    // Device point to template pixels and back.
    QPoint ToLogical(QPoint device) const { return device + QPoint(m_scrollX, m_scrollY); }
    QPoint ToDevice(QPoint logical) const { return logical - QPoint(m_scrollX, m_scrollY); }

    // The in-place editor of labels and grid cells.
    bool Editing() const { return m_editor != nullptr; }
    QPlainTextEdit* EditorBox() const;
    // Opens the editor for a double click at a template point (nothing when it is not over a label or a cell).
    void OpenEditorAt(QPoint logical);
    // Writes the editor's text back and frees it; `write` false drops the text.
    void CloseEditor(bool write = true);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override { return false; }
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class zqv::TZqWndEditBox;
    template <class F>
    void Guarded(F&& f);
    void Layout(bool horz, bool vert);
    void UpdateCursor();
    void PaintOverlay(QPainter& p);
    void EditorFocusLost();

    std::unique_ptr<zqv::TZqDesignDoc> m_doc;
    std::unique_ptr<zqv::TZqDesignMouse> m_mouse;
    int m_scrollX = 0, m_scrollY = 0;
    bool m_inLayout = false;

    QPointer<QFrame> m_editor;
    QPointer<zqv::TZqWndEditBox> m_box;
    TZqItem* m_editItem = nullptr;
    int m_editCol = -1, m_editRow = -1;
    bool m_closing = false;
};

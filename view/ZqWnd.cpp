/*
 * The design surface of the template editor: a scroll area that draws the template held by a
 * TZqDesignDoc, passes mouse gestures to a TZqDesignMouse, and edits label captions and grid cells
 * in place through a text box laid over the item. The document's signals are turned into the
 * host's On… callbacks in the constructor. m_scrollX and m_scrollY mirror the scroll bars and form
 * the origin of all logical-to-device mapping. Layout keeps them in range, and m_inLayout stops
 * scrollContentsBy from acting while the bars are reset. Any step that scrolls, deletes, replaces
 * or reloads items closes the in-place editor first, and event handlers run their work through
 * Guarded so errors become message boxes.
 */
#include "view/ZqWnd.h"

#include "base/Error.h"
#include "model/TemplateChecks.h"
#include "model/ZqBasicItems.h"
#include "model/ZqGrid.h"
#include "platform/Fonts.h"
#include "platform/QtCanvas.h"
#include "view/InputOrderDialog.h"
#include "view/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace zqv;

namespace zqv {

// The format under which items are copied. CopySelection, CanPaste and Paste all use this one
// string, so they must agree. On Windows the Qt form names a native clipboard format with the
// quoted name.
QString ClipFormat()
{
#ifdef Q_OS_WIN
    return QStringLiteral("application/x-qt-windows-mime;value=\"ZQCERTIFICATEDATA\"");
#else
    return QStringLiteral("application/x-zqcertificatedata");
#endif
}

// The edit box of the in-place editor: Enter (without Shift) and Esc go to
// the surface, which closes the editor; Shift+Enter breaks the line.
class TZqWndEditBox : public QPlainTextEdit {
public:
    // Frameless, with no context menu and a one-pixel document margin; the font comes from a
    // LogFont with height -12, converted by zq::toQFont.
    TZqWndEditBox(TZqWnd* owner, QWidget* parent) : QPlainTextEdit(parent), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setContextMenuPolicy(Qt::NoContextMenu);
        document()->setDocumentMargin(1);
        zq::LogFont lf;
        lf.faceName = QStringLiteral("宋体");
        lf.height = -12;
        setFont(zq::toQFont(lf));
    }

protected:
    // Enter closes the editor with writing and Esc closes it without, since the flag passed is
    // `enter`. Any error from the write is shown, not thrown.
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && (e->modifiers() & Qt::ShiftModifier)) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        if (enter || e->key() == Qt::Key_Escape) {
            // CloseEditor only schedules deletion of the frame through deleteLater, so this
            // handler still runs on a live box.
            m_owner->Guarded([&] { m_owner->CloseEditor(enter); });
            // Focus goes back to the surface; by then m_editor is null, so the focus-out this
            // causes closes nothing further.
            m_owner->setFocus();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        // Whether losing focus closes the editor is decided by the surface in EditorFocusLost.
        QPlainTextEdit::focusOutEvent(e);
        m_owner->EditorFocusLost();
    }

private:
    TZqWnd* m_owner;
};

} // namespace zqv

namespace {

// zq::Error supplies its own message; any other exception's what() is decoded as local 8-bit text.
QString errorText(const std::exception& e)
{
    if (const auto* z = dynamic_cast<const zq::Error*>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

// The cursors of the hit codes: 1 move, 2 arrow, 3 and 4 the sides, 5 and 6 the diagonals.
Qt::CursorShape cursorShape(int code)
{
    switch (code) {
    case crMove: return Qt::SizeAllCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    // Code 8 gets the pointing hand; every code not listed gets the arrow.
    case 8: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Catches std::exception and anything else and shows it as an error message, so nothing escapes
// into Qt's event loop; unknown exceptions get a fixed text.
template <class F>
void TZqWnd::Guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowMessage(this, TZqMsgKind::Error, errorText(e));
    } catch (...) {
        ShowMessage(this, TZqMsgKind::Error, QStringLiteral("未知错误"));
    }
}

// m_mouse is built on *m_doc, so m_doc must be initialised before it.
TZqWnd::TZqWnd(QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(std::make_unique<TZqDesignDoc>()),
      m_mouse(std::make_unique<TZqDesignMouse>(*m_doc))
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    // paintEvent fills its whole rect itself, so Qt need not erase the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
    // An empty rect asks for the whole viewport. Otherwise the logical rect is moved to device
    // coordinates and grown by one pixel on each side, so a 20×20 rect repaints 22×22.
    m_doc->RepaintNeeded.Connect([this](const QRect& r) {
        if (r.isEmpty())
            viewport()->update();
        else
            viewport()->update(QRect(ToDevice(r.topLeft()), r.size()).adjusted(-1, -1, 1, 1));
    });
    m_doc->SelectionChanged.Connect([this] {
        if (OnSelectedChanged)
            OnSelectedChanged();
    });
    // Edits may change the page size, so the scroll ranges are recomputed; no left-top change is
    // announced.
    m_doc->Modified.Connect([this] {
        Layout(false, false);
        if (OnModified)
            OnModified();
    });
    // Items about to be deleted or replaced: the editor writing into one of them goes first.
    m_doc->ItemsGoing.Connect([this] { CloseEditor(false); });
    m_mouse->Created.Connect([this](TZqItem* it) {
        if (OnCreated)
            OnCreated(it);
    });
    // The default input-order editor is the modal dialog; a host may replace this function.
    InputOrderDialog = [this](std::vector<TInputOrder>& lines) { return TfrmInputOrder::Run(this, lines); };
    // Paste availability is re-announced whenever the clipboard changes.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (OnCanPaste)
            OnCanPaste(CanPaste());
    });
    // Sets the first scroll ranges and announces both axes.
    Layout(true, true);
}

TZqWnd::~TZqWnd()
{
    // The editor's focus-out must not reach a half-destroyed surface.
    if (m_editor)
        delete m_editor.data();
}

// ---- scrolling

void TZqWnd::Layout(bool horz, bool vert)
{
    // While the bars are being reset, scrollContentsBy sees m_inLayout and neither closes the
    // editor nor scrolls.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const TZqTemplate& t = Template();
    // When the page fits in the client area, the bar is disabled and the position becomes 0.
    // Otherwise the range is 0..page-client and the position is clamped into it: a page 800 wide
    // in a viewport 500 wide gives a range of 0..300, and a stored 350 becomes 300.
    auto apply = [](QScrollBar* sb, int page, int client, int& pos) {
        const QSignalBlocker block(sb);
        if (client >= page) {
            sb->setEnabled(false);
            sb->setRange(0, 0);
            pos = 0;
        } else {
            sb->setEnabled(true);
            sb->setRange(0, std::max(0, page - client));
            sb->setPageStep(std::max(1, client));
            pos = std::clamp(pos, 0, page - client);
        }
        // Signals are blocked, so the bar takes the stored position without calling
        // scrollContentsBy.
        sb->setValue(pos);
    };
    apply(horizontalScrollBar(), t.TempWidth, viewport()->width(), m_scrollX);
    apply(verticalScrollBar(), t.TempHeight, viewport()->height(), m_scrollY);
    m_inLayout = false;
    viewport()->update();
    // The callback gets Y before X, then the page size and which axes the caller asked to
    // announce.
    if ((horz || vert) && OnLeftTopChanged)
        OnLeftTopChanged(m_scrollY, m_scrollX, t.TempWidth, t.TempHeight, horz, vert);
}

void TZqWnd::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The editor's geometry is fixed when it opens, so a resize, which may move the scroll
    // position, closes it first.
    Guarded([this] {
        CloseEditor();
        Layout(true, true);
    });
}

void TZqWnd::scrollContentsBy(int, int)
{
    if (m_inLayout)
        return;
    Guarded([this] {
        CloseEditor();
        const int oldX = m_scrollX, oldY = m_scrollY;
        // Dragging the thumb scrolls in steps of 10 pixels, as the arrows and the wheel do.
        auto pos = [](const QScrollBar* sb) {
            // A dragged thumb is rounded down to a multiple of 10: a value of 137 gives 130.
            return sb->isSliderDown() ? sb->value() - sb->value() % 10 : sb->value();
        };
        m_scrollX = pos(horizontalScrollBar());
        m_scrollY = pos(verticalScrollBar());
        // Moves the pixels already drawn by the change, so only the exposed strip is repainted;
        // going from 130 to 140 scrolls by -10.
        viewport()->scroll(oldX - m_scrollX, oldY - m_scrollY);
        // The flags tell the host which axes actually moved.
        if (OnLeftTopChanged)
            OnLeftTopChanged(m_scrollY, m_scrollX, Template().TempWidth, Template().TempHeight, oldX != m_scrollX,
                             oldY != m_scrollY);
    });
}

void TZqWnd::wheelEvent(QWheelEvent* e)
{
    // One wheel notch is 120 units and scrolls 10 pixels. Deltas under 120 give 0 notches and are
    // dropped, and the event is accepted so it does not reach the parent.
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * 10);
    e->accept();
}

// ---- painting

void TZqWnd::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect dev = e->rect();
    const TZqTemplate& t = Template();
    // The area outside the page shows the button colour.
    p.fillRect(dev, palette().color(QPalette::Button));
    try {
        zq::QtCanvas dc(p);
        zq::Mapping m;
        // The canvas origin is the scroll position, so items draw in logical coordinates.
        m.windowOrg = {m_scrollX, m_scrollY};
        dc.setMapping(m);
        const QRect paint(ToLogical(dev.topLeft()), dev.size());
        const QRect page(0, 0, t.TempWidth, t.TempHeight);
        if (!t.BkPic().isNull())
            dc.drawImage(page, t.BkPic());
        else
            dc.fillSolid(page, t.BkColor);
        for (int i = 0; i < t.ItemCount(); ++i) {
            TZqItem* it = t.Item(i);
            // An item is drawn when its bounds, normalised for negative sizes and widened by 5 on
            // each side, meet the dirty rect.
            if (it->GetBounds().normalized().adjusted(-5, -5, 5, 5).intersects(paint))
                it->Draw(dc, dmDesign, paint, 0, 0);
        }
    } catch (...) {
        // A paint must never fail the window; the next one tries again.
    }
    // Drawn with the plain painter in device coordinates, after and over the page.
    PaintOverlay(p);
}

void TZqWnd::PaintOverlay(QPainter& p)
{
    const TZqDesignMouse& m = *m_mouse;
    // Only a drag has an overlay. save/restore keep its pens from leaking into later painting.
    if (!m.Dragging())
        return;
    p.save();
    auto dev = [this](QPoint l) { return ToDevice(l); };
    if (m.DragMode == dgCreate || m.DragMode == dgBand) {
        p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Creating a line shows the line itself; every other create or band drag shows the dotted
        // band rectangle.
        if (m.DragMode == dgCreate && m.CreateKind == itLine)
            p.drawLine(dev(m.DragStart), dev(m.DragEnd));
        else
            p.drawRect(QRect(dev(m.Band().topLeft()), m.Band().size()));
    }
    // Red position markers at the window's left and top edges: 10-pixel arrows with 3-pixel heads.
    auto markers = [&](QPoint l) {
        const QPoint d = dev(l);
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(0, d.y(), 10, d.y());
        p.drawLine(10, d.y(), 7, d.y() - 3);
        p.drawLine(10, d.y(), 7, d.y() + 3);
        p.drawLine(d.x(), 0, d.x(), 10);
        p.drawLine(d.x(), 10, d.x() - 3, 7);
        p.drawLine(d.x(), 10, d.x() + 3, 7);
    };
    const TZqItem* it = m.CurrentItem;
    // A move marks the item's top-left, and a resize marks both its top-left and its bottom-right.
    if (it && m.DragMode == dgMove)
        markers({it->XPos, it->YPos});
    if (it && m.DragMode == dgResize) {
        markers({it->XPos, it->YPos});
        markers({it->XPos + it->Width, it->YPos + it->Height});
    }
    if (it && m.DragMode == dgInner) {
        p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        const QRect b = it->GetBounds();
        // In a date item, the inner drag shows a red tick at MarkerX on the top edge. Grid column
        // and row drags show a dotted line across the item.
        if (it->Kind() == itDate) {
            p.setPen(QPen(Qt::red, 1));
            p.drawLine(dev({m.MarkerX, 0}).x(), 0, dev({m.MarkerX, 0}).x(), 10);
        } else if (m.GridDrag == gdColumn) {
            p.drawLine(dev({m.GridX, b.top()}), dev({m.GridX, b.top() + b.height()}));
        } else if (m.GridDrag == gdRow) {
            p.drawLine(dev({b.left(), m.GridY}), dev({b.left() + b.width(), m.GridY}));
        } else {
            p.setPen(QPen(Qt::blue, 1));
            // Normalised, so dragging up or left still gives a positive rectangle.
            const QRect r = QRect(QPoint(m.GridLeft, m.GridTop), QPoint(m.GridX, m.GridY)).normalized();
            p.drawRect(QRect(dev(r.topLeft()), r.size()));
        }
    }
    p.restore();
}

// ---- mouse and keys

void TZqWnd::UpdateCursor() { viewport()->setCursor(cursorShape(m_mouse->Cursor)); }

void TZqWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Focus is taken first; the editor's focus-out then sees the surface as its target and leaves
    // closing to the CloseEditor below.
    setFocus(Qt::MouseFocusReason);
    Guarded([&] {
        CloseEditor();
        // The pending edit is written before the press can change the selection; Shift is passed
        // to Press.
        m_mouse->Press(ToLogical(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
        UpdateCursor();
        viewport()->update();
    });
}

void TZqWnd::mouseMoveEvent(QMouseEvent* e)
{
    Guarded([&] {
        m_mouse->MoveTo(ToLogical(e->position().toPoint()));
        // While dragging, the overlay is repainted; otherwise only the cursor follows the hit
        // code.
        if (m_mouse->Dragging())
            viewport()->update();
        else
            UpdateCursor();
    });
}

void TZqWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    Guarded([&] {
        m_mouse->Release(ToLogical(e->position().toPoint()), e->modifiers() & Qt::ControlModifier);
        viewport()->update();
    });
}

void TZqWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    Guarded([&] {
        // The double click's first press has started a drag, which is ended before the editor
        // opens.
        m_mouse->EndDrag();
        OpenEditorAt(ToLogical(e->position().toPoint()));
    });
}

void TZqWnd::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    Guarded([this] {
        // A drag ends as if the button were released, inner drags of dates and grids included.
        if (m_mouse->Dragging()) {
            m_mouse->EndDrag();
            viewport()->update();
        }
        // The editor stays open only when focus moved into it.
        if (m_editor && !m_editor->isAncestorOf(QApplication::focusWidget()))
            CloseEditor();
    });
}

void TZqWnd::contextMenuEvent(QContextMenuEvent* e)
{
    if (Editing())
        e->accept(); // no context menu while the editor is open
    else
        QAbstractScrollArea::contextMenuEvent(e);
}

void TZqWnd::keyPressEvent(QKeyEvent* e)
{
    // During a drag, keys are swallowed: the event stays accepted.
    if (m_mouse->Dragging())
        return;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    bool handled = true;
    Guarded([&] {
        // Arrow keys are tried first and work even when CanEdit is false. Copy needs a selection,
        // while Cut and Paste check for themselves. An error inside leaves `handled` true, so the
        // key is swallowed.
        if (m_doc->ArrowKey(e->key(), ctrl, shift))
            return;
        if (!CanEdit())
            handled = false;
        else if (e->key() == Qt::Key_Delete && SelectedCount() > 0)
            DeleteSelection();
        else if (ctrl && e->key() == Qt::Key_C && SelectedCount() > 0)
            CopySelection();
        else if (ctrl && e->key() == Qt::Key_V)
            Paste();
        else if (ctrl && e->key() == Qt::Key_X)
            CutSelection();
        else
            handled = false;
    });
    // The rest (Escape among them) goes on to the window around the surface.
    if (!handled)
        e->ignore();
}

// ---- commands

void TZqWnd::DeleteSelection()
{
    // The open editor is closed with writing before deletion.
    m_mouse->EndDrag();
    CloseEditor();
    m_doc->DeleteSelection();
}

QString TZqWnd::NewItemName(int kind) const { return ::NewItemName(m_doc->Template(), kind); }

bool TZqWnd::CheckChequeTemplate(QString& message) const { return ::CheckChequeTemplate(m_doc->Template(), message); }

void TZqWnd::AddItem(std::unique_ptr<TZqItem> item)
{
    // Ownership of the item passes to the template, and the addition runs as one named Edit of the
    // document.
    m_doc->Edit(QStringLiteral("新建"), [&] { m_doc->RepaintItem(Template().AddItem(std::move(item))); });
}

void TZqWnd::SetPageSettings(int width, int height, const QImage* picture, quint32 color)
{
    // The page size changes, so the editor closes first and both axes are re-announced.
    CloseEditor();
    m_doc->SetPageSettings(width, height, picture, color);
    Layout(true, true);
}

void TZqWnd::GetPageSettings(int& width, int& height, QImage& bitmap, bool& hasPicture, quint32& color) const
{
    const TZqTemplate& t = m_doc->Template();
    width = t.TempWidth;
    height = t.TempHeight;
    color = t.BkColor;
    hasPicture = t.HasBkPic();
    // Without a picture, the bitmap is an empty image.
    bitmap = hasPicture ? t.BkPic() : QImage();
}

void TZqWnd::LoadFromFile(const QString& name)
{
    // The template is replaced, so the pending edit is discarded. If loading throws, the scroll
    // position stays and the error reaches the caller.
    CloseEditor(false);
    m_mouse->EndDrag();
    m_doc->LoadFromFile(name);
    m_scrollX = m_scrollY = 0;
    Layout(true, true);
}

void TZqWnd::LoadFromStream(QByteArrayView data)
{
    CloseEditor(false);
    m_mouse->EndDrag();
    m_doc->LoadFromStream(data);
    m_scrollX = m_scrollY = 0;
    Layout(true, true);
}

void TZqWnd::CopySelection()
{
    const QByteArray block = m_doc->CopySelection();
    // The clipboard takes ownership of the mime data.
    auto* mime = new QMimeData;
    mime->setData(ClipFormat(), block);
    QApplication::clipboard()->setMimeData(mime);
}

void TZqWnd::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

bool TZqWnd::CanPaste() const
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(ClipFormat());
}

void TZqWnd::Paste()
{
    // Nothing happens without data in this control's format. A drag and the editor are ended
    // before the block is handed to the document.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(ClipFormat()))
        return;
    m_mouse->EndDrag();
    CloseEditor();
    m_doc->Paste(mime->data(ClipFormat()));
}

void TZqWnd::EditInputOrder()
{
    std::vector<TInputOrder> lines = InputOrderLines(Template());
    // A missing or cancelled dialog leaves the template unchanged; otherwise the edited lines are
    // applied as one Edit.
    if (!InputOrderDialog || !InputOrderDialog(lines))
        return;
    m_doc->Edit(QStringLiteral("输入顺序"), [&] { ApplyInputOrder(lines); });
}

QString TZqWnd::FormulaTarget() const
{
    // Returns empty unless exactly one item is selected and it is not a line, label or picture.
    if (SelectedCount() != 1)
        return {};
    const TZqItem* it = SelectedItem(0);
    if (it->Kind() == itLine || it->Kind() == itLabel || it->Kind() == itPicture)
        return {};
    if (it->Kind() == itGrid) {
        const QRect s = static_cast<const TZQGridEx&>(*it).SelectionRect();
        // A grid with a cell selection gives "[name,column row]" with the row counted from 1: grid
        // G1 with top row 2 gives "[G1," + ColName(left) + "3]". Without a selection (left < 0),
        // the grid gives just its name.
        if (s.left() >= 0)
            return QStringLiteral("[%1,%2%3]").arg(it->Name(), ColName(s.left())).arg(s.top() + 1);
    }
    return it->Name();
}

void TZqWnd::EditFormulas()
{
    if (OnEditFormulas)
        OnEditFormulas(FormulaTarget());
}

// Draws only the items, without background, over the whole page; note the offsets go to Draw as
// dy, then dx.
void TZqWnd::PaintTo(zq::Canvas& dc, int dx, int dy) const
{
    const TZqTemplate& t = m_doc->Template();
    const QRect all(0, 0, t.TempWidth, t.TempHeight);
    for (int i = 0; i < t.ItemCount(); ++i)
        t.Item(i)->Draw(dc, dmExport, all, dy, dx);
}

namespace {
// Collects non-empty names once each, in order of first appearance: every grid cell, and each
// input, barcode or picture item.
void listSubTables(const TZqTemplate& t, QStringList& list, bool fields)
{
    auto add = [&](const QString& s) {
        if (!s.isEmpty() && !list.contains(s))
            list.append(s);
    };
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* it = t.Item(i);
        if (it->Kind() == itGrid) {
            const auto& g = static_cast<const TZQGridEx&>(*it);
            for (const auto& row : g.Rows)
                for (const auto& c : row->Cells)
                    add(fields ? c->SubTblFldName : c->SubTblName);
        } else if (it->IsInput() || it->Kind() == itBarcod || it->Kind() == itPicture) {
            add(fields ? it->SubTblFldName : it->SubTblName);
        }
    }
}
} // namespace

void TZqWnd::ListSubTableNames(QStringList& list) const { listSubTables(m_doc->Template(), list, false); }
void TZqWnd::ListSubTableFields(QStringList& list) const { listSubTables(m_doc->Template(), list, true); }

// ---- in-place editing

QPlainTextEdit* TZqWnd::EditorBox() const { return m_box; }

void TZqWnd::OpenEditorAt(QPoint p)
{
    // Only one selected item can be edited; a label needs the point on its shape and a grid needs
    // a cell under it.
    if (!CanEdit() || SelectedCount() != 1)
        return;
    TZqItem* it = SelectedItem(0);
    QRect area;
    QString text;
    int col = -1, row = -1;
    if (it->Kind() == itLabel && it->PtInShape(p)) {
        area = it->GetBounds();
        text = static_cast<TZqLabel&>(*it).Caption;
    } else if (it->Kind() == itGrid) {
        auto& g = static_cast<TZQGridEx&>(*it);
        const TZqGridCell* cell = g.CellAt(p);
        if (!cell)
            return;
        // The cell rect is shrunk by one pixel at right and bottom.
        area = g.CellRect(cell).adjusted(0, 0, -1, -1);
        text = cell->Text;
        col = cell->Col;
        row = cell->RowIndex();
    } else {
        return;
    }
    // Any previous editor is closed with writing before its item and cell are overwritten.
    CloseEditor();
    m_editItem = it;
    m_editCol = col;
    m_editRow = row;
    m_editor = new QFrame(viewport());
    m_editor->setAutoFillBackground(true);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_editor->setPalette(pal);
    auto* lay = new QVBoxLayout(m_editor);
    lay->setContentsMargins(0, 0, 0, 0);
    m_box = new TZqWndEditBox(this, m_editor);
    lay->addWidget(m_box);
    m_box->setPlainText(text);
    m_editor->setGeometry(QRect(ToDevice(area.topLeft()), area.size()));
    m_editor->show();
    m_box->setFocus();
    // All text is selected, so typing replaces it.
    m_box->selectAll();
}

void TZqWnd::CloseEditor(bool write)
{
    // m_closing and the clearing of state before hide() keep the focus change caused by hiding
    // from re-entering. deleteLater is used because this may be called from the box's own key
    // handler.
    if (!m_editor || m_closing)
        return;
    m_closing = true;
    const QString text = m_box ? m_box->toPlainText() : QString();
    TZqItem* item = m_editItem;
    const int col = m_editCol, row = m_editRow;
    m_editItem = nullptr;
    QFrame* editor = m_editor;
    m_editor = nullptr;
    m_box = nullptr;
    editor->hide();
    editor->deleteLater();
    m_closing = false;
    if (!write || !item)
        return;
    // A label takes the text as its caption; otherwise the text goes to the cell at the saved
    // column and row.
    if (item->Kind() == itLabel)
        m_doc->SetLabelText(item, text);
    else
        m_doc->SetCellText(item, col, row, text);
}

void TZqWnd::EditorFocusLost()
{
    Guarded([this] {
        QWidget* to = QApplication::focusWidget();
        // Focus going to the surface itself is a click on it, which closes the editor there.
        if (m_editor && to != this && !(to && m_editor->isAncestorOf(to)))
            CloseEditor();
    });
}

/*
 * An in-place input control for a bill template. It paints the page at a zoom inside a scroll area
 * and opens a small editor over the clicked item or grid cell. What is typed is committed back
 * through the input session, and a row panel with a menu serves some grid rows. TZqBPInput owns
 * the template and the session. The editor is a panel holding either a text box with an optional
 * pick button or a check flag. These child widgets send Enter, Tab, Esc, F2 and focus loss back to
 * the control. CloseEditor is where a value is committed. Clicks, moving on, opening an item or
 * cell and row commands all call it first and stop when it refuses. Most event handlers and host
 * callbacks run inside Guarded, so exceptions become message boxes.
 */
#include "ZqBPInput.h"

#include "base/Error.h"
#include "base/Rounding.h"
#include "model/ZqCurrency.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "platform/Fonts.h"
#include "platform/QtCanvas.h"
#include "view/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <cstdlib>

using namespace zqv;

namespace zqv {

// The edit box of the in-place editor: Enter (without Shift), Tab and Esc go
// to the control, F2 is the pick button, Shift+Enter breaks the line.
class TZqEditBox : public QPlainTextEdit {
public:
    // The box has no frame or scroll bars of its own; the surrounding panel draws the frame, and
    // PlaceEditor sizes the box to the item.
    TZqEditBox(TZqBPInput* owner, QWidget* parent) : QPlainTextEdit(parent), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setContextMenuPolicy(Qt::NoContextMenu);
        document()->setDocumentMargin(1);
    }

protected:
    // Tab is the control's, even in a read-only box.
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // Shift+Enter is consumed even in a read-only box, so it never reaches NavigationKey as a
        // plain Enter.
        if (enter && (e->modifiers() & Qt::ShiftModifier)) {
            if (!isReadOnly())
                insertPlainText(QStringLiteral("\n"));
            return;
        }
        // F2 reaches PickClicked even when no pick button is shown; PickClicked itself only checks
        // for a box and an open edit.
        if (e->key() == Qt::Key_F2) {
            m_owner->PickClicked();
            return;
        }
        // Enter, Tab, Backtab and Esc belong to the control; every other key edits the text.
        if (m_owner->NavigationKey(e))
            return;
        QPlainTextEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        // The control decides whether this focus loss closes the editor.
        m_owner->EditorLostFocus();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QPlainTextEdit::mouseMoveEvent(e);
        m_owner->Guarded([&] {
            // Hints and the row panel follow the mouse over the editor too.
            const QPoint p = m_owner->viewport()->mapFromGlobal(e->globalPosition().toPoint());
            // The event's own position is relative to the box. It is rebuilt from the global
            // position in viewport coordinates so the control's handler converts it to page
            // coordinates correctly.
            QMouseEvent moved(QEvent::MouseMove, p, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
            m_owner->mouseMoveEvent(&moved);
        });
    }

private:
    TZqBPInput* m_owner;
};

// The editor of a check item: a flag toggled by a click or any character key.
class TZqCheckFlag : public QWidget {
public:
    TZqCheckFlag(TZqBPInput* owner, QWidget* parent, bool flag, int signStyle)
        : QWidget(parent), m_owner(owner), m_flag(flag), m_sign(signStyle)
    {
        // StrongFocus lets OpenTarget give the flag the focus and lets it receive keys.
        setFocusPolicy(Qt::StrongFocus);
    }
    bool Flag() const { return m_flag; }

protected:
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!m_flag)
            return;
        // The sign is drawn in a centred square on the shorter side: a 40 x 16 flag draws it in 16
        // x 16 at (12, 0).
        const int side = std::min(width(), height());
        const QRect sq((width() - side) / 2, (height() - side) / 2, side, side);
        zq::QtCanvas c(p);
        DrawCheckSign(c, sq, m_sign);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            Toggle();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_owner->NavigationKey(e))
            return;
        // Any printable character, the space included, toggles; keys without text, such as arrows,
        // go to the base handler.
        if (!e->text().isEmpty() && e->text().at(0).isPrint())
            Toggle();
        else
            QWidget::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        m_owner->EditorLostFocus();
    }

private:
    void Toggle()
    {
        // Guarded because the group update runs template code that may throw.
        m_owner->Guarded([&] {
            m_flag = !m_flag;
            update();
            // Radio behaviour at once: the others of the group uncheck now.
            const TZqInputSession::Target& t = m_owner->m_session.EditTarget();
            // Only a target whose item is a check item updates its group; other targets just flip
            // the flag.
            if (t.item && t.item->Kind() == itCheck)
                SetCheckInGroup(*m_owner->m_tpl, static_cast<TZqCheck&>(*t.item), m_flag);
        });
    }
    TZqBPInput* m_owner;
    bool m_flag;
    int m_sign;
};

// The row panel of grids: 25 x 19, white (red while it has the focus), the
// row glyph at (8, 6) and a navy frame; a click pops up the row menu.
class TZqRowPanel : public QWidget {
public:
    TZqRowPanel(TZqBPInput* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        // The fixed 25 pixel width matches the 25 pixel offset PlaceRowPanel uses to put the panel
        // left of the grid.
        setFixedSize(25, 19);
        // ClickFocus lets a click focus the panel, which turns it red through the focus handlers
        // below.
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), hasFocus() ? QColor(Qt::red) : QColor(Qt::white));
        // The glyph: a small table of three rows with a plus.
        p.setPen(QColor(0x33, 0x33, 0x33));
        for (int i = 0; i < 3; ++i)
            p.drawLine(8, 6 + i * 3, 14, 6 + i * 3);
        p.drawLine(17, 7, 17, 11);
        p.drawLine(15, 9, 19, 9);
        p.setPen(QColor(0x00, 0x00, 0x80));
        p.drawRect(QRect(QPoint(1, 2), QPoint(width() - 2, height() - 4)));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The menu acts on the grid and row that PlaceRowPanel last stored.
        if (e->button() == Qt::LeftButton)
            m_owner->RowPanelClicked();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    TZqBPInput* m_owner;
};

} // namespace zqv

namespace {

// The panel of the editor: white with a dotted focus rectangle.
class TZqEditorPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        // The rectangle is shrunk by one so its right and bottom edges fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QString errorText(const std::exception& e)
{
    // zq::Error carries its own message; any other exception's what() is decoded in the local
    // 8-bit encoding.
    if (const auto* z = dynamic_cast<const zq::Error*>(&e))
        return z->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

template <class F>
void TZqBPInput::Guarded(F&& f)
{
    // Every exception is shown as an error box and swallowed, so the event handler that called
    // Guarded returns normally.
    try {
        f();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("出现错误！"), errorText(e));
    } catch (...) {
        ShowError(QStringLiteral("出现错误！"), QStringLiteral("未知错误"));
    }
}

TZqBPInput::TZqBPInput(QWidget* parent) : QAbstractScrollArea(parent), m_tpl(std::make_unique<TZqTemplate>())
{
    // The template keeps a back pointer to this control. It is cleared in the destructor and
    // before a template is replaced.
    m_tpl->Owner = this;
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFrameShape(QFrame::NoFrame);
    // Tracking gives mouse moves without a button pressed, which drive the hints and the row
    // panel.
    viewport()->setMouseTracking(true);
    // The viewport is not cleared before painting; paintEvent fills the whole exposed rectangle
    // itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Both bars stay off until Layout compares the window with the page.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
    // A child of the viewport, so PlaceRowPanel positions it in viewport coordinates.
    m_rowPanel = new TZqRowPanel(this, viewport());
    m_rowPanel->hide();
    m_rowMenu = new QMenu(this);
    // Each of the five menu actions captures its own command and runs it inside Guarded.
    for (TZqRowCommand cmd : {TZqRowCommand::InsertBefore, TZqRowCommand::InsertAfter, TZqRowCommand::InsertThreeBefore,
                              TZqRowCommand::InsertThreeAfter, TZqRowCommand::Delete})
        connect(m_rowMenu->addAction(RowCommandText(cmd)), &QAction::triggered, this,
                [this, cmd] { Guarded([&] { RunRowCommand(cmd); }); });
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        connect(cb, &QClipboard::dataChanged, this, [this] {
            Guarded([this] {
                // The host is told whether the clipboard now holds text, the only content treated
                // as pasteable.
                if (OnCanPaste) {
                    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
                    OnCanPaste(this, md && md->hasText());
                }
            });
        });
    }
}

TZqBPInput::~TZqBPInput()
{
    // Neither the editor nor the items may call back into a control that is going away.
    m_closing = true;
    m_session.Drop();
    // Deleted at once rather than with deleteLater, since the control will not outlive the queued
    // deletion.
    delete m_editor.data();
    m_tpl->Owner = nullptr;
}

void TZqBPInput::ShowError(const QString& lead, const QString& reason)
{
    // The previous flag is restored afterwards so nested messages work. While it is set, the
    // editor losing focus to the message box does not close it.
    const bool was = m_inMessage;
    m_inMessage = true;
    ShowMessage(this, TZqMsgKind::Error, LeadAndReason(lead, reason));
    m_inMessage = was;
}

QString TZqBPInput::DefaultTipText() { return QStringLiteral("https://zqbp.example.org"); }

CanInputFn TZqBPInput::CanInputFn()
{
    // A place set by a formula is never typed into; otherwise the answer starts as true and the
    // host may veto it through OnItemCanInput.
    return [this](TZqItem* item, int col, int row) {
        if (m_tpl && zqv::SetByFormula(*m_tpl, *item, col, row))
            return false;
        bool can = true;
        if (OnItemCanInput)
            OnItemCanInput(can, this, item, col, row);
        return can;
    };
}

// ---- loading and values ----

bool TZqBPInput::LoadFromFile(const QString& name)
{
    try {
        QFile f(name);
        // A file that cannot be opened is thrown as a zq::Error with the file's error text. It is
        // reported the same way as a bad template, and the bill shown stays.
        if (!f.open(QIODevice::ReadOnly))
            throw zq::Error(f.errorString());
        LoadFromStream(f.readAll());
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("打开文件失败："), errorText(e));
        return false;
    }
}

void TZqBPInput::LoadFromStream(QByteArrayView data)
{
    auto fresh = std::make_unique<TZqTemplate>();
    // Parsing into a separate template first means a failure leaves the current template, editor
    // and session untouched.
    fresh->LoadFromStream(data); // throws: the bill shown stays as it is
    CloseEditor();
    // An editor whose value was refused goes with the bill it belonged to.
    m_session.Drop();
    DestroyEditor();
    // The old template loses its back pointer before the unique_ptr destroys it.
    m_tpl->Owner = nullptr;
    m_tpl = std::move(fresh);
    m_tpl->Owner = this;
    // From here on paintEvent draws the page and the mouse handlers act.
    m_empty = false;
    // The session's input check is renewed for the new template before the session is reset and
    // its tab list rebuilt.
    m_session.CanInput = CanInputFn();
    m_session.Reset(m_tpl.get());
    m_session.BuildTabList();
    // The new bill starts scrolled to its top-left corner.
    m_geo.X.scroll = m_geo.Y.scroll = 0;
    HideRowPanel();
    // The stored grid belonged to the old template.
    m_panelGrid = nullptr;
    m_panelRow = -1;
    Layout();
    // The bill is shown from here on; a formula that fails is reported, not a failed load.
    Guarded([this] {
        for (int i = 0; i < m_tpl->ItemCount(); ++i)
            if (m_tpl->Item(i)->Kind() == itGrid)
                static_cast<TZQGridEx*>(m_tpl->Item(i))->ResetBodyRows();
        m_tpl->EvaluateAll();
    });
    viewport()->update();
}

QByteArray TZqBPInput::SaveToStream() const { return m_tpl->SaveToStream(); }

void TZqBPInput::SetItemValues(const QList<TZqItemValue>& list)
{
    // A refused value in the editor does not stop the new values from being set and recomputed.
    CloseEditor();
    m_tpl->SetItemValues(list);
    m_tpl->EvaluateAll();
    viewport()->update();
}

void TZqBPInput::SetNameValues(const QStringList& lines)
{
    CloseEditor();
    m_tpl->SetNameValues(lines);
    m_tpl->EvaluateAll();
    viewport()->update();
}

void TZqBPInput::ResetValues()
{
    CloseEditor();
    // Unlike the setters above, no formulas are re-evaluated here.
    m_tpl->ResetValues();
    viewport()->update();
}

void TZqBPInput::SetZoom(double zoom)
{
    // The editor's rectangle and font both depend on the zoom, so it is closed before the zoom
    // changes.
    CloseEditor();
    m_geo.Zoom = zoom;
    Layout();
}

// ---- host interface ----

void TZqBPInput::InvalidateItemRect(const QRect& logical, bool)
{
    // An empty rectangle repaints the whole viewport; otherwise the device rectangle is grown by a
    // pixel on each side to cover rounding at its edges.
    if (logical.isEmpty())
        viewport()->update();
    else
        viewport()->update(m_geo.ToDevice(logical).adjusted(-1, -1, 1, 1));
}

void TZqBPInput::ItemValueChanged(TZqItem* item, int col, int row)
{
    if (OnItemValueChanged)
        OnItemValueChanged(item, col, row);
}

void TZqBPInput::Relayout() { Layout(); }

// ---- layout and scrolling ----

void TZqBPInput::Layout()
{
    // Changing bar policies and ranges can cause resize and scroll events that come back into
    // Layout and scrollContentsBy; both return early while m_inLayout is set.
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_geo.PageW = m_tpl->TempWidth;
    m_geo.PageH = m_tpl->TempHeight;
    const QSize page = m_geo.DevicePage();
    // A bar is shown only when the window is smaller than the page and a margin.
    const bool hBar = !m_empty && TZqPageGeometry::NeedsBar(width(), page.width());
    const bool vBar = !m_empty && TZqPageGeometry::NeedsBar(height(), page.height());
    setHorizontalScrollBarPolicy(hBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The axes are computed after the policies are set, so the viewport size already accounts for
    // the bars.
    m_geo.Layout(viewport()->size());
    auto apply = [](QScrollBar* sb, const TZqAxis& a) {
        // Blocking the bar's signals keeps the range and value changes from scrolling the contents
        // a second time.
        const QSignalBlocker block(sb);
        sb->setEnabled(a.enabled);
        sb->setRange(0, a.max);
        sb->setPageStep(std::max(1, a.page));
        sb->setValue(a.scroll);
    };
    apply(horizontalScrollBar(), m_geo.X);
    apply(verticalScrollBar(), m_geo.Y);
    // An open editor follows its item to the new scale and scroll position.
    PlaceEditor();
    viewport()->update();
    m_inLayout = false;
}

void TZqBPInput::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    Guarded([this] { Layout(); });
}

// The deltas are ignored. The bar values are passed through m_geo.ScrollTo, and the viewport is
// scrolled by the difference between the old and new offsets.
void TZqBPInput::scrollContentsBy(int, int)
{
    if (m_inLayout)
        return;
    Guarded([this] {
        CloseEditor();
        HideRowPanel();
        const int oldX = m_geo.X.scroll, oldY = m_geo.Y.scroll;
        m_geo.ScrollTo(m_geo.X, horizontalScrollBar()->value());
        m_geo.ScrollTo(m_geo.Y, verticalScrollBar()->value());
        viewport()->scroll(oldX - m_geo.X.scroll, oldY - m_geo.Y.scroll);
    });
}

void TZqBPInput::wheelEvent(QWheelEvent* e)
{
    // Each 120 units of wheel angle is one notch of 10 pixels: a delta of 240 scrolls up 20. A
    // delta under 120, as from a fine-grained wheel, rounds to 0 and does nothing.
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0 && m_geo.Y.enabled)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * 10);
    // Accepted even when nothing scrolled, so the wheel event does not pass to a parent.
    e->accept();
}

// ---- painting ----

void TZqBPInput::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect dev = e->rect();
    // The control's colour covers the whole exposed rectangle first, as the viewport is opaque.
    p.fillRect(dev, zq::toQColor(Color));
    if (m_empty) {
        // With no bill loaded only a grey tip is drawn, at the bottom right with 18 and 12 pixel
        // margins; the host may replace its text through OnGetTipInfo.
        QString tip = DefaultTipText();
        Guarded([&] {
            if (OnGetTipInfo)
                OnGetTipInfo(tip);
        });
        zq::LogFont lf;
        lf.faceName = QStringLiteral("宋体");
        lf.height = 12;
        p.setFont(zq::toQFont(lf));
        p.setPen(zq::toQColor(128));
        const QRect area = viewport()->rect().adjusted(0, 0, -18, -12);
        p.drawText(area, Qt::AlignRight | Qt::AlignBottom, tip);
        return;
    }
    try {
        PaintPage(p, dev);
    } catch (...) {
        // A paint must never fail the window; the next one tries again.
    }
}

void TZqBPInput::PaintPage(QPainter& p, const QRect& dev)
{
    zq::QtCanvas dc(p);
    dc.setMapping(m_geo.Mapping());
    const QPoint a = m_geo.ToLogical(dev.topLeft());
    const QPoint b = m_geo.ToLogical(dev.bottomRight());
    // The far corner gets one unit extra so the logical rectangle covers every pixel the device
    // rectangle touches.
    const QRect paint(a, QPoint(b.x() + 1, b.y() + 1)); // logical, covering every touched pixel
    const TZqTemplate& t = *m_tpl;
    const QRect page(0, 0, t.TempWidth, t.TempHeight);
    if (!t.BkPic().isNull()) {
        dc.drawImage(page, t.BkPic());
    } else {
        dc.fillSolid(page, t.BkColor);
    }
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        // Bounds are grown by 5 logical units so marks drawn a little outside an item, such as the
        // dashed warning, are redrawn too.
        if (!it->GetBounds().normalized().adjusted(-5, -5, 5, 5).intersects(paint))
            continue;
        // Each item's pen and brush changes are undone before the next item draws.
        zq::CanvasSaver keep(dc);
        it->Draw(dc, dmInput, paint, 0, 0);
        // What would print as empty boxes is marked where it is typed; the
        // tooltip says which character (the print run refuses it).
        if (!GlyphProblem(*it).isEmpty()) {
            zq::Pen warn;
            warn.color = zq::kRed;
            warn.width = 2;
            warn.style = zq::Pen::Style::Dash;
            dc.setPen(warn);
            const QRect r = it->GetBounds().normalized();
            // The first point is repeated to close the rectangle.
            dc.drawPolyline(
                {r.topLeft(), {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}, r.topLeft()});
        }
    }
    if (t.BkPic().isNull()) {
        zq::Pen pen;
        pen.color = zq::kBlack;
        dc.setPen(pen);
        const int W = t.TempWidth, H = t.TempHeight;
        // The page frame is drawn only on a plain background; its left and top edges sit at -1,
        // just outside the page.
        dc.drawPolyline({{W, 0}, {W, H}, {-1, H}, {-1, -1}, {W + 1, -1}});
    }
}

// ---- mouse ----

bool TZqBPInput::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // The first item in template order under the mouse with a hint has its say.
        auto* he = static_cast<QHelpEvent*>(e);
        if (!m_empty) {
            const QPoint lp = m_geo.ToLogical(he->pos());
            for (int i = 0; i < m_tpl->ItemCount(); ++i) {
                TZqItem* it = m_tpl->Item(i);
                if (!it->PtInShape(lp))
                    continue;
                const QString glyphs = GlyphProblem(*it);
                // A character problem is shown in place of the item's hint.
                if (!glyphs.isEmpty() || !it->Hint.isEmpty()) {
                    QToolTip::showText(he->globalPos(), glyphs.isEmpty() ? it->Hint : glyphs, viewport());
                    return true;
                }
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void TZqBPInput::mousePressEvent(QMouseEvent* e)
{
    // Only the left button opens editors; other buttons go to the base handler.
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // The control takes the focus first, so EditorLostFocus sees the focus on the control and
    // leaves the closing to the CloseEditor below.
    setFocus(Qt::MouseFocusReason);
    Guarded([&] {
        if (m_empty)
            return;
        // A refused value keeps the click from doing anything else.
        if (!CloseEditor())
            return;
        const QPoint devPos = e->position().toPoint();
        const TZqInputSession::Click c = m_session.ClickAt(m_geo.ToLogical(devPos));
        // A currency's limit flag goes to the host with the device position of the click.
        if (c.kind == TZqInputSession::Click::LimitFlag) {
            if (OnCurrencyLimitFlagClick)
                OnCurrencyLimitFlagClick(static_cast<TZqCurrency*>(c.target.item), devPos);
        } else if (c.kind == TZqInputSession::Click::OpenEditor) {
            OpenTarget(c.target);
        }
    });
}

void TZqBPInput::mouseMoveEvent(QMouseEvent* e)
{
    Guarded([&] {
        if (m_empty)
            return;
        const QPoint lp = m_geo.ToLogical(e->position().toPoint());
        // Unlike the tooltip event, only the places in the session's tab list give hints and the
        // row panel here.
        for (TZqItem* it : m_session.TabList())
            if (it->PtInShape(lp)) {
                viewport()->setToolTip(it->Hint);
                if (it->Kind() == itGrid) {
                    auto* g = static_cast<TZQGridEx*>(it);
                    const TZqGridCell* cell = g->CellAt(lp);
                    // Only rows whose kind is 1 get the panel; the pointer over any other cell or
                    // item hides it.
                    if (cell && g->RowKind(cell->RowIndex()) == 1) {
                        PlaceRowPanel(g, cell->RowIndex());
                        return;
                    }
                }
                HideRowPanel();
                return;
            }
        viewport()->setToolTip(QString());
        QToolTip::hideText();
        HideRowPanel();
    });
    // The base handler still gets the move afterwards.
    QAbstractScrollArea::mouseMoveEvent(e);
}

// ---- keys ----

bool TZqBPInput::focusNextPrevChild(bool) { return false; } // Tab belongs to the control

bool TZqBPInput::NavigationKey(QKeyEvent* e)
{
    // Esc closes the editor and puts the focus on the control. A refused PickOnly value keeps the
    // editor open, and the focus still ends on the control.
    switch (e->key()) {
    case Qt::Key_Escape:
        Guarded([this] {
            CloseEditor();
            setFocus(Qt::OtherFocusReason);
        });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    // Backtab moves forward too; every one of these keys calls MoveNext.
    case Qt::Key_Backtab: Guarded([this] { MoveNext(); }); return true;
    default: return false;
    }
}

void TZqBPInput::keyPressEvent(QKeyEvent* e)
{
    if (!NavigationKey(e))
        QAbstractScrollArea::keyPressEvent(e);
}

void TZqBPInput::MoveNext()
{
    // Nothing happens with no bill loaded or no place that takes input.
    if (m_empty || m_session.TabList().empty())
        return;
    // When nothing is open the search starts from an empty target.
    TZqInputSession::Target from;
    if (m_session.Editing()) {
        from = m_session.EditTarget();
        if (!CloseEditor())
            return; // the value was refused: the editor stays where it is
    }
    const TZqInputSession::Target next = m_session.NextPlace(from);
    if (next)
        OpenTarget(next);
}

void TZqBPInput::focusOutEvent(QFocusEvent* e) { QAbstractScrollArea::focusOutEvent(e); }

void TZqBPInput::EditorLostFocus()
{
    // Focus loss is ignored during teardown, while a message box is up, while the host's pick
    // callback runs, or when no editor exists.
    if (m_closing || m_inMessage || m_inPick || !m_editor)
        return;
    QWidget* f = QApplication::focusWidget();
    if (f && (f == m_editor || m_editor->isAncestorOf(f)))
        return; // moved within the editor (the pick button)
    if (f == this)
        return; // the control's own click or key closes it, once
    Guarded([this] { CloseEditor(); });
}

// ---- the editor ----

QWidget* TZqBPInput::EditorWidget() const { return m_editor; }
QPlainTextEdit* TZqBPInput::EditorBox() const { return m_box; }
QToolButton* TZqBPInput::PickButton() const { return m_pick; }

void TZqBPInput::OpenEditor(TZqItem* item)
{
    // The current editor is closed even if the new item then turns out not to be allowed.
    if (!item || m_empty || !CloseEditor())
        return;
    if (!m_session.Allowed(item))
        return;
    OpenTarget(TZqInputSession::Target{item});
}

void TZqBPInput::OpenTarget(const TZqInputSession::Target& t)
{
    // The session is opened first so EditKind and OpenedText describe the new target.
    m_session.Open(t);
    auto* panel = new TZqEditorPanel(viewport());
    m_editor = panel;
    const TZqItem& item = *t.item;
    if (m_session.EditKind() == TZqEditorKind::Check) {
        if (t.Cell()) {
            // A check cell reads its flag from the cell text and uses sign style 0; a check item
            // uses its own state and style.
            m_flag = new TZqCheckFlag(this, panel, CellTruth(m_session.OpenedText()), 0);
        } else {
            const auto& check = static_cast<const TZqCheck&>(item);
            m_flag = new TZqCheckFlag(this, panel, check.Checked != 0, check.SignStyle);
        }
    } else {
        m_box = new TZqEditBox(this, panel);
        zq::LogFont lf;
        lf.faceName = QStringLiteral("宋体");
        QFont f = zq::toQFont(lf);
        // An item types in its own font at the page's scale, so the text does
        // not change size when the editor opens; cells take the size of edit-like items.
        const TZqFontFields own = t.Cell() ? TZqFontFields{} : const_cast<TZqItem&>(item).FontFields();
        // An item with a font of non-zero size types in that font, with a pixel size of its height
        // times the zoom: height -16 at zoom 1.5 gives 24 pixels, never less than 1.
        if (own && *own.size != 0) {
            const zq::LogFont itemFont = ItemFont(*own.name, *own.size, *own.bold, *own.italic);
            f = zq::toQFont(itemFont);
            f.setPixelSize(std::max(1, zq::roundToInt(std::abs(itemFont.height) * m_geo.Zoom)));
        } else {
            // A cell's point size is ten times the zoom, so zoom 1.2 gives 12 points.
            const int points = t.Cell() ? zq::roundToInt(m_geo.Zoom * 10) : EditorPointSize(item, m_geo.Zoom);
            f.setPointSize(std::max(1, points));
        }
        m_box->setFont(f);
        m_box->setToolTip(item.Hint);
        m_box->setPlainText(m_session.OpenedText());
        // A PickOnly value can come only from the pick button or the host.
        if (m_session.EditKind() == TZqEditorKind::PickOnly)
            m_box->setReadOnly(true);
        if (m_session.EditKind() != TZqEditorKind::Text) {
            m_pick = new QToolButton(panel);
            m_pick->setArrowType(Qt::DownArrow);
            // NoFocus keeps a click on the button from taking the focus off the box, which would
            // otherwise close the editor.
            m_pick->setFocusPolicy(Qt::NoFocus);
            connect(m_pick.data(), &QToolButton::clicked, this, [this] { PickClicked(); });
        } else {
            // For plain text the whole value is selected, so typing replaces it; other kinds put
            // the cursor at the end.
            m_box->selectAll();
        }
        if (m_session.EditKind() != TZqEditorKind::Text) {
            QTextCursor c = m_box->textCursor();
            c.movePosition(QTextCursor::End);
            m_box->setTextCursor(c);
        }
    }
    // The editor is placed before it is shown, and the focus goes in last.
    PlaceEditor();
    panel->show();
    if (m_box)
        m_box->setFocus(Qt::OtherFocusReason);
    else if (m_flag)
        m_flag->setFocus(Qt::OtherFocusReason);
}

void TZqBPInput::PlaceEditor()
{
    if (!m_editor || !m_session.Editing())
        return;
    const TZqInputSession::Target& t = m_session.EditTarget();
    const QRect r = EditorRect(m_session.EditKind() == TZqEditorKind::Check, m_geo.ToDevice(t.Area()));
    m_editor->setGeometry(r);
    // The inner area is inset by one pixel for the dotted frame.
    const QRect inner = QRect(QPoint(0, 0), r.size()).adjusted(1, 1, -1, -1);
    const int bw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QRect boxRect = inner;
    if (m_pick) {
        // The button only fits an editor wider than itself.
        if (r.width() > bw) {
            // The button is as wide as a scroll bar. In an editor 100 pixels wide with a 16 pixel
            // button, the inner right edge is 98, so the button covers 83 to 98 and the box ends
            // at 82.
            m_pick->setGeometry(inner.right() - bw + 1, inner.top(), bw, inner.height());
            m_pick->show();
            boxRect.setRight(inner.right() - bw);
        } else {
            m_pick->hide();
        }
    }
    if (m_box)
        m_box->setGeometry(boxRect);
    if (m_flag)
        m_flag->setGeometry(inner);
}

void TZqBPInput::PickClicked()
{
    // Only text-box editors have a pick; a check flag has none.
    if (!m_box || !m_session.Editing())
        return;
    Guarded([this] {
        QString text = m_box->toPlainText();
        if (OnItemButtonClick) {
            // m_inPick keeps a host dialog that takes the focus from closing the editor. It is
            // reset before rethrowing so Guarded can report the error.
            m_inPick = true;
            const TZqInputSession::Target t = m_session.EditTarget();
            try {
                OnItemButtonClick(t.item, t.col, t.row, text);
            } catch (...) {
                m_inPick = false;
                throw;
            }
            m_inPick = false;
        }
        // The host callback may have closed the editor.
        if (!m_box)
            return;
        // The host's text replaces the box's contents but is not committed until the editor
        // closes.
        m_box->setPlainText(text);
        QTextCursor c = m_box->textCursor();
        c.movePosition(QTextCursor::End);
        m_box->setTextCursor(c);
        m_box->setFocus(Qt::OtherFocusReason);
    });
}

void TZqBPInput::DestroyEditor()
{
    if (m_editor) {
        QFrame* e = m_editor;
        // The members are cleared before hiding, so a focus-out caused by the hide finds no editor
        // and closes nothing.
        m_editor = nullptr;
        m_box = nullptr;
        m_pick = nullptr;
        m_flag = nullptr;
        e->hide();
        // The editor's own handlers may be on the stack.
        e->deleteLater();
    }
}

bool TZqBPInput::CloseEditor()
{
    if (!m_session.Editing())
        return true;
    // A close reached again while a commit or teardown is under way refuses.
    if (m_closing)
        return false;
    m_closing = true;
    // A flag commits its check text, a box its contents, and any other editor the text it opened
    // with.
    const QString text = m_flag ? CheckText(m_flag->Flag()) : m_box ? m_box->toPlainText() : m_session.OpenedText();
    // A PickOnly editor stays open after a refused value; other editors are dropped with their
    // value.
    const bool keepOnError = m_session.EditKind() == TZqEditorKind::PickOnly;
    try {
        m_session.Commit(text);
    } catch (const std::exception& e) {
        const QString reason = errorText(e);
        if (!keepOnError) {
            m_session.Drop();
            DestroyEditor();
        }
        // While the box is up the editor's losing the focus closes nothing.
        m_inMessage = true;
        ShowMessage(this, TZqMsgKind::Warning, LeadAndReason(QStringLiteral("错误:"), reason));
        m_inMessage = false;
        m_closing = false;
        // After a refusal the focus goes back to a kept box, otherwise to the control.
        if (keepOnError && m_box)
            m_box->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Checked before the editor goes, so the control takes the focus back only if the editor had
    // it.
    const bool hadFocus = m_editor && m_editor->isAncestorOf(QApplication::focusWidget());
    DestroyEditor();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    m_closing = false;
    return true;
}

void TZqBPInput::OpenCellEditor(TZQGridEx* grid, int col, int row)
{
    if (!grid || m_empty || !CloseEditor())
        return;
    TZqGridCell* cell = grid->Cell(col, row);
    // Only the top-left cell of a block, not read-only and allowed by the session, opens an
    // editor.
    if (!cell || cell->Block() != cell || cell->ReadOnly || !m_session.Allowed(grid, col, row))
        return;
    OpenTarget(TZqInputSession::CellTarget(cell));
}

// ---- the row panel ----

QWidget* TZqBPInput::RowPanel() const { return m_rowPanel; }

void TZqBPInput::PlaceRowPanel(TZQGridEx* grid, int row)
{
    const QRect g = m_geo.ToDevice(grid->GetBounds());
    const QRect r = m_geo.ToDevice(grid->RangeRect(0, row, 0, row));
    // The panel sits just left of the grid, centred on the row: a row at 100 with height 25 puts
    // the 19 pixel panel at 103.
    m_rowPanel->move(g.left() - 25, r.top() + (r.height() - m_rowPanel->height()) / 2);
    m_panelGrid = grid;
    m_panelRow = row;
    m_rowPanel->show();
}

void TZqBPInput::HideRowPanel()
{
    if (m_rowPanel)
        m_rowPanel->hide();
}

void TZqBPInput::RowPanelClicked()
{
    // Popped up without a nested loop: the commands run from the menu's own events.
    m_rowMenu->popup(m_rowPanel->mapToGlobal(QPoint(0, m_rowPanel->height() - 3)));
}

void TZqBPInput::RunRowCommand(TZqRowCommand cmd)
{
    // The editor may sit on a row that is about to move or go away.
    if (!CloseEditor())
        return;
    HideRowPanel();
    TZQGridEx* g = m_panelGrid;
    const int row = m_panelRow;
    // The stored grid and row are cleared before use, so a second trigger without a new
    // PlaceRowPanel does nothing.
    m_panelGrid = nullptr;
    m_panelRow = -1;
    bool known = false;
    // The stored grid pointer is used only if the current template still holds that item.
    for (int i = 0; i < m_tpl->ItemCount(); ++i)
        known = known || m_tpl->Item(i) == g;
    if (!known)
        return;
    ApplyRowCommand(*m_tpl, *g, row, cmd);
    // Inserting or deleting rows changes the grid's size, so the page is laid out again.
    Layout();
}

/*
 * Shows the adjustment document's template in a scroll area at one template pixel per screen
 * pixel, shifted by the scroll bars, and forwards mouse and arrow-key input to the document. A
 * left press goes to the document's Click, and only when that returns true does a rubber band
 * start. m_anchor and m_corner then follow the drag, and the release hands the band to
 * SelectInBand. The document's invalidations and every input event end in a full viewport repaint.
 * paintEvent rereads the scroll values each time, so nothing is cached between frames.
 */
#include "ZqAdjust.h"

#include "platform/QtCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

using namespace zq;

TZqAdjust::TZqAdjust(zqp::TZqAdjustDoc& doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // The rectangle the document passes is ignored, and the whole viewport is repainted.
    m_doc.OnInvalidate = [this](const QRect&) { viewport()->update(); };
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
}

QSize TZqAdjust::sizeHint() const { return {900, 600}; }

void TZqAdjust::SetDrawBgPic(bool on)
{
    m_drawBg = on;
    viewport()->update();
}

void TZqAdjust::Reloaded()
{
    // A band left open from before the reload is dropped, so a later release cannot select on the
    // new template.
    m_band = false;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    Layout();
    viewport()->update();
}

void TZqAdjust::Layout()
{
    const TZqTemplate& t = m_doc.Template();
    const QSize client = viewport()->size();
    // The range is the template size minus the visible size: a 1000-wide template in a 900-wide
    // viewport scrolls 0..100. A template that fits gets range 0 and a disabled bar.
    auto axis = [](QScrollBar* bar, int size, int page) {
        bar->setPageStep(10);
        bar->setRange(0, std::max(0, size - page));
        bar->setEnabled(size > page);
    };
    axis(horizontalScrollBar(), t.TempWidth, client.width());
    axis(verticalScrollBar(), t.TempHeight, client.height());
}

void TZqAdjust::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    Layout();
}

// Nothing is shifted here, because paintEvent takes the scroll values as its window origin on
// every repaint.
void TZqAdjust::scrollContentsBy(int, int) { viewport()->update(); }

// Adds the scroll offsets: a click at (50,20) with the view scrolled to (100,0) lands at (150,20)
// on the template.
QPoint TZqAdjust::ToTemplate(QPoint widget) const
{
    return widget + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TZqAdjust::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const TZqTemplate& t = m_doc.Template();
    QtCanvas dc(p);
    Mapping m;
    // Equal window and viewport extents give a 1:1 scale with only the origin moved. The max(1,
    // ...) keeps a zero-sized template from giving a zero extent.
    m.windowOrg = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m.windowExt = QSize(std::max(1, t.TempWidth), std::max(1, t.TempHeight));
    m.viewportExt = m.windowExt;
    dc.setMapping(m);
    const QRect view(m.windowOrg, viewport()->size());
    dc.fillSolid(view, 0x808080); // outside the sheet
    const QRect page(0, 0, t.TempWidth, t.TempHeight);
    if (m_drawBg && t.HasBkPic())
        dc.drawImage(page, t.BkPic());
    else
        dc.fillSolid(page, t.BkColor);
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        const QRect r(it->XPos, it->YPos, it->Width, it->Height);
        // The 5-pixel margin keeps items just outside the view from being skipped when part of
        // their outline can still show.
        if (!it->Visible || !r.adjusted(-5, -5, 5, 5).intersects(view))
            continue;
        it->Draw(dc, dmPrint, view, 0, 0);
        Pen pen;
        if (it->Selected) {
            pen.width = 2;
            pen.color = hasFocus() ? kRed : 0x808080;
        } else {
            pen.style = Pen::Style::Dot;
            pen.color = 0xA4A0A0; // RGB 160, 160, 164
        }
        dc.setPen(pen);
        // The corners are built from left+width and top+height rather than QRect's right() and
        // bottom(), which stop one pixel short.
        dc.drawPolyline({r.topLeft(),
                         {r.left() + r.width(), r.top()},
                         {r.left() + r.width(), r.top() + r.height()},
                         {r.left(), r.top() + r.height()},
                         r.topLeft()});
    }
    if (m_band) {
        Pen pen;
        pen.style = Pen::Style::Dot;
        pen.color = 0xFF0000; // blue
        dc.setPen(pen);
        // Normalizing lets a drag up or to the left draw the same box.
        const QRect b = QRect(m_anchor, m_corner).normalized();
        dc.drawPolyline({b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft(), b.topLeft()});
    }
}

void TZqAdjust::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (!hasFocus())
        setFocus();
    const QPoint pt = ToTemplate(e->position().toPoint());
    // Ctrl is passed as the document's second Click argument.
    if (m_doc.Click(pt, e->modifiers() & Qt::ControlModifier)) {
        m_band = true;
        m_anchor = m_corner = pt;
    }
    viewport()->update();
}

void TZqAdjust::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_band)
        return;
    m_corner = ToTemplate(e->position().toPoint());
    viewport()->update();
}

void TZqAdjust::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_band || e->button() != Qt::LeftButton)
        return;
    m_band = false;
    // The rectangle runs from the anchor to the release point unnormalized, so it may be inverted
    // when the drag went up or left.
    m_doc.SelectInBand(QRect(m_anchor, ToTemplate(e->position().toPoint())));
    viewport()->update();
}

void TZqAdjust::keyPressEvent(QKeyEvent* e)
{
    zqp::TZqArrow dir;
    switch (e->key()) {
    case Qt::Key_Left: dir = zqp::TZqArrow::Left; break;
    case Qt::Key_Right: dir = zqp::TZqArrow::Right; break;
    case Qt::Key_Up: dir = zqp::TZqArrow::Up; break;
    case Qt::Key_Down: dir = zqp::TZqArrow::Down; break;
    // Keys other than the four arrows get the scroll area's default handling and do not repaint.
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    m_doc.ArrowKey(dir, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    viewport()->update();
}

// Repaints so the selected outlines switch between red and grey as focus comes and goes.
void TZqAdjust::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void TZqAdjust::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

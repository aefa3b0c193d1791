/*
 * Maps logical points and rectangles to device units through the canvas mapping, draws a line of
 * characters one textOut at a time, and fills a rectangle in one colour while keeping the current
 * brush.
 */
#include "Canvas.h"

#include "base/Rounding.h"

namespace zq {

namespace {
int mapAxis(int v, int wo, int we, int vo, int ve)
{
    // A zero window extent would divide by zero, so every value maps to the viewport origin.
    if (we == 0)
        return vo;
    // For example, v=50, wo=0, we=100, vo=10, ve=200 gives 50*200/100+10 = 110.
    return roundToInt((static_cast<double>(v) - wo) * ve / we) + vo;
}
} // namespace

QPoint Canvas::toDevice(QPoint p) const
{
    const Mapping& m = m_s.mapping;
    return {mapAxis(p.x(), m.windowOrg.x(), m.windowExt.width(), m.viewportOrg.x(), m.viewportExt.width()),
            mapAxis(p.y(), m.windowOrg.y(), m.windowExt.height(), m.viewportOrg.y(), m.viewportExt.height())};
}

QRect Canvas::toDevice(const QRect& r) const
{
    const QPoint a = toDevice(r.topLeft());
    // Maps the exclusive far corner, so the width and height scale with the mapping.
    const QPoint b = toDevice(QPoint(r.left() + r.width(), r.top() + r.height()));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

void Canvas::textOutChars(const QStringList& chars, const std::vector<QPoint>& at)
{
    // Stops at the shorter of the two lists.
    for (qsizetype k = 0; k < chars.size() && k < qsizetype(at.size()); ++k)
        textOut(at[size_t(k)].x(), at[size_t(k)].y(), chars[k]);
}

void Canvas::fillSolid(const QRect& r, Color c)
{
    const Brush old = m_s.brush;
    Brush b;
    b.style = Brush::Style::Solid;
    b.color = c;
    m_s.brush = b;
    fillRect(r);
    // Only the brush is restored, because fillRect changes nothing else.
    m_s.brush = old;
}

} // namespace zq

#include "QtCanvas.h"

#include "base/Rounding.h"
#include "platform/Fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QTextLayout>
#include <cmath>

namespace zq {

// What was worked out for the texts of one font. Text is mostly measured and
// drawn a character at a time: those go by code point, which hashes far
// cheaper than a string. Bounded, since values change from page to page; a
// reference stays good until the next lookup.
template <class V>
class TextMemo {
public:
    template <class Make>
    const V& get(const QString& text, Make make)
    {
        const qsizetype n = text.size();
        if (n == 1 || (n == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()))
            return lookup(m_chars, n == 1 ? char32_t(text[0].unicode()) : QChar::surrogateToUcs4(text[0], text[1]),
                          4096, make);
        return lookup(m_texts, text, 512, make);
    }

private:
    template <class K, class Make>
    static const V& lookup(QHash<K, V>& memo, const K& key, qsizetype most, Make& make)
    {
        auto it = memo.constFind(key);
        if (it != memo.constEnd())
            return *it;
        if (memo.size() >= most)
            memo.clear();
        return *memo.insert(key, make());
    }
    QHash<char32_t, V> m_chars;
    QHash<QString, V> m_texts;
};

// One QFont with its metrics for a logical font, and what was measured and
// shaped in it.
struct QtFontEntry {
    explicit QtFontEntry(const QFont& f)
        : font(f), metrics(f), ascent(metrics.ascent()), cell(metrics.ascent() + metrics.descent()),
          height(roundToInt(metrics.ascent() + metrics.descent()))
    {
    }

    qreal advance(const QString& text)
    {
        return advances.get(text, [&] { return metrics.horizontalAdvance(text); });
    }

    // The glyphs of the text laid out on one line, with the shift that puts
    // their baseline at the font's ascent below the top.
    struct Shaped {
        QList<QGlyphRun> runs;
        qreal shift = 0;
    };
    const Shaped& shaped(const QString& text)
    {
        return shapes.get(text, [&] {
            QTextLayout layout(text, font);
            QTextOption o;
            o.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(o);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            return Shaped{layout.glyphRuns(), ascent - line.ascent()};
        });
    }

    QFont font;
    QFontMetricsF metrics;
    qreal ascent, cell;
    int height;
    TextMemo<qreal> advances;
    TextMemo<Shaped> shapes;
};

namespace {

bool g_plain = false;

// Logical fonts that differ only in what toQFont ignores share an entry.
LogFont entryKey(const LogFont& f)
{
    LogFont k = f;
    k.escapement = k.orientation = k.charSet = 0;
    return k;
}

} // namespace

static size_t qHash(const LogFont& f, size_t seed = 0)
{
    return qHashMulti(seed, f.faceName, f.height, f.width, f.weight, f.italic, f.underline, f.strikeOut);
}

namespace {

// The entries of this thread (QFonts belong to the thread that made them).
std::shared_ptr<QtFontEntry> fontEntry(const LogFont& lf)
{
    struct Cache {
        int generation = -1;
        QHash<LogFont, std::shared_ptr<QtFontEntry>> entries;
    };
    thread_local Cache cache;
    installFontSubstitutions();
    if (cache.generation != fontGeneration()) {
        cache.entries.clear();
        cache.generation = fontGeneration();
    }
    const LogFont key = entryKey(lf);
    auto it = cache.entries.constFind(key);
    if (it != cache.entries.constEnd())
        return *it;
    if (cache.entries.size() >= 128)
        cache.entries.clear();
    return *cache.entries.insert(key, std::make_shared<QtFontEntry>(toQFont(lf)));
}

QTransform baseTransform(const Mapping& m)
{
    QTransform t;
    const double sx = m.windowExt.width() ? double(m.viewportExt.width()) / m.windowExt.width() : 1.0;
    const double sy = m.windowExt.height() ? double(m.viewportExt.height()) / m.windowExt.height() : 1.0;
    t.translate(m.viewportOrg.x(), m.viewportOrg.y());
    t.scale(sx, sy);
    t.translate(-m.windowOrg.x(), -m.windowOrg.y());
    return t;
}

QPen toQPen(const Pen& p)
{
    if (p.style == Pen::Style::None)
        return QPen(Qt::NoPen);
    QPen q(toQColor(p.color));
    q.setWidthF(std::max(1, p.width));
    q.setCapStyle(p.cap == Pen::Cap::Square ? Qt::SquareCap : p.cap == Pen::Cap::Round ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    if (p.style == Pen::Style::Dash)
        q.setStyle(Qt::DashLine);
    else if (p.style == Pen::Style::Dot)
        q.setStyle(Qt::DotLine);
    return q;
}

QBrush toQBrush(const CanvasState& s)
{
    const Brush& b = s.brush;
    switch (b.style) {
    case Brush::Style::None: return QBrush(Qt::NoBrush);
    case Brush::Style::Solid: return QBrush(toQColor(b.color));
    case Brush::Style::Hatch: {
        static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(toQColor(b.color), styles[static_cast<int>(b.hatch)]);
    }
    case Brush::Style::Pattern: {
        QImage img(8, 8, QImage::Format_RGB32);
        const QRgb on = toQColor(s.textColor).rgb(), off = toQColor(s.bkColor).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, y, (b.pattern[static_cast<size_t>(y)] >> (7 - x)) & 1 ? on : off);
        return QBrush(img);
    }
    }
    return QBrush(Qt::NoBrush);
}

QPointF centre(QPoint p) { return QPointF(p.x() + 0.5, p.y() + 0.5); }

QPaintEngine::Type engineType(QPainter& p) { return p.paintEngine() ? p.paintEngine()->type() : QPaintEngine::User; }

} // namespace

void QtCanvas::setPlainDrawing(bool plain) { g_plain = plain; }

QtCanvas::QtCanvas(QPainter& painter)
    : m_p(painter), m_plain(g_plain), m_pdf(engineType(painter) == QPaintEngine::Pdf),
      m_extendedEngine(painter.paintEngine() && painter.paintEngine()->isExtended()),
      m_initialSmooth(painter.testRenderHint(QPainter::SmoothPixmapTransform))
{
    m_p.save();
}

QtCanvas::~QtCanvas()
{
    // A caller that ended the painter first has nothing left to restore.
    if (m_p.isActive())
        m_p.restore();
}

void QtCanvas::begin(bool smoothImages)
{
    if (m_plain) {
        m_p.save();
        m_baseFor.reset();
        m_transform.reset();
        m_clip.reset();
        m_composition.reset();
        m_pen.reset();
        m_brush.reset();
        m_painterFont.reset();
        m_antialiasOff = false;
        m_smooth = m_initialSmooth;
    }
    const CanvasState& s = state();
    if (!m_baseFor || *m_baseFor != s.mapping) {
        m_base = baseTransform(s.mapping) * m_page;
        m_baseFor = s.mapping;
    }
    setTransform(m_base);
    // The clip is kept in device units: it is set under the base transform
    // and again whenever the mapping moves.
    const ClipKey clip{s.clipped, s.clipped ? s.clip : QRect(), s.clipped ? s.mapping : Mapping()};
    if (!m_clip || *m_clip != clip) {
        if (s.clipped)
            m_p.setClipRect(QRectF(s.clip), Qt::ReplaceClip);
        else
            m_p.setClipping(false);
        m_clip = clip;
    }
    if (!m_antialiasOff) {
        m_p.setRenderHint(QPainter::Antialiasing, false);
        m_antialiasOff = true;
    }
    const bool raster = engineType(m_p) == QPaintEngine::Raster;
    const auto mode = s.rop == RasterOp::NotXor && raster ? QPainter::RasterOp_NotSourceXorDestination
                                                          : QPainter::CompositionMode_SourceOver;
    if (!m_composition || *m_composition != mode) {
        m_p.setCompositionMode(mode);
        m_composition = mode;
    }
    const bool smooth = smoothImages || m_initialSmooth;
    if (m_smooth != smooth) {
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        m_smooth = smooth;
    }
}

void QtCanvas::setPageTransform(const QTransform& t)
{
    m_page = t;
    m_baseFor.reset();
}

void QtCanvas::end()
{
    if (m_plain)
        m_p.restore();
}

void QtCanvas::setTransform(const QTransform& t)
{
    if (!m_transform || *m_transform != t) {
        m_p.setWorldTransform(t);
        m_transform = t;
    }
}

void QtCanvas::usePen(const QPen& pen)
{
    if (!m_pen || *m_pen != pen) {
        m_p.setPen(pen);
        m_pen = pen;
    }
}

void QtCanvas::useBrush(const QBrush& brush)
{
    if (!m_brush || *m_brush != brush) {
        m_p.setBrush(brush);
        m_brush = brush;
    }
}

void QtCanvas::fill(const QRectF& r, const QBrush& brush)
{
    // Engines without their own fillRect emulate it by swapping pen and brush
    // in and out; drawing the rectangle with the tracked ones saves that.
    if (m_plain || m_extendedEngine) {
        m_p.fillRect(r, brush);
    } else {
        usePen(QPen(Qt::NoPen));
        useBrush(brush);
        m_p.drawRect(r);
    }
}

QtFontEntry& QtCanvas::currentFont()
{
    const LogFont& lf = state().font;
    if (!m_font || m_fontGeneration != fontGeneration() || !(m_fontKey == lf)) {
        m_font = fontEntry(lf);
        m_fontKey = lf;
        m_fontGeneration = fontGeneration();
    }
    return *m_font;
}

void QtCanvas::drawLine(QPoint from, QPoint to) { drawPolyline({from, to}); }

void QtCanvas::drawPolyline(const std::vector<QPoint>& points)
{
    if (points.size() < 2 || state().pen.style == Pen::Style::None)
        return;
    begin(false);
    usePen(toQPen(state().pen));
    useBrush(Qt::NoBrush);
    QPolygonF poly;
    for (QPoint p : points)
        poly << centre(p);
    if (state().pen.cap == Pen::Cap::Flat) {
        // Flat ends leave out the end point, as the platform's thin lines do:
        // both ends move back half a pixel along the run's major axis.
        auto halfStep = [](QPointF from, QPointF to) {
            const QPointF d = to - from;
            const double major = std::max(std::abs(d.x()), std::abs(d.y()));
            return major > 0 ? d * (0.5 / major) : QPointF();
        };
        const qsizetype n = poly.size();
        const QPointF first = halfStep(poly[0], poly[1]), last = halfStep(poly[n - 2], poly[n - 1]);
        poly[0] -= first;
        poly[n - 1] -= last;
    }
    m_p.drawPolyline(poly);
    end();
}

void QtCanvas::fillRect(const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0 || state().brush.style == Brush::Style::None)
        return;
    begin(false);
    fill(QRectF(r), toQBrush(state()));
    end();
}

void QtCanvas::fillPolygon(const std::vector<QPoint>& points)
{
    if (points.size() < 3)
        return;
    begin(false);
    usePen(QPen(Qt::NoPen));
    useBrush(toQBrush(state()));
    QPolygonF poly;
    for (QPoint p : points)
        poly << QPointF(p);
    m_p.drawPolygon(poly);
    end();
}

void QtCanvas::textOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    begin(false);
    const LogFont& lf = state().font;
    QFont fresh;
    std::optional<QFontMetricsF> freshMetrics;
    QtFontEntry* entry = nullptr;
    if (m_plain) {
        fresh = toQFont(lf);
        freshMetrics.emplace(fresh);
        m_p.setFont(fresh);
    } else {
        entry = &currentFont();
        if (m_painterFont != m_font) {
            m_p.setFont(entry->font);
            m_painterFont = m_font;
        }
    }
    const qreal ascent = entry ? entry->ascent : freshMetrics->ascent();
    // Turned text (and the plain way) draws in a frame moved to the text's
    // corner. So does narrowed text: PDF writes its positions divided by the
    // narrowing, and those quotients lose the last digits away from the origin.
    QPointF at(x, y);
    if (m_plain || lf.escapement != 0 || lf.width > 0) {
        QTransform t = m_base;
        t.translate(x, y);
        if (lf.escapement != 0)
            t.rotate(-lf.escapement / 10.0);
        setTransform(t);
        at = QPointF(0, 0);
    }
    if (!state().bkTransparent) {
        const qreal w = entry ? entry->advance(text) : freshMetrics->horizontalAdvance(text);
        const qreal h = entry ? entry->cell : freshMetrics->ascent() + freshMetrics->descent();
        fill(QRectF(at.x(), at.y(), w, h), QBrush(toQColor(state().bkColor)));
    }
    usePen(QPen(toQColor(state().textColor)));
    // On PDF pages the glyphs shaped once are drawn again; lines under or
    // through the text keep the ordinary way, which draws them.
    if (entry && m_pdf && !lf.underline && !lf.strikeOut) {
        const QtFontEntry::Shaped& s = entry->shaped(text);
        for (const QGlyphRun& run : s.runs)
            m_p.drawGlyphRun(at + QPointF(0, s.shift), run);
    } else {
        m_p.drawText(at + QPointF(0, ascent), text);
    }
    end();
}

void QtCanvas::textOutChars(const QStringList& chars, const std::vector<QPoint>& at)
{
    // Only plain upright glyphs without a background join a run; the rest
    // draw one by one as textOut does.
    const LogFont& lf = state().font;
    if (m_plain || !m_pdf || lf.escapement != 0 || lf.width > 0 || lf.underline || lf.strikeOut
        || !state().bkTransparent || chars.size() != qsizetype(at.size())) {
        Canvas::textOutChars(chars, at);
        return;
    }
    begin(false);
    QtFontEntry& e = currentFont();
    usePen(QPen(toQColor(state().textColor)));
    // Glyphs at the places textOut would give them, one run per font in turn.
    QGlyphRun run;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    auto drawRun = [&] {
        if (glyphs.isEmpty())
            return;
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_p.drawGlyphRun(QPointF(), run);
        glyphs.clear();
        positions.clear();
    };
    for (qsizetype k = 0; k < chars.size(); ++k) {
        if (chars[k].isEmpty())
            continue;
        const QtFontEntry::Shaped& s = e.shaped(chars[k]);
        const QPointF origin = QPointF(at[size_t(k)]) + QPointF(0, s.shift);
        for (const QGlyphRun& r : s.runs) {
            if (!(r.rawFont() == run.rawFont())) {
                drawRun();
                run.setRawFont(r.rawFont());
            }
            const QList<quint32> ids = r.glyphIndexes();
            const QList<QPointF> pos = r.positions();
            for (qsizetype i = 0; i < ids.size(); ++i) {
                glyphs.append(ids[i]);
                positions.append(origin + pos[i]);
            }
        }
    }
    drawRun();
    end();
}

QSize QtCanvas::textExtent(const QString& text)
{
    if (m_plain) {
        const QFontMetricsF fm(toQFont(state().font));
        return QSize(roundToInt(fm.horizontalAdvance(text)), roundToInt(fm.ascent() + fm.descent()));
    }
    QtFontEntry& e = currentFont();
    return QSize(roundToInt(e.advance(text)), e.height);
}

void QtCanvas::drawImage(const QRect& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty())
        return;
    begin(true);
    m_p.drawImage(QRectF(target), image);
    end();
}

} // namespace zq

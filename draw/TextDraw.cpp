/*
 * Lays out text on a canvas character by character: text is split into paragraphs at CR/LF runs,
 * wrapped by cached per-character advances, and each character is placed at an explicit position
 * so spacing between characters applies. The Fit variants search for a font scale at which the
 * text fits the rectangle, and DrawTextVert sets columns from right to left with single-byte
 * characters rotated. The drawing functions clip to the rectangle and take care that measuring and
 * placing use the same font. Helpers at the end build and hit-test a thin outline around a line
 * segment and fill a rectangle with a pattern brush.
 */
#include "TextDraw.h"

#include "base/Gbk.h"
#include "base/Rounding.h"

#include <QHash>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

namespace zq {
namespace {

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Runs of CR and LF of any length end a line, so blank lines vanish and a trailing break adds
// nothing: "a\r\n\r\nb" gives a and b, and an empty text gives an empty list.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && !isBreak(text[j]))
            ++j;
        lines.append(text.mid(i, j - i));
        i = j;
        while (i < n && isBreak(text[i]))
            ++i;
    }
    return lines;
}

// The advances of characters in the canvas's current font, each character
// measured once while the font stays: fitting text measures every character
// at every size it tries and again when placing it.
class Advances {
public:
    explicit Advances(Canvas& dc) : m_dc(dc) {}
    int operator()(QStringView ch)
    {
        // The cache holds for one font only: a changed font empties it, and the first call records
        // the font.
        if (!m_font || !(*m_font == m_dc.font())) {
            m_known.clear();
            m_font = m_dc.font();
        }
        // Keys are code points, so a surrogate pair counts as one character.
        const char32_t c = ch.size() == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
        auto it = m_known.constFind(c);
        if (it != m_known.constEnd())
            return *it;
        return *m_known.insert(c, m_dc.textExtent(ch.toString()).width());
    }

private:
    Canvas& m_dc;
    std::optional<LogFont> m_font;
    QHash<char32_t, int> m_known;
};

// Wraps every line of the list in place at extent E.
template <class Advance>
void wrapLines(QStringList& lines, int extent, int spacing, Advance&& advance)
{
    // Remainders are inserted right after li and the loop reaches them next, so each piece is
    // wrapped again until it fits.
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const QString line = lines[li];
        int p = 0;
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype j = nextChar(line, i);
            const int a = advance(QStringView(line).mid(i, j - i));
            // p holds the advances so far plus one spacing after each, so the test leaves out
            // spacing after the last character. With extent 20, advances 8 and spacing 2: 8 fits
            // (p 10), 18 fits (p 20), 28 does not, so the cut falls before the third character.
            if (p + a > extent) {
                // Cutting before a first character wider than the extent would leave an empty line
                // and an unchanged remainder, and the loop would never end.
                const qsizetype cut = i == 0 ? j : i; // a line keeps at least its first character
                lines[li] = line.left(cut);
                if (cut < line.size())
                    lines.insert(li + 1, line.mid(cut));
                break;
            }
            p += a + spacing;
            i = j;
        }
    }
}

// The cell height of the current font; it does not depend on the text.
int cellHeight(Canvas& dc) { return dc.textExtent(QString()).height(); }

int linesHeight(Canvas& dc, const QStringList& lines, int lineSpacing)
{
    if (lines.isEmpty())
        return 0;
    const int n = static_cast<int>(lines.size());
    // n cells plus the spacing between them: three lines with cell 16 and spacing 4 give 56.
    return cellHeight(dc) * n + lineSpacing * (n - 1);
}

// Wraps the paragraphs into lines at the rectangle's width; returns their height.
int wrapText(Canvas& dc, Advances& advance, const QRect& rect, int charSpacing, QStringList& lines,
             const QStringList& paragraphs, int lineSpacing)
{
    lines = paragraphs;
    wrapLines(lines, rect.width(), charSpacing, advance);
    return linesHeight(dc, lines, lineSpacing);
}

int alignedStart(int start, int end, int length, int align, bool vertical)
{
    // Horizontal: 0 start, 2 centre, else end. Vertical: 0 start, 1 centre, else end.
    const int centre = vertical ? 1 : 2;
    if (align == 0)
        return start;
    if (align == centre)
        return start + idiv(end - start - length, 2);
    return end - length;
}

// The characters of a line with their advances.
struct Measured {
    QStringList chars;
    std::vector<int> advances;
    int width = 0; // with the spacing between characters
};
Measured measure(Advances& advance, const QString& line, int spacing)
{
    Measured m;
    m.chars = characters(line);
    for (const QString& c : m.chars) {
        m.advances.push_back(advance(c));
        m.width += m.advances.back();
    }
    if (!m.chars.isEmpty())
        m.width += spacing * static_cast<int>(m.chars.size() - 1);
    return m;
}

void outputChars(Canvas& dc, const Measured& m, int x, int y, int spacing)
{
    std::vector<QPoint> at;
    for (qsizetype k = 0; k < m.chars.size(); ++k) {
        at.emplace_back(x, y);
        x += m.advances[static_cast<size_t>(k)] + spacing;
    }
    dc.textOutChars(m.chars, at);
}

void placeLine(Canvas& dc, Advances& advance, const QRect& rect, int horzAlign, const QString& line, int y, int spacing)
{
    const Measured m = measure(advance, line, spacing);
    const int x = alignedStart(rect.left(), rect.left() + rect.width(), m.width, horzAlign, false);
    outputChars(dc, m, x, y, spacing);
}

void placeLines(Canvas& dc, Advances& advance, const QRect& rect, int horzAlign, const QStringList& lines, int height,
                int lineSpacing, int charSpacing, int vertAlign)
{
    int y = alignedStart(rect.top(), rect.top() + rect.height(), height, vertAlign, true);
    const int cell = cellHeight(dc);
    for (const QString& l : lines) {
        placeLine(dc, advance, rect, horzAlign, l, y, charSpacing);
        // Every line steps down by the font's cell height, as linesHeight counts it, so the block
        // matches the height it was aligned by.
        y += cell + lineSpacing;
    }
}

QString removeCrLf(const QString& text)
{
    QString s = text;
    // Only CR LF pairs are removed; a lone CR or LF stays in the text.
    s.replace(QStringLiteral("\r\n"), QString());
    return s;
}

} // namespace

LogFont FitFont(double points, bool italic, bool bold, const QString& faceName)
{
    LogFont f;
    f.faceName = faceName;
    f.height = pointsToPixels(points);
    f.weight = bold ? 700 : 100;
    f.italic = italic;
    return f;
}

int WrapTextLines(Canvas& dc, const QRect& rect, int charSpacing, QStringList& lines, const QString& text,
                  int lineSpacing)
{
    Advances advance(dc);
    return wrapText(dc, advance, rect, charSpacing, lines, splitLines(text), lineSpacing);
}

void DrawTextLines(Canvas& dc, const QRect& rect, int horzAlign, const QString& text, int lineSpacing, int charSpacing,
                   int vertAlign)
{
    CanvasSaver keep(dc);
    dc.setClipRect(rect);
    Advances advance(dc);
    QStringList lines;
    const int h = wrapText(dc, advance, rect, charSpacing, lines, splitLines(text), lineSpacing);
    placeLines(dc, advance, rect, horzAlign, lines, h, lineSpacing, charSpacing, vertAlign);
}

void DrawTextLinesFit(Canvas& dc, const QRect& rect, int horzAlign, const QString& text, int lineSpacing,
                      int charSpacing, double fontSize, bool italic, bool bold, const QString& faceName, int vertAlign)
{
    // An empty rectangle draws nothing.
    if (rect.width() == 0 || rect.height() == 0)
        return;
    CanvasSaver keep(dc);
    dc.setClipRect(rect);
    const QStringList paragraphs = splitLines(text);
    Advances advance(dc);
    // Neighbouring scales often round to the same pixel size: each size is wrapped once.
    struct Wrapped {
        QStringList lines;
        int height;
    };
    std::map<int, Wrapped> bySize;
    double lo = 0, hi = 1, m = 0;
    QStringList lines;
    int h = 0;
    for (;;) {
        // Bisects the scale m of fontSize: a wrap taller than the rectangle lowers hi and a
        // fitting one raises lo. The search stops once a fitting size leaves an interval under
        // 0.005, or when m drops to 0.005 or below, which makes m 0. It tries 0.5 first, then 0.75
        // if that fits or 0.25 if not.
        m = lo + (hi - lo) / 2;
        if (m <= 0.005) {
            m = 0;
            break;
        }
        const LogFont f = FitFont(m * fontSize, italic, bold, faceName);
        // The font is set before wrapping, so advance sees the change and measures in this size.
        dc.setFont(f);
        // Keyed by pixel height, so two scales that round to the same height reuse one wrap.
        auto it = bySize.find(f.height);
        if (it == bySize.end()) {
            Wrapped w;
            w.height = wrapText(dc, advance, rect, charSpacing, w.lines, paragraphs, lineSpacing);
            it = bySize.emplace(f.height, std::move(w)).first;
        }
        lines = it->second.lines;
        h = it->second.height;
        if (h > rect.height())
            hi = m;
        else if (hi - lo < 0.005)
            break;
        else
            lo = m;
    }
    // The search leaves the last tried font on the canvas, so the chosen size is set again; sizes
    // under one point in magnitude become -1.0.
    dc.setFont(FitFont(std::fabs(m * fontSize) < 1 ? -1.0 : m * fontSize, italic, bold, faceName));
    placeLines(dc, advance, rect, horzAlign, lines, h, lineSpacing, charSpacing, vertAlign);
}

void DrawTextLine(Canvas& dc, const QRect& rect, int horzAlign, const QString& text, int charSpacing, int vertAlign)
{
    CanvasSaver keep(dc);
    dc.setClipRect(rect);
    Advances advance(dc);
    const int h = cellHeight(dc);
    const int y = alignedStart(rect.top(), rect.top() + rect.height(), h, vertAlign, true);
    placeLine(dc, advance, rect, horzAlign, removeCrLf(text), y, charSpacing);
}

void DrawTextLineFit(Canvas& dc, const QRect& rect, int horzAlign, int mode, const QString& text, int charSpacing,
                     double fontSize, bool italic, bool bold, const QString& faceName, int vertAlign)
{
    if (rect.width() == 0 || rect.height() == 0)
        return;
    CanvasSaver keep(dc);
    dc.setClipRect(rect);
    const QStringList chars = characters(removeCrLf(text));
    // Mode 0 keeps the full height and narrows the glyph width; any other mode scales the whole
    // font size.
    const bool narrowing = mode == 0;
    const LogFont full = FitFont(fontSize, italic, bold, faceName);
    Advances advance(dc);
    int wA = 0;
    if (narrowing) {
        dc.setFont(full);
        // wA, the width of A at full size, is the base the narrowed widths scale from.
        wA = dc.textExtent(QStringLiteral("A")).width();
    }
    auto fontAt = [&](double l) {
        if (narrowing && l != 1.0) {
            LogFont f = full;
            // The width never falls below 1: wA 20 at l 0.35 gives 7.
            f.width = std::max(1, roundToInt(wA * l));
            return f;
        }
        return FitFont(std::fabs(l * fontSize) < 1 ? -1.0 : l * fontSize, italic, bold, faceName);
    };
    double found = 0;
    int w = 0;
    // Tries l = 1.0, 0.95 and so on down to 0.05, and keeps the first whose width with spacing
    // fits; outside mode 0 the cell height must fit too.
    for (int step = 20; step >= 1; --step) {
        const double l = step / 20.0;
        dc.setFont(fontAt(l));
        const int cell = cellHeight(dc);
        w = 0;
        bool fits = true;
        for (qsizetype k = 0; k < chars.size(); ++k) {
            w += advance(chars[k]) + (k > 0 ? charSpacing : 0);
            if (w > rect.width() || (!narrowing && cell > rect.height())) {
                fits = false;
                break;
            }
        }
        if (fits) {
            found = l;
            break;
        }
    }
    if (found > 0) {
        dc.setFont(fontAt(found));
    } else if (narrowing) {
        LogFont f = full;
        f.width = 1;
        dc.setFont(f);
    } else {
        dc.setFont(FitFont(-1.0, italic, bold, faceName));
    }
    // The vertical position uses the height of one CJK character in the final font.
    const int h = dc.textExtent(QStringLiteral("啊")).height();
    const int y = alignedStart(rect.top(), rect.top() + rect.height(), h, vertAlign, true);
    // w is the width measured at the last scale tried.
    const int x = alignedStart(rect.left(), rect.left() + rect.width(), w, horzAlign, false);
    Measured m;
    m.chars = chars;
    // Advances are taken again in the final font; advance clears its cache if the font changed.
    for (const QString& c : chars)
        m.advances.push_back(advance(c));
    outputChars(dc, m, x, y, charSpacing);
}

void DrawTextVert(Canvas& dc, const QRect& rect, int horzAlign, const QString& text, const LogFont& font,
                  int columnSpacing, int charSpacing, int vertAlign)
{
    CanvasSaver keep(dc);
    const LogFont upright = font;
    LogFont rotated = font;
    // Single-byte characters, by gbkWidth, are drawn in this font and the others upright. Along a
    // column a rotated character advances by its width and an upright one by its height.
    rotated.escapement = 2700;
    rotated.orientation = 2700;
    dc.setClipRect(rect);

    auto singleByte = [](const QString& ch) { return gbkWidth(ch[0].unicode()) == 1; };
    // Each measurement sets the font it measures in, so the canvas font keeps changing; drawing
    // sets it again for every character.
    auto extentIn = [&](const LogFont& f, const QString& ch) {
        dc.setFont(f);
        return dc.textExtent(ch);
    };
    auto advance = [&](QStringView view) {
        const QString ch = view.toString();
        return singleByte(ch) ? extentIn(rotated, ch).width() : extentIn(upright, ch).height();
    };

    QStringList columns = splitLines(text);
    // Columns wrap at the rectangle's height, the length along which their characters run.
    wrapLines(columns, rect.height(), charSpacing, advance);

    std::vector<int> thickness;
    int total = 0;
    for (const QString& col : columns) {
        int t = 0;
        // A column is as thick as its thickest character: a rotated character's height or an
        // upright one's width.
        for (const QString& ch : characters(col))
            t = std::max(t, singleByte(ch) ? extentIn(rotated, ch).height() : extentIn(upright, ch).width());
        thickness.push_back(t);
        total += t;
    }
    if (!columns.isEmpty())
        total += columnSpacing * static_cast<int>(columns.size() - 1);

    // x is the right edge of the first column, and columns go right to left. horzAlign 0 puts the
    // block at the left, 2 centres it, and any other value puts it at the right. For left 0, width
    // 100, total 40 and horzAlign 2, x is 30 + 40 = 70.
    int x;
    if (horzAlign == 0)
        x = rect.left() + total;
    else if (horzAlign == 2)
        x = rect.left() + idiv(rect.width() - total, 2) + total;
    else
        x = rect.left() + rect.width();

    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QStringList chars = characters(columns[c]);
        const int t = thickness[static_cast<size_t>(c)];
        std::vector<int> adv;
        int length = 0;
        for (const QString& ch : chars) {
            adv.push_back(advance(ch));
            length += adv.back();
        }
        if (!chars.isEmpty())
            length += charSpacing * static_cast<int>(chars.size() - 1);
        // Negative character spacing cannot make the length negative.
        length = std::max(0, length);
        int y = alignedStart(rect.top(), rect.top() + rect.height(), length, vertAlign, true);
        for (qsizetype k = 0; k < chars.size(); ++k) {
            const bool single = singleByte(chars[k]);
            dc.setFont(single ? rotated : upright);
            // Rotated characters take x, the column's right edge, as origin; upright ones start at
            // its left edge, x - t.
            dc.textOut(single ? x : x - t, y, chars[k]);
            y += adv[static_cast<size_t>(k)] + charSpacing;
        }
        x = x - t - columnSpacing;
    }
}

double LineAngle(QPoint p1, QPoint p2)
{
    // Vertical and horizontal lines are answered directly; other lines give the arctangent of the
    // slope in degrees, strictly between -90 and 90, with y as the canvas has it: (0,0) to (10,10)
    // gives 45.
    if (p1.x() == p2.x())
        return 90;
    if (p1.y() == p2.y())
        return 0;
    return std::atan(double(p2.y() - p1.y()) / double(p2.x() - p1.x())) * 180.0 / std::numbers::pi;
}

std::array<QPoint, 4> LineOutline(QPoint p1, QPoint p2)
{
    const double a = LineAngle(p1, p2);
    const double r = std::fabs(a) * std::numbers::pi / 180.0;
    // u and v make a 3-unit step perpendicular to the line, so the outline reaches 3 units to each
    // side. For a horizontal line u is 0 and v is 3, putting the corners 3 above and 3 below each
    // end.
    const double u = 3 * std::sin(r), v = 3 * std::cos(r);
    auto pt = [](double x, double y) { return QPoint(roundToInt(x), roundToInt(y)); };
    // The sign of the angle decides which perpendicular goes with which corner, so the four points
    // stay in order around the outline for PointInPolygon.
    if (a >= 0)
        return {pt(p1.x() + u, p1.y() - v), pt(p1.x() - u, p1.y() + v), pt(p2.x() - u, p2.y() + v),
                pt(p2.x() + u, p2.y() - v)};
    return {pt(p1.x() - u, p1.y() - v), pt(p1.x() + u, p1.y() + v), pt(p2.x() + u, p2.y() + v),
            pt(p2.x() - u, p2.y() - v)};
}

bool PointInPolygon(const std::array<QPoint, 4>& poly, QPoint p)
{
    // Even-odd ray casting; points on the boundary count as inside.
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const QPoint a = poly[i], b = poly[j];
        // Products are taken in 64 bits; a zero cross product within the edge's bounding box puts
        // p on the edge.
        const long long cross = static_cast<long long>(b.x() - a.x()) * (p.y() - a.y())
                                - static_cast<long long>(b.y() - a.y()) * (p.x() - a.x());
        const bool between = std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y())
                             && std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x());
        if (cross == 0 && between)
            return true;
        // Counts the edges that the horizontal through p crosses to its right; the half-open test
        // counts a vertex shared by two edges once.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double xCross = a.x() + double(b.x() - a.x()) * (p.y() - a.y()) / double(b.y() - a.y());
            if (p.x() < xCross)
                inside = !inside;
        }
    }
    return inside;
}

void FillChecker(Canvas& dc, int x, int y, int height, int width)
{
    // Fills with a pattern brush and then puts the previous brush back; height comes before width
    // in the arguments.
    const Brush old = dc.brush();
    Brush b;
    b.style = Brush::Style::Pattern;
    b.pattern = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    dc.setBrush(b);
    dc.fillRect(QRect(x, y, width, height));
    dc.setBrush(old);
}

} // namespace zq

#pragma once
// Where the values of a printed page landed in a PDF: x of each word's start
// from `pdftotext -bbox`, x and y of each text's ink centroid in a 1200 dpi
// `pdftoppm` image of the page against a reference drawing of the same
// surface. Every text the surface draws is looked for.
#include "base/Rounding.h"
#include "platform/QtCanvas.h"
#include "print/AdjustSurface.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <vector>

namespace zqtest {

// The text outputs of a drawing, in template pixels.
struct TextOp {
    QString text;
    QPoint at;
    QSize extent;
};
class ProbeCanvas : public zq::QtCanvas {
public:
    using QtCanvas::QtCanvas;
    std::vector<TextOp> ops;
    void textOut(int x, int y, const QString& text) override
    {
        ops.push_back({text, QPoint(x, y), textExtent(text)});
        QtCanvas::textOut(x, y, text);
    }
};

// Runs a tool; the problem, or empty.
inline QString runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError());
    if (out)
        *out = p.readAllStandardOutput();
    return {};
}

struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax; // millimetres
};
// The words of one page (0: all pages).
inline std::vector<PdfWord> pdfWords(const QString& pdf, QString& error, int page = 0)
{
    QByteArray html;
    QStringList args{QStringLiteral("-bbox")};
    if (page)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    error = runTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"), &html);
    std::vector<PdfWord> words;
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72;
    for (auto it = re.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                         m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm});
    }
    return words;
}

// The number of pages, -1 when pdfinfo cannot tell.
inline int pdfPageCount(const QString& pdf)
{
    QByteArray info;
    if (!runTool(QStringLiteral("pdfinfo"), {pdf}, &info).isEmpty())
        return -1;
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(QString::fromUtf8(info));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The ink-weighted centre (device pixels) of a region of a grey image.
inline std::optional<QPointF> inkCentroid(const QImage& img, const QRect& r)
{
    double sx = 0, sum = 0, weight = 0;
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = c.left(); x <= c.right(); ++x) {
            const double ink = 255 - line[x];
            sum += ink * y;
            sx += ink * x;
            weight += ink;
        }
    }
    if (weight < 255 * 4)
        return std::nullopt;
    return QPointF(sx / weight, sum / weight);
}

struct PlaceReport {
    std::vector<TextOp> texts; // what the surface draws, in order
    double worst = 0;          // the largest error found, mm
    int wordStarts = 0;        // texts whose word start was measured in x
    QStringList problems;      // texts missing or off by more than the tolerance
};

// Checks page `page` (1-based) of `pdf` against `surface` as the print run
// drew it, shifted by (dx, dy) template pixels. `work` is a folder for the
// page image.
inline PlaceReport checkPlaces(const QString& pdf, const zqp::TZqAdjustDoc& surface, int dx, int dy,
                               const QString& work, int page = 1, double toleranceMm = 0.1)
{
    constexpr double kDpi = 1200, kMmPerPx = 25.4 / 96.0, pxPerTpl = kDpi / 96;
    PlaceReport rep;
    const int tw = surface.Template().TempWidth, th = surface.Template().TempHeight;
    const QRect crop(0, 0, zq::roundToInt((tw + dx + 8) * pxPerTpl), zq::roundToInt((th + dy + 8) * pxPerTpl));
    QImage ref(crop.size(), QImage::Format_Grayscale8);
    ref.fill(Qt::white);
    {
        QPainter p(&ref);
        ProbeCanvas dc(p);
        zq::Mapping m;
        m.windowExt = QSize(tw, th);
        m.viewportExt = QSize(zq::roundToInt(pxPerTpl * tw), zq::roundToInt(pxPerTpl * th));
        dc.setMapping(m);
        surface.PrintTo(dc, dx, dy, false);
        rep.texts = dc.ops;
    }
    QString error;
    const std::vector<PdfWord> words = pdfWords(pdf, error, page);
    if (!error.isEmpty())
        rep.problems << error;
    const QString base = work + QStringLiteral("/page");
    error = runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"), QStringLiteral("-f"),
                     QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"),
                     QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                     QString::number(crop.width()), QStringLiteral("-H"), QString::number(crop.height()),
                     QStringLiteral("-singlefile"), pdf, base});
    if (!error.isEmpty())
        rep.problems << error;
    QImageReader::setAllocationLimit(1024); // a page at 1200 dpi is larger than Qt's default allows
    const QImage printed = QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    if (printed.isNull())
        rep.problems << QStringLiteral("no page image");
    for (const TextOp& op : rep.texts) {
        const double xmm = op.at.x() * kMmPerPx, ymm = op.at.y() * kMmPerPx;
        // The word of the PDF holding this text at this place (a text may be
        // drawn a character at a time, so it may be part of a longer word).
        const PdfWord* word = nullptr;
        for (const PdfWord& w : words)
            if (w.text.contains(op.text) && std::abs(w.yMin - ymm) < 4 && xmm > w.xMin - 1 && xmm < w.xMax + 1)
                word = &w;
        if (!word) {
            rep.problems << QStringLiteral("not in the PDF: %1 at %2, %3 mm").arg(op.text).arg(xmm).arg(ymm);
            continue;
        }
        if (word->text.startsWith(op.text) && std::abs(word->xMin - xmm) < 1) {
            const double ex = std::abs(word->xMin - xmm); // pdftotext's box begins at the pen position
            rep.worst = std::max(rep.worst, ex);
            ++rep.wordStarts;
            if (ex > toleranceMm)
                rep.problems << QStringLiteral("%1: x off by %2 mm").arg(op.text).arg(ex);
        }
        const QRect region(zq::roundToInt((op.at.x() - 2) * pxPerTpl), zq::roundToInt((op.at.y() - 2) * pxPerTpl),
                           zq::roundToInt((op.extent.width() + 4) * pxPerTpl),
                           zq::roundToInt((op.extent.height() + 4) * pxPerTpl));
        const auto c = inkCentroid(printed, region), cRef = inkCentroid(ref, region);
        if (!c || !cRef) {
            rep.problems << QStringLiteral("no ink for %1").arg(op.text);
            continue;
        }
        const double ey = std::abs(c->y() - cRef->y()) / kDpi * 25.4;
        const double ex = std::abs(c->x() - cRef->x()) / kDpi * 25.4;
        rep.worst = std::max({rep.worst, ex, ey});
        if (ex > toleranceMm || ey > toleranceMm)
            rep.problems << QStringLiteral("%1: ink off by %2, %3 mm").arg(op.text).arg(ex).arg(ey);
    }
    return rep;
}

} // namespace zqtest

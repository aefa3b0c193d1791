#pragma once
// A reader of PWG raster (PWG 5102.4), the format IPP Everywhere printers
// receive: "RaS2", then per page a 1796-byte big-endian header and the page's
// lines, each a repeat count and runs of pixels (a control byte 0..127
// repeats the next pixel that many times plus one; 129..255 copies 257 - n
// literal pixels; 128 fills the rest of the line with white). Only the
// 8-bit grey pages the test printers ask for are decoded.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstring>
#include <vector>

namespace zqtest {

struct PwgPage {
    int dpiX = 0, dpiY = 0;
    double pageWidthPt = 0, pageHeightPt = 0; // PageSize of the header
    QString sizeName;                         // cupsPageSizeName ("iso_a4_210x297mm")
    QImage image;                             // Grayscale8, one pixel a printer dot
};

inline quint32 pwgU32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// The pages of a file; an error text instead when it is not 8-bit grey PWG raster or is cut short.
inline std::vector<PwgPage> readPwgRaster(const QString& path, QString& error)
{
    std::vector<PwgPage> pages;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open ") + path;
        return pages;
    }
    const QByteArray all = f.readAll();
    const auto* p = reinterpret_cast<const uchar*>(all.constData());
    const qsizetype n = all.size();
    if (n < 4 || std::memcmp(p, "RaS2", 4) != 0) {
        error = QStringLiteral("not PWG raster");
        return pages;
    }
    qsizetype at = 4;
    while (at < n) {
        if (n - at < 1796) {
            error = QStringLiteral("page header cut short");
            return pages;
        }
        const uchar* h = p + at;
        at += 1796;
        PwgPage page;
        page.dpiX = int(pwgU32(h + 276));
        page.dpiY = int(pwgU32(h + 280));
        page.pageWidthPt = pwgU32(h + 352);
        page.pageHeightPt = pwgU32(h + 356);
        const int width = int(pwgU32(h + 372)), height = int(pwgU32(h + 376));
        const int bitsPerPixel = int(pwgU32(h + 388)), bytesPerLine = int(pwgU32(h + 392));
        page.sizeName = QString::fromLatin1(reinterpret_cast<const char*>(h + 1732)).left(63);
        if (bitsPerPixel != 8 || bytesPerLine != width || width <= 0 || height <= 0 || width > 20000
            || height > 30000) {
            error = QStringLiteral("unexpected page: %1 x %2, %3 bits").arg(width).arg(height).arg(bitsPerPixel);
            return pages;
        }
        page.image = QImage(width, height, QImage::Format_Grayscale8);
        int y = 0;
        while (y < height) {
            if (at >= n) {
                error = QStringLiteral("page data cut short");
                return pages;
            }
            const int repeat = p[at++] + 1;
            uchar* line = page.image.scanLine(y);
            int x = 0;
            while (x < width) {
                if (at >= n) {
                    error = QStringLiteral("line cut short");
                    return pages;
                }
                const int c = p[at++];
                if (c == 128) {
                    std::memset(line + x, 255, size_t(width - x));
                    x = width;
                } else if (c < 128) {
                    if (at >= n || x + c + 1 > width) {
                        error = QStringLiteral("bad run");
                        return pages;
                    }
                    std::memset(line + x, p[at++], size_t(c + 1));
                    x += c + 1;
                } else {
                    const int count = 257 - c;
                    if (at + count > n || x + count > width) {
                        error = QStringLiteral("bad literal run");
                        return pages;
                    }
                    std::memcpy(line + x, p + at, size_t(count));
                    at += count;
                    x += count;
                }
            }
            for (int r = 1; r < repeat && y + r < height; ++r)
                std::memcpy(page.image.scanLine(y + r), line, size_t(width));
            y += repeat;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace zqtest

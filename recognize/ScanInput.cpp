/*
 * Turns a scanned file's bytes into a BGR OpenCV image plus the resolution the file records.
 * DecodeScan chooses a decoder by the leading bytes: poppler renders a PDF's first page at 300
 * dpi, leptonica decodes TIFF, and QImage decodes JPEG, PNG and BMP. RecordedDpi then reads the
 * resolution from that format's own header fields, giving 0 when it finds none. LoadScan reads a
 * file from disk and passes its bytes to DecodeScan. MatFromImage and ImageFromMat convert between
 * Qt's RGB order and OpenCV's BGR.
 */
#include "ScanInput.h"

#include "base/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <leptonica/allheaders.h>
#include <opencv2/imgproc.hpp>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <memory>

namespace zq::rec {

namespace {

// Reads four bytes at `at` as a big-endian unsigned value, and the caller must keep at+3 inside b;
// for example, 00 00 0B 13 gives 2835.
quint32 be32(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
           | quint8(b[at + 3]);
}

quint32 read32(const QByteArray& b, qsizetype at, bool little)
{
    if (!little)
        return be32(b, at);
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16)
           | (quint32(quint8(b[at + 3])) << 24);
}

quint16 read16(const QByteArray& b, qsizetype at, bool little)
{
    return little ? quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8))
                  : quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Walks the PNG chunks that follow the 8-byte signature. Each chunk is a length, a type, its data
// and a CRC, so the next chunk starts at at+12+len. The walk stops at IDAT or IEND, since pHYs
// must come before them.
double pngDpi(const QByteArray& b)
{
    for (qsizetype at = 8; at + 12 <= b.size();) {
        const quint32 len = be32(b, at);
        if (len > quint32(b.size()) || at + 12 + qsizetype(len) > b.size())
            return 0;
        const QByteArray type = b.mid(at + 4, 4);
        if (type == "pHYs" && len >= 9) {
            const quint32 ppu = be32(b, at + 8);
            // The x-axis pixels per metre times 0.0254 gives pixels per inch, so 11811 gives about
            // 300 dpi. Unit 0 states only an aspect ratio and gives 0.
            return quint8(b[at + 16]) == 1 ? ppu * 0.0254 : 0; // unit 1: per metre
        }
        if (type == "IDAT" || type == "IEND")
            return 0;
        at += 12 + len;
    }
    return 0;
}

// Only a JFIF APP0 segment directly after SOI counts, so a JPEG that opens with another segment
// gives 0.
double jpegDpi(const QByteArray& b)
{
    // JFIF APP0 right after SOI: "JFIF\0", version, unit, x density, y density.
    if (b.size() < 18 || quint8(b[2]) != 0xFF || quint8(b[3]) != 0xE0 || b.mid(6, 5) != QByteArray("JFIF\0", 5))
        return 0;
    const int unit = quint8(b[13]);
    const int density = read16(b, 14, false);
    if (unit == 1)
        return density;
    // A unit of 2 means dots per centimetre, so 118 gives about 299.7 dpi.
    if (unit == 2)
        return density * 2.54;
    return 0;
}

double bmpDpi(const QByteArray& b)
{
    if (b.size() < 46)
        return 0;
    // This is the BMP info header's horizontal pixels per metre, stored little-endian. For
    // example, 3780 gives about 96 dpi.
    const quint32 ppm = read32(b, 38, true);
    return ppm > 0 ? ppm * 0.0254 : 0;
}

// Reads only the first IFD, whose entries are 12 bytes each: tag, type, count, then a value or an
// offset. When no ResolutionUnit tag (296) is present, the unit defaults to inches; any unit other
// than 2 or 3 gives 0.
double tiffDpi(const QByteArray& b)
{
    if (b.size() < 8)
        return 0;
    const bool little = b.startsWith("II");
    const qsizetype ifd = read32(b, 4, little);
    if (ifd < 8 || ifd + 2 > b.size())
        return 0;
    const int count = read16(b, ifd, little);
    double x = 0;
    int unit = 2; // inches unless the file says otherwise
    for (int i = 0; i < count; ++i) {
        const qsizetype e = ifd + 2 + qsizetype(i) * 12;
        if (e + 12 > b.size())
            return 0;
        const int tag = read16(b, e, little), type = read16(b, e + 2, little);
        // XResolution is read only when it is stored as a RATIONAL; its numerator and denominator
        // sit at the given offset.
        if (tag == 282 && type == 5) { // XResolution, a rational at an offset
            const qsizetype off = read32(b, e + 8, little);
            if (off < 0 || off + 8 > b.size())
                return 0;
            const quint32 num = read32(b, off, little), den = read32(b, off + 4, little);
            // A zero denominator gives 0 rather than dividing by zero.
            x = den ? double(num) / den : 0;
        } else if (tag == 296) {
            // A SHORT value fills the first two bytes of the value field, and read16 reads it
            // correctly in either byte order.
            unit = read16(b, e + 8, little);
        }
    }
    if (unit == 3)
        return x * 2.54;
    return unit == 2 ? x : 0;
}

// The first image of a TIFF file, or nothing when it cannot be read.
cv::Mat decodeTiff(const QByteArray& bytes)
{
    PIX* raw = pixReadMemTiff(reinterpret_cast<const l_uint8*>(bytes.constData()), size_t(bytes.size()), 0);
    if (!raw)
        return {};
    // Converting every bit depth to 32 bits per pixel lets one copy loop handle them all.
    PIX* rgb = pixConvertTo32(raw);
    pixDestroy(&raw);
    if (!rgb)
        return {};
    const int w = int(pixGetWidth(rgb)), h = int(pixGetHeight(rgb)), wpl = int(pixGetWpl(rgb));
    cv::Mat out;
    // An image over the pixel limit leaves out empty, which DecodeScan reports as unreadable.
    if (double(w) * h <= kMaxScanPixels) {
        out.create(h, w, CV_8UC3);
        const l_uint32* data = pixGetData(rgb);
        for (int y = 0; y < h; ++y) {
            const l_uint32* line = data + size_t(y) * size_t(wpl);
            auto* o = out.ptr<cv::Vec3b>(y);
            for (int x = 0; x < w; ++x) { // 0xRRGGBBAA in each word
                const l_uint32 px = line[x];
                // The bytes are stored blue, green, red to match OpenCV's channel order.
                o[x] = cv::Vec3b(uchar(px >> 8), uchar(px >> 16), uchar(px >> 24));
            }
        }
    }
    pixDestroy(&rgb);
    return out;
}

ScanImage renderPdf(const QByteArray& bytes, const QString& name)
{
    const std::vector<char> data(bytes.begin(), bytes.end());
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(data.data(), int(data.size())));
    if (!doc || doc->is_locked() || doc->pages() < 1)
        throw Error(QStringLiteral("无法读取PDF文件：%1").arg(name));
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (!page)
        throw Error(QStringLiteral("无法读取PDF文件：%1").arg(name));
    const double dpi = 300;
    const poppler::rectf box = page->page_rect(poppler::media_box);
    // PDF sizes are in points, 72 to the inch. An A4 page of 595×842 pt at 300 dpi is about
    // 2479×3508, or 8.7 million pixels, and this limit is checked before any rendering.
    if (box.width() * box.height() / (72.0 * 72.0) * dpi * dpi > kMaxScanPixels)
        throw Error(QStringLiteral("PDF页面太大，无法识别：%1").arg(name));
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_rgb24);
    poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid() || img.width() < 1 || img.height() < 1)
        throw Error(QStringLiteral("无法读取PDF文件：%1").arg(name));
    // This Mat only wraps poppler's buffer without owning it; cvtColor copies the pixels into
    // s.bgr before img is destroyed.
    cv::Mat rgb(img.height(), img.width(), CV_8UC3, img.data(), size_t(img.bytes_per_row()));
    ScanImage s;
    cv::cvtColor(rgb, s.bgr, cv::COLOR_RGB2BGR);
    // The recorded resolution here is the rendering resolution, because a PDF carries physical
    // sizes and no scan resolution.
    s.dpi = dpi;
    return s;
}

} // namespace

double RecordedDpi(const QByteArray& b)
{
    if (b.startsWith("\x89PNG"))
        return pngDpi(b);
    if (b.startsWith("\xFF\xD8"))
        return jpegDpi(b);
    if (b.startsWith("BM"))
        return bmpDpi(b);
    if (b.startsWith("II*") || b.startsWith("MM\0*"))
        return tiffDpi(b);
    return 0;
}

ScanImage DecodeScan(const QByteArray& bytes, const QString& name)
{
    if (bytes.startsWith("%PDF"))
        return renderPdf(bytes, name);
    // Files are classified by their signature first, so an unsupported type gets its own message
    // instead of a decode failure.
    const bool known = bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8") || bytes.startsWith("BM")
                       || bytes.startsWith("II*") || bytes.startsWith(QByteArray("MM\0*", 4));
    if (!known)
        throw Error(QStringLiteral("不是可识别的图片文件（JPEG、PNG、TIFF、BMP或PDF）：%1").arg(name));
    // Qt decodes JPEG, PNG and BMP; leptonica (which Tesseract brings) TIFF.
    cv::Mat img;
    if (bytes.startsWith("II*") || bytes.startsWith(QByteArray("MM\0*", 4)))
        img = decodeTiff(bytes);
    else if (const QImage q = QImage::fromData(bytes); !q.isNull())
        img = MatFromImage(q);
    // A QImage that fails to decode leaves img empty, which ends up here.
    if (img.empty() || img.cols < 1 || img.rows < 1)
        throw Error(QStringLiteral("图片文件已损坏，无法读取：%1").arg(name));
    if (double(img.cols) * img.rows > kMaxScanPixels)
        throw Error(QStringLiteral("图片太大，无法识别：%1").arg(name));
    ScanImage s;
    s.bgr = img;
    // This stays 0 when the header records no resolution, which leaves the caller's Options.dpi to
    // supply one.
    s.dpi = RecordedDpi(bytes);
    return s;
}

ScanImage LoadScan(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件：%1").arg(path));
    // Files over 1 GiB are refused before readAll loads them into memory.
    if (f.size() > qint64(1) << 30)
        throw Error(QStringLiteral("图片太大，无法识别：%1").arg(path));
    return DecodeScan(f.readAll(), QFileInfo(path).fileName());
}

cv::Mat MatFromImage(const QImage& image)
{
    // Converting to RGB888 fixes the layout at 3 bytes per pixel. The view shares rgb's bits, and
    // cvtColor makes the owned copy.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

QImage ImageFromMat(const cv::Mat& m)
{
    cv::Mat rgb;
    if (m.channels() == 1)
        cv::cvtColor(m, rgb, cv::COLOR_GRAY2RGB);
    else
        cv::cvtColor(m, rgb, cv::COLOR_BGR2RGB);
    // The view borrows rgb's buffer; convertToFormat makes an independent copy, so the result
    // outlives the local rgb.
    QImage view(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888);
    return view.convertToFormat(QImage::Format_RGB32);
}

} // namespace zq::rec

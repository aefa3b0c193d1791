#pragma once
// A scan of a blank form as the recognition reads it: colour pixels and the
// resolution the scanner or the file says they were taken at.
#include <QByteArray>
#include <QString>
#include <opencv2/core.hpp>

class QImage;

namespace zq::rec {

struct ScanImage {
    cv::Mat bgr;    // 8-bit, three channels
    double dpi = 0; // 0: the file records none
};

// The largest scan taken in (pixels): an A3 page at 600 dpi, with room.
inline constexpr double kMaxScanPixels = 120e6;

// Reads a JPEG, PNG, TIFF or BMP file, or the first page of a PDF (rendered at
// 300 dpi). Throws zq::Error in the user's words for a missing, damaged or
// oversized file.
ScanImage LoadScan(const QString& path);
ScanImage DecodeScan(const QByteArray& bytes, const QString& nameForMessages);

// The resolution a picture file records (PNG pHYs, JFIF density, BMP pixels
// per metre, TIFF XResolution); 0 when it records none or the bytes are damaged.
double RecordedDpi(const QByteArray& bytes);

// Conversions between Qt's images and the recognition's.
cv::Mat MatFromImage(const QImage& image); // any format in, BGR out
QImage ImageFromMat(const cv::Mat& bgr);   // BGR or grey in, RGB32 out

} // namespace zq::rec

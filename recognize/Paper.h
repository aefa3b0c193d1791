#pragma once
// The paper on the scanner bed: found, straightened and cropped.
#include <opencv2/core.hpp>

namespace zq::rec {

struct PaperFind {
    bool onBed = false;          // a sheet was told apart from the bed around it
    cv::RotatedRect sheet;       // where it lies in the scan (the whole scan when not on a bed)
    double angle = 0;            // degrees the sheet is turned (positive: clockwise on screen)
    bool angleFromLines = false; // no bed: the angle comes from the form's own long lines
};

// Skew beyond this is not a scan of a form lying on the bed; it is refused.
inline constexpr double kMaxSkewDegrees = 5.5;

// Finds the sheet: the large bright region against a darker bed. When the
// scan is the sheet itself, the skew is read from the form's long
// horizontal lines instead (0 when it has none).
PaperFind FindPaper(const cv::Mat& bgr);

// The skew of long, nearly horizontal lines in a grey picture, in degrees (0 when none).
double LineSkew(const cv::Mat& gray);

// The sheet turned upright and cut out of the scan.
cv::Mat Straighten(const cv::Mat& bgr, const PaperFind& paper);

} // namespace zq::rec

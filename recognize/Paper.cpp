/*
 * Finds the sheet of paper in a colour scan and turns it upright. FindPaper first looks for a
 * large, nearly rectangular bright region that is clearly lighter than the bed around it. When
 * none qualifies, it treats the whole scan as the sheet and takes the skew from the form's long
 * horizontal lines through LineSkew. Straighten then uses that PaperFind: it rotates about the
 * sheet's centre and, for a sheet on the bed, crops to the sheet's upright size, filling uncovered
 * corners white.
 */
#include "Paper.h"

#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zq::rec {

namespace {

// The angle of a rotated rectangle's side nearest to horizontal, in (-45, 45].
double uprightAngle(const cv::RotatedRect& r, cv::Size2f& upright)
{
    // Each quarter turn also swaps the sides, so the size stays matched to the angle: angle 88
    // with size 200×300 becomes -2 with 300×200.
    double a = r.angle;
    cv::Size2f s = r.size;
    while (a > 45) {
        a -= 90;
        std::swap(s.width, s.height);
    }
    while (a <= -45) {
        a += 90;
        std::swap(s.width, s.height);
    }
    upright = s;
    return a;
}

} // namespace

double LineSkew(const cv::Mat& gray)
{
    // Work at about 100 dpi: long lines stay, the cost stays small.
    const double f = std::min(1.0, 1200.0 / std::max(gray.cols, gray.rows));
    cv::Mat small, ink;
    cv::resize(gray, small, {}, f, f, cv::INTER_AREA);
    cv::adaptiveThreshold(small, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 20);
    std::vector<cv::Vec4i> segs;
    // A segment needs 100 votes and a quarter of the reduced width in length, and may bridge gaps
    // of 3 pixels; angles are tried in tenths of a degree.
    cv::HoughLinesP(ink, segs, 1, CV_PI / 1800, 100, small.cols / 4.0, 3);
    std::vector<double> angles;
    for (const cv::Vec4i& s : segs) {
        // Image y grows downward, so a positive angle means the right end sits lower; segments
        // steeper than 10 degrees are left out.
        const double a = std::atan2(double(s[3] - s[1]), double(s[2] - s[0])) * 180 / CV_PI;
        if (std::abs(a) <= 10)
            angles.push_back(a);
    }
    if (angles.empty())
        return 0;
    // The median ignores a few stray slanted segments; with an even count it takes the upper of
    // the two middle values.
    std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
    return angles[angles.size() / 2];
}

PaperFind FindPaper(const cv::Mat& bgr)
{
    PaperFind p;
    p.sheet = cv::RotatedRect(cv::Point2f(bgr.cols / 2.0f, bgr.rows / 2.0f),
                              cv::Size2f(float(bgr.cols), float(bgr.rows)), 0);
    cv::Mat gray, blurred, bright;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(gray, blurred, {5, 5}, 0);
    const double level = cv::threshold(blurred, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // A sheet is told apart only when the bed is clearly darker than it.
    cv::Scalar inMean, outMean;
    // The opening kernel grows with the scan and is forced odd: a short side of 2480 pixels gives
    // 12 | 1 = 13.
    const int k = std::max(3, std::min(bgr.cols, bgr.rows) / 200) | 1;
    cv::morphologyEx(bright, bright, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bright, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
        return cv::contourArea(a) < cv::contourArea(b);
    });
    bool found = false;
    if (largest != contours.end()) {
        std::vector<cv::Point> hull;
        cv::convexHull(*largest, hull);
        const double area = cv::contourArea(hull), whole = double(bgr.cols) * bgr.rows;
        const cv::RotatedRect r = cv::minAreaRect(hull);
        cv::Mat mask = cv::Mat::zeros(gray.size(), CV_8UC1);
        cv::fillConvexPoly(mask, hull, 255);
        // ~mask covers everything outside the hull, so the two means compare the sheet with the
        // bed.
        const double inside = cv::mean(gray, mask)[0], outside = cv::mean(gray, ~mask)[0];
        // A sheet: a large, nearly rectangular bright region with a darker
        // bed showing on some side of it.
        const bool rectangular = area > 0.97 * r.size.area();
        const bool bedShows = area < 0.97 * whole && inside - outside > 25 && level > 40;
        if (area > 0.15 * whole && rectangular && bedShows) {
            found = true;
            p.onBed = true;
            cv::Size2f upright;
            p.angle = uprightAngle(r, upright);
            p.sheet = cv::RotatedRect(r.center, upright, float(p.angle));
        }
    }
    if (!found) {
        p.angle = LineSkew(gray);
        // LineSkew returns 0 when it keeps no line, so angleFromLines stays false then.
        p.angleFromLines = p.angle != 0;
        p.sheet = cv::RotatedRect(p.sheet.center, p.sheet.size, float(p.angle));
    }
    return p;
}

cv::Mat Straighten(const cv::Mat& bgr, const PaperFind& paper)
{
    cv::Size out(int(std::lround(paper.sheet.size.width)), int(std::lround(paper.sheet.size.height)));
    if (!paper.onBed) // the whole scan turned: keep its size, fill the corners white
        out = bgr.size();
    out.width = std::max(out.width, 1);
    out.height = std::max(out.height, 1);
    // A sheet on the bed is warped even when unturned, because it still has to be cut out.
    if (paper.angle == 0 && !paper.onBed)
        return bgr.clone();
    // OpenCV turns positive angles counter-clockwise, undoing a clockwise tilt; the two added
    // terms then move the sheet's centre to the output's centre, which crops it.
    cv::Mat m = cv::getRotationMatrix2D(paper.sheet.center, paper.angle, 1.0);
    m.at<double>(0, 2) += out.width / 2.0 - paper.sheet.center.x;
    m.at<double>(1, 2) += out.height / 2.0 - paper.sheet.center.y;
    cv::Mat page;
    cv::warpAffine(bgr, page, m, out, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
    return page;
}

} // namespace zq::rec

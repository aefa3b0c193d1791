#pragma once
// What a straightened blank form is made of, found by morphology on its ink:
// ruled lines, the boxes and table cells they enclose, lone underlines, small
// check boxes, filled areas and barcodes (to be left alone), and the blocks of
// printed text. Every step is a pure function of its inputs.
#include <opencv2/core.hpp>
#include <vector>

namespace zq::rec {

// Scan pixels and millimetres at one resolution.
struct Scale {
    double dpi = 300;
    int px(double mm) const;
    double mm(double px) const { return px * 25.4 / dpi; }
};

// The ink of a page (255 where printed): each pixel as dark as its darkest
// channel, so red and blue inks count; uneven light divided out; pale
// security patterns stay paper.
cv::Mat Binarize(const cv::Mat& bgr, const Scale& s, cv::Mat* normalized = nullptr);

struct LineMasks {
    cv::Mat horz, vert;             // ruled lines, at least kMinLineMm long
    cv::Mat solid;                  // filled areas (heading bars, logo parts) and barcodes
    std::vector<cv::Rect> filled;   // filled areas, each as its box
    std::vector<cv::Rect> barcodes; // rows of bars
    int thickness = 1;              // the usual line thickness, pixels
};
inline constexpr double kMinLineMm = 4.0;

// With the normalised page, lines are looked for in fainter ink than text
// (a 0.1 mm rule scanned at 200 dpi is grey, not black).
LineMasks FindLines(const cv::Mat& ink, const Scale& s, const cv::Mat& normalized = cv::Mat());
// Ink lighter than this still counts as part of a ruled line.
inline constexpr int kFaintLineLevel = 205;
// A filled area is at least this dark.
inline constexpr int kSolidLevel = 110;

// Boxes enclosed by ruled lines that hold no smaller box, each from line
// centre to line centre; the outer frame of a form holds boxes and is not one.
std::vector<cv::Rect> FindCells(const LineMasks& m, const Scale& s);

// A horizontal line touching no other line, at least kMinRuleMm long (the
// month and day blanks of a date are short).
inline constexpr double kMinRuleMm = 5.0;
struct Rule {
    int x1 = 0, x2 = 0, y = 0;
};
std::vector<Rule> FindLoneRules(const LineMasks& m, const Scale& s);

// Small empty squares (2.5 to 7 mm) drawn as a thin, even outline.
std::vector<cv::Rect> FindCheckBoxes(const cv::Mat& ink, const Scale& s);

// Blocks of printed text: the ink that is neither line, nor filled area, nor
// check box, joined into words and spaced-out labels, never across a ruled
// line. Sorted top to bottom, then left to right.
std::vector<cv::Rect> FindTextBlocks(const cv::Mat& ink, const LineMasks& m, const std::vector<cv::Rect>& checks,
                                     const Scale& s);

} // namespace zq::rec

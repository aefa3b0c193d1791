#include "Structure.h"

#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <cmath>

namespace zq::rec {

namespace {

cv::Mat box(int w, int h) { return cv::getStructuringElement(cv::MORPH_RECT, {std::max(w, 1), std::max(h, 1)}); }

// Connected components with their boxes (label 0, the background, left out).
std::vector<cv::Rect> componentBoxes(const cv::Mat& mask, cv::Mat* labels = nullptr, std::vector<int>* areas = nullptr)
{
    cv::Mat lab, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, lab, stats, centroids, 8, CV_32S);
    std::vector<cv::Rect> out;
    for (int i = 1; i < n; ++i) {
        out.emplace_back(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                         stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        if (areas)
            areas->push_back(stats.at<int>(i, cv::CC_STAT_AREA));
    }
    if (labels)
        *labels = lab;
    return out;
}

int contourDepth(const std::vector<cv::Vec4i>& hier, int i)
{
    int d = 0;
    for (int p = hier[size_t(i)][3]; p >= 0; p = hier[size_t(p)][3])
        ++d;
    return d;
}

} // namespace

int Scale::px(double mm) const { return std::max(1, int(std::lround(mm * dpi / 25.4))); }

cv::Mat Binarize(const cv::Mat& bgr, const Scale& s, cv::Mat* normalized)
{
    std::vector<cv::Mat> ch;
    cv::split(bgr, ch);
    cv::Mat dark;
    if (ch.size() >= 3)
        dark = cv::min(cv::min(ch[0], ch[1]), ch[2]);
    else
        dark = ch[0];
    // The paper's own brightness, from the brightest pixels around each place:
    // a maximum over 15 mm passes over lines, text and heading bars.
    const double f = 1.0 / 8;
    cv::Mat small, bg;
    cv::resize(dark, small, {}, f, f, cv::INTER_AREA);
    const int k = std::max(3, int(s.px(15) * f)) | 1;
    cv::dilate(small, bg, box(k, k));
    cv::GaussianBlur(bg, bg, {k, k}, 0);
    cv::max(bg, 1, bg);
    cv::resize(bg, bg, dark.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat norm;
    cv::divide(dark, bg, norm, 255.0);
    cv::Mat ink;
    cv::threshold(norm, ink, 170, 255, cv::THRESH_BINARY_INV);
    if (normalized)
        *normalized = norm;
    return ink;
}

LineMasks FindLines(const cv::Mat& ink, const Scale& s, const cv::Mat& normalized)
{
    LineMasks m;
    cv::Mat faint;
    if (normalized.empty())
        faint = ink;
    else
        cv::threshold(normalized, faint, kFaintLineLevel, 255, cv::THRESH_BINARY_INV);
    // Gaps of a pixel in a faint line are bridged; the gaps between printed
    // characters are wider and stay, so a row of strokes never joins into a line.
    const int minLen = s.px(kMinLineMm);
    cv::Mat bridged;
    cv::morphologyEx(faint, bridged, cv::MORPH_CLOSE, box(2, 1));
    cv::morphologyEx(bridged, m.horz, cv::MORPH_OPEN, box(minLen, 1));
    cv::morphologyEx(faint, bridged, cv::MORPH_CLOSE, box(1, 2));
    cv::morphologyEx(bridged, m.vert, cv::MORPH_OPEN, box(1, minLen));
    // A short piece stands alone only as a stroke of large print: a line is
    // long, or meets a line across it.
    auto keepLines = [&](cv::Mat& mine, const cv::Mat& across, bool horizontal) {
        cv::Mat reach;
        cv::dilate(across, reach, box(5, 5));
        cv::Mat labels;
        const std::vector<cv::Rect> parts = componentBoxes(mine, &labels);
        std::vector<char> keep(parts.size() + 1, 0);
        const int longLine = s.px(8);
        for (size_t i = 0; i < parts.size(); ++i)
            keep[i + 1] = (horizontal ? parts[i].width : parts[i].height) >= longLine
                          || cv::countNonZero(reach(parts[i]) & (labels(parts[i]) == int(i + 1))) > 0;
        for (int y = 0; y < mine.rows; ++y) {
            uchar* p = mine.ptr<uchar>(y);
            const int* l = labels.ptr<int>(y);
            for (int x = 0; x < mine.cols; ++x)
                if (p[x] && !keep[size_t(l[x])])
                    p[x] = 0;
        }
    };
    const cv::Mat h0 = m.horz.clone();
    keepLines(m.horz, m.vert, true);
    keepLines(m.vert, h0, false);

    // Filled areas: ink solid over 2 mm both ways. Lines and print are
    // thinner, even small dense characters blurred together at 200 dpi.
    // Only dark ink counts: the grey between blurred strokes does not.
    const int t = s.px(2.0);
    cv::Mat solid;
    if (normalized.empty())
        solid = ink.clone();
    else
        cv::threshold(normalized, solid, kSolidLevel, 255, cv::THRESH_BINARY_INV);
    cv::morphologyEx(solid, solid, cv::MORPH_OPEN, box(t, t));
    std::vector<int> areas;
    const std::vector<cv::Rect> blobs = componentBoxes(solid, nullptr, &areas);
    const int minArea = s.px(4) * s.px(4);
    m.solid = cv::Mat::zeros(ink.size(), CV_8UC1);
    for (size_t i = 0; i < blobs.size(); ++i)
        if (areas[i] >= minArea)
            m.filled.push_back(blobs[i]);
    cv::dilate(solid, m.solid, box(s.px(1.2), s.px(1.2)));

    // Barcodes: eight or more upright bars side by side with narrow gaps.
    std::vector<cv::Rect> bars;
    for (const cv::Rect& r : componentBoxes(m.vert))
        if (r.height >= s.px(4) && r.width <= s.px(1.5))
            bars.push_back(r);
    std::sort(bars.begin(), bars.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    std::vector<bool> used(bars.size(), false);
    for (size_t i = 0; i < bars.size(); ++i) {
        if (used[i])
            continue;
        cv::Rect group = bars[i];
        std::vector<size_t> members{i};
        for (size_t j = i + 1; j < bars.size(); ++j) {
            if (used[j])
                continue;
            const cv::Rect& b = bars[j];
            if (b.x - (group.x + group.width) > s.px(2.0))
                break;
            const int overlap = std::min(b.y + b.height, group.y + group.height) - std::max(b.y, group.y);
            if (overlap >= 0.7 * std::min(b.height, group.height)) {
                group |= b;
                members.push_back(j);
            }
        }
        if (members.size() >= 8) {
            for (size_t j : members)
                used[j] = true;
            const int pad = s.px(0.8);
            cv::Rect r(group.x - pad, group.y - pad, group.width + 2 * pad, group.height + 2 * pad);
            r &= cv::Rect(0, 0, ink.cols, ink.rows);
            m.barcodes.push_back(r);
            m.solid(r).setTo(255);
        }
    }
    m.horz &= ~m.solid;
    m.vert &= ~m.solid;

    // The usual thickness: the median of the long horizontal lines' ink per column.
    std::vector<double> th;
    std::vector<int> hAreas;
    const std::vector<cv::Rect> hs = componentBoxes(m.horz, nullptr, &hAreas);
    for (size_t i = 0; i < hs.size(); ++i)
        if (hs[i].width >= 2 * minLen)
            th.push_back(double(hAreas[i]) / hs[i].width);
    if (!th.empty()) {
        std::nth_element(th.begin(), th.begin() + th.size() / 2, th.end());
        m.thickness = std::max(1, int(std::lround(th[th.size() / 2])));
    }
    return m;
}

std::vector<cv::Rect> FindCells(const LineMasks& m, const Scale& s)
{
    cv::Mat lines = m.horz | m.vert;
    cv::dilate(lines, lines, box(3, 3));
    std::vector<std::vector<cv::Point>> cs;
    std::vector<cv::Vec4i> hier;
    cv::findContours(lines, cs, hier, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
    const int minSide = s.px(2.5);
    const double page = double(lines.cols) * lines.rows;
    // The hole's edge lies on the inner edge of the widened line: out to its centre.
    const int e = (m.thickness + 2) / 2;
    std::vector<cv::Rect> cells;
    for (int i = 0; i < int(cs.size()); ++i) {
        if (contourDepth(hier, i) % 2 == 0)
            continue; // the outside of a component, not a hole
        const cv::Rect b = cv::boundingRect(cs[size_t(i)]);
        if (b.width < minSide || b.height < minSide || double(b.area()) > 0.9 * page)
            continue;
        if (cv::contourArea(cs[size_t(i)]) < 0.8 * b.area())
            continue; // not a box (a round shape, a jagged gap)
        bool leaf = true;
        for (int c = hier[size_t(i)][2]; c >= 0 && leaf; c = hier[size_t(c)][0]) {
            const cv::Rect cb = cv::boundingRect(cs[size_t(c)]);
            if (cb.width > 0.6 * b.width || cb.height > 0.6 * b.height)
                leaf = false; // a line dividing the box
            for (int g = hier[size_t(c)][2]; g >= 0 && leaf; g = hier[size_t(g)][0]) {
                const cv::Rect gb = cv::boundingRect(cs[size_t(g)]);
                if (gb.width >= minSide && gb.height >= minSide)
                    leaf = false; // a box inside
            }
        }
        if (leaf)
            cells.emplace_back(b.x - e, b.y - e, b.width + 2 * e, b.height + 2 * e);
    }
    std::sort(cells.begin(), cells.end(),
              [](const cv::Rect& a, const cv::Rect& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    return cells;
}

std::vector<Rule> FindLoneRules(const LineMasks& m, const Scale& s)
{
    cv::Mat lines = m.horz | m.vert;
    cv::dilate(lines, lines, box(3, 3));
    std::vector<Rule> out;
    for (const cv::Rect& r : componentBoxes(lines))
        if (r.height <= s.px(1.2) + 2 && r.width >= s.px(kMinRuleMm))
            out.push_back({r.x + 1, r.x + r.width - 1, r.y + r.height / 2});
    std::sort(out.begin(), out.end(),
              [](const Rule& a, const Rule& b) { return std::pair(a.y, a.x1) < std::pair(b.y, b.x1); });
    return out;
}

std::vector<cv::Rect> FindCheckBoxes(const cv::Mat& ink, const Scale& s)
{
    std::vector<std::vector<cv::Point>> cs;
    std::vector<cv::Vec4i> hier;
    cv::findContours(ink.clone(), cs, hier, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    const int lo = s.px(2.5), hi = s.px(7), maxStroke = s.px(0.8);
    std::vector<cv::Rect> out;
    for (size_t i = 0; i < cs.size(); ++i) {
        if (hier[i][3] >= 0)
            continue;
        const cv::Rect r = cv::boundingRect(cs[i]);
        if (r.width < lo || r.height < lo || r.width > hi || r.height > hi)
            continue;
        if (r.width > 1.25 * r.height || r.height > 1.25 * r.width)
            continue;
        if (cv::contourArea(cs[i]) < 0.85 * r.area())
            continue;
        int hole = -1;
        for (int c = hier[i][2]; c >= 0; c = hier[size_t(c)][0])
            if (hole < 0 || cv::contourArea(cs[size_t(c)]) > cv::contourArea(cs[size_t(hole)]))
                hole = c;
        if (hole < 0)
            continue;
        const cv::Rect h = cv::boundingRect(cs[size_t(hole)]);
        if (cv::contourArea(cs[size_t(hole)]) < 0.4 * r.area() || cv::contourArea(cs[size_t(hole)]) < 0.85 * h.area())
            continue;
        const int left = h.x - r.x, right = r.x + r.width - h.x - h.width;
        const int top = h.y - r.y, bottom = r.y + r.height - h.y - h.height;
        if (std::max({left, right, top, bottom}) > maxStroke + 1)
            continue;
        if (std::max({left, right, top, bottom}) > 2 * std::min({left, right, top, bottom}) + 3)
            continue; // strokes of uneven weight: a printed character, not a drawn box
        // The hole's edge runs on the outline's own pixels: look inside it.
        const int in = std::max(2, s.px(0.3));
        const cv::Rect inner(h.x + in, h.y + in, std::max(h.width - 2 * in, 1), std::max(h.height - 2 * in, 1));
        if (cv::countNonZero(ink(inner)) > 0.03 * inner.area())
            continue;
        out.push_back(r);
    }
    return out;
}

std::vector<cv::Rect> FindTextBlocks(const cv::Mat& ink, const LineMasks& m, const std::vector<cv::Rect>& checks,
                                     const Scale& s)
{
    cv::Mat lines = m.horz | m.vert;
    cv::dilate(lines, lines, box(5, 5));
    cv::Mat text = ink & ~lines & ~m.solid;
    for (const cv::Rect& c : checks) {
        const cv::Rect r = cv::Rect(c.x - 2, c.y - 2, c.width + 4, c.height + 4) & cv::Rect(0, 0, ink.cols, ink.rows);
        text(r).setTo(0);
    }
    // Characters of a word, and the parts of one character, grow together;
    // a ruled line between them keeps them apart.
    cv::Mat grown;
    cv::dilate(text, grown, box(s.px(1.0), std::max(1, s.px(0.3))));
    cv::Mat walls;
    cv::dilate(m.vert, walls, box(3, 1));
    grown &= ~walls;
    cv::Mat labels;
    const std::vector<cv::Rect> groups = componentBoxes(grown, &labels);
    std::vector<cv::Rect> tight(groups.size());
    // The tight box of the real ink of each group.
    for (int y = 0; y < text.rows; ++y) {
        const uchar* t = text.ptr<uchar>(y);
        const int* l = labels.ptr<int>(y);
        for (int x = 0; x < text.cols; ++x)
            if (t[x] && l[x] > 0) {
                cv::Rect& r = tight[size_t(l[x] - 1)];
                r = r.area() == 0 ? cv::Rect(x, y, 1, 1) : (r | cv::Rect(x, y, 1, 1));
            }
    }
    std::vector<cv::Rect> out;
    // Specks and the crumbs lines leave where they meet are no text: print
    // is at least 1.6 mm one way ("一" is wide and thin).
    const int big = s.px(1.6), minSide = s.px(0.5), maxH = s.px(20);
    for (const cv::Rect& r : tight)
        if (std::max(r.width, r.height) >= big && std::min(r.width, r.height) >= minSide && r.height <= maxH)
            out.push_back(r);
    std::sort(out.begin(), out.end(),
              [](const cv::Rect& a, const cv::Rect& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    return out;
}

} // namespace zq::rec

/*
 * Turns a scanned form into a list of fields. Recognize checks the scan, finds and straightens the
 * paper, settles the resolution from a given paper size, a given dpi or the file, and prepares a
 * text reader; an Assembler then does the rest in Run. Run finds lines, cells, lone rules, check
 * boxes and text blocks, then runs the field passes in a fixed order: box rows, tables, check
 * boxes, underlines, single cells. Passes mark the cells and text blocks they take as used, the
 * cell searches and free-text label searches skip what is marked, so the order decides which
 * reading wins. Label text is read lazily, once per block, and Finish sorts the fields into
 * reading order and makes their names unique.
 */
#include "Recognizer.h"

#include "Ocr.h"
#include "Structure.h"
#include "base/Error.h"
#include "model/ZqItem.h"

#include <QElapsedTimer>
#include <QSet>
#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace zq::rec {

// Each kind maps to one item kind; a value outside the switch falls back to a plain edit box.
int ItemKindOf(FieldKind k)
{
    switch (k) {
    case FieldKind::Edit: return itEdit;
    case FieldKind::Amount: return itCurrency;
    case FieldKind::Capital: return itUpperCurrency;
    case FieldKind::Date: return itDate;
    case FieldKind::Password: return itPassword;
    case FieldKind::Postal: return itPostalCode;
    case FieldKind::Check: return itCheck;
    case FieldKind::Grid: return itGrid;
    }
    return itEdit;
}

// Keeps letters, digits and underscores only, so "收款人：" gives "收款人" and a label of punctuation
// alone gives an empty name.
QString NameFromLabel(const QString& label)
{
    QString out;
    for (const QChar c : label)
        if (c.isLetterOrNumber() || c == u'_')
            out += c;
    return out;
}

namespace {

// Words that mark a box for a stamp or a signature, not for a value.
const QStringList kStampWords = {QStringLiteral("盖章"),   QStringLiteral("签章"), QStringLiteral("签字"),
                                 QStringLiteral("签名"),   QStringLiteral("印鉴"), QStringLiteral("公章"),
                                 QStringLiteral("专用章"), QStringLiteral("印章")};

// The list adds words that hold neither 章 nor 盖, such as 签字 and 签名.
bool isStampLabel(const QString& name)
{
    // "章" alone marks a stamp even when the words around it are misread.
    return name.contains(u'章') || name.contains(u'盖')
           || std::any_of(kStampWords.begin(), kStampWords.end(), [&](const QString& w) { return name.contains(w); });
}

// The length of the shared part of two spans; zero when they touch, negative by the gap when
// apart: overlap(0,10,5,20) is 5, overlap(0,10,15,20) is -5.
int overlap(int a1, int a2, int b1, int b2) { return std::min(a2, b2) - std::max(a1, b1); }
cv::Point centre(const cv::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
bool near(int a, int b, int tol) { return std::abs(a - b) <= tol; }

QString mmBox(const cv::Rect& r, const Scale& s)
{
    return QStringLiteral("%1,%2 %3×%4mm")
        .arg(s.mm(r.x), 0, 'f', 1)
        .arg(s.mm(r.y), 0, 'f', 1)
        .arg(s.mm(r.width), 0, 'f', 1)
        .arg(s.mm(r.height), 0, 'f', 1);
}

// text stays unset until the block is first read; an empty string means it was read, or no reader
// was ready, and nothing came back.
struct Block {
    cv::Rect box;
    int cell = -1; // the cell holding it; -1 outside every cell
    std::optional<QString> text;
};

struct CellInfo {
    cv::Rect box;
    std::vector<int> blocks; // text blocks inside, in reading order
    bool used = false;       // taken by a row of boxes, a table or a field
    bool filled = false;     // mostly ink
};

// The work of one recognition: what the steps found, shared by the
// assembling steps below.
class Assembler {
public:
    Assembler(const cv::Mat& page, double dpi, TextReader* reader) : m_page(page), m_s{dpi}, m_reader(reader) {}

    void Run(Recognition& r);

private:
    cv::Mat m_page; // shares the pixels of the recognition's page
    Scale m_s;
    TextReader* m_reader;
    cv::Mat m_ink, m_gray;
    LineMasks m_lines;
    std::vector<CellInfo> m_cells;
    std::vector<Block> m_blocks;
    std::vector<Rule> m_rules;
    std::vector<cv::Rect> m_checks;
    std::vector<bool> m_blockUsed;
    std::vector<Field> m_fields;
    QStringList m_notes;
    int m_reads = 0; // lines read by the recogniser

    const QString& Text(int block);
    QString CellText(int cell);
    void MergeSpacedBlocks();
    int CellOf(const cv::Rect& r) const;
    std::optional<int> LeftLabelCell(const cv::Rect& r) const;
    std::optional<int> AboveLabelCell(const cv::Rect& r) const;
    std::optional<int> FreeBlockLeft(const cv::Rect& r, int reach, int below = -1) const;
    std::optional<int> FreeBlockAbove(const cv::Rect& r) const;
    // The label that names a box: a label cell left of it or above it, or
    // free text left of it or above it. Empty when none.
    QString LabelFor(const cv::Rect& r, QString& where);

    void FindBoxRows();
    void FindTables();
    void FindCellFields();
    void FindRuleFields();
    void FindCheckFields();
    void AddField(Field f);
    void ChooseKind(Field& f) const;
    void Finish();
};

// Reads a block once and caches the result, an empty one too, so later calls cost nothing; m_reads
// counts only real reads by a ready reader. Reading uses m_gray, which Run has by then cleared of
// lines and filled areas.
const QString& Assembler::Text(int b)
{
    Block& k = m_blocks[size_t(b)];
    if (!k.text && m_reader && m_reader->Ready())
        ++m_reads;
    if (!k.text)
        k.text = m_reader && m_reader->Ready() ? m_reader->ReadLine(m_gray, k.box, m_s.dpi) : QString();
    return *k.text;
}

// Joins the cell's blocks in the reading order Run sorts them into, with no separator.
QString Assembler::CellText(int c)
{
    QString t;
    for (int b : m_cells[size_t(c)].blocks)
        t += Text(b);
    return t;
}

// The smallest cell holding the rectangle's centre, so a box nested inside a larger one wins; -1
// when no cell holds it.
int Assembler::CellOf(const cv::Rect& r) const
{
    const cv::Point p = centre(r);
    int best = -1;
    for (int i = 0; i < int(m_cells.size()); ++i)
        if (m_cells[size_t(i)].box.contains(p)
            && (best < 0 || m_cells[size_t(i)].box.area() < m_cells[size_t(best)].box.area()))
            best = i;
    return best;
}

void Assembler::MergeSpacedBlocks()
{
    // Labels printed with wide spacing ("收  款  人") are one label: blocks on
    // one line, of one height, in one box, at most a character and a half apart.
    bool merged = true;
    // A merge erases a block and shifts later indices, so the search restarts after each one until
    // a full pass merges nothing; Run calls this before any block index is stored elsewhere.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < m_blocks.size() && !merged; ++i)
            for (size_t j = 0; j < m_blocks.size() && !merged; ++j) {
                if (i == j || m_blocks[i].cell != m_blocks[j].cell)
                    continue;
                const cv::Rect &a = m_blocks[i].box, &b = m_blocks[j].box;
                if (b.x < a.x)
                    continue;
                const int h = std::max(a.height, b.height), hmin = std::min(a.height, b.height);
                const int gap = b.x - (a.x + a.width);
                // With heights 20 and 18 pixels the gap may reach 32 pixels; a block under 60% of
                // the taller one's height, such as 10 beside 20, is not joined.
                if (gap < 0 || gap > 1.6 * h || hmin < 0.6 * h)
                    continue;
                if (overlap(a.y, a.y + a.height, b.y, b.y + b.height) < 0.6 * hmin)
                    continue;
                // Never across a check box or an underline between them.
                const cv::Rect between(a.x + a.width, std::min(a.y, b.y), std::max(gap, 1), h);
                bool blocked = false;
                for (const cv::Rect& c : m_checks)
                    blocked |= (c & between).area() > 0;
                for (const Rule& r : m_rules)
                    blocked |= overlap(r.x1, r.x2, between.x, between.x + between.width) > 0
                               && r.y >= between.y - m_s.px(2) && r.y <= between.y + between.height + m_s.px(2);
                if (blocked)
                    continue;
                // a grows to cover b and b is removed; both share one cell, so the merged block
                // keeps it.
                m_blocks[i].box |= b;
                m_blocks.erase(m_blocks.begin() + long(j));
                merged = true;
            }
    }
}

// The first cell, in cell order, whose right edge meets r's left edge within 1.2 mm and which
// overlaps r by at least half the lower height; a cell without text or mostly ink never serves as
// a label.
std::optional<int> Assembler::LeftLabelCell(const cv::Rect& r) const
{
    const int tol = m_s.px(1.2);
    for (int i = 0; i < int(m_cells.size()); ++i) {
        const CellInfo& c = m_cells[size_t(i)];
        if (c.blocks.empty() || c.filled || !near(c.box.x + c.box.width, r.x, tol))
            continue;
        if (overlap(c.box.y, c.box.y + c.box.height, r.y, r.y + r.height) >= 0.5 * std::min(r.height, c.box.height))
            return i;
    }
    return std::nullopt;
}

// The same test turned: the cell's bottom meets r's top within 1.2 mm and it covers at least 60%
// of the narrower width.
std::optional<int> Assembler::AboveLabelCell(const cv::Rect& r) const
{
    const int tol = m_s.px(1.2);
    for (int i = 0; i < int(m_cells.size()); ++i) {
        const CellInfo& c = m_cells[size_t(i)];
        if (c.blocks.empty() || c.filled || !near(c.box.y + c.box.height, r.y, tol))
            continue;
        if (overlap(c.box.x, c.box.x + c.box.width, r.x, r.x + r.width) >= 0.6 * std::min(r.width, c.box.width))
            return i;
    }
    return std::nullopt;
}

// Text outside the box whose right edge lies between reach to the left of r and 1 mm into r; of
// those, the block ending furthest right, so nearest r, wins. Used blocks, and blocks lying in the
// cell that holds r's centre, are passed over.
std::optional<int> Assembler::FreeBlockLeft(const cv::Rect& r, int reach, int baseline) const
{
    std::optional<int> best;
    for (int i = 0; i < int(m_blocks.size()); ++i) {
        const Block& b = m_blocks[size_t(i)];
        if (m_blockUsed[size_t(i)] || (b.cell >= 0 && m_cells[size_t(b.cell)].box.contains(centre(r))))
            continue;
        const int right = b.box.x + b.box.width;
        if (right > r.x + m_s.px(1) || right < r.x - reach)
            continue;
        if (baseline >= 0) {
            // A label stands clear of its line; ink touching the line's end is
            // part of the drawing (a rounded corner, a bracket).
            if (right > r.x - m_s.px(0.3))
                continue;
            // An underline: the label stands on it or a little above it.
            const int bottom = b.box.y + b.box.height;
            if (bottom < baseline - m_s.px(6) || bottom > baseline + m_s.px(1.5))
                continue;
        } else {
            // Without a baseline the block's vertical middle must lie within r's height.
            const int cy = b.box.y + b.box.height / 2;
            if (cy < r.y || cy > r.y + r.height)
                continue;
        }
        if (!best || right > m_blocks[size_t(*best)].box.x + m_blocks[size_t(*best)].box.width)
            best = i;
    }
    return best;
}

// Only text outside every cell counts: its bottom lies from 8 mm above r's top to 1 mm into r, it
// shares at least half the narrower width with r, and the lowest such block wins.
std::optional<int> Assembler::FreeBlockAbove(const cv::Rect& r) const
{
    std::optional<int> best;
    for (int i = 0; i < int(m_blocks.size()); ++i) {
        const Block& b = m_blocks[size_t(i)];
        if (m_blockUsed[size_t(i)] || b.cell >= 0)
            continue;
        const int bottom = b.box.y + b.box.height;
        if (bottom > r.y + m_s.px(1) || bottom < r.y - m_s.px(8))
            continue;
        if (overlap(b.box.x, b.box.x + b.box.width, r.x, r.x + r.width) < 0.5 * std::min(b.box.width, r.width))
            continue;
        if (!best || bottom > m_blocks[size_t(*best)].box.y + m_blocks[size_t(*best)].box.height)
            best = i;
    }
    return best;
}

// The first search that finds something decides; free text to the left is sought up to 30 mm away.
// Nothing read here is marked used, so one label may name more than one box.
QString Assembler::LabelFor(const cv::Rect& r, QString& where)
{
    if (const auto c = LeftLabelCell(r)) {
        where = QStringLiteral("左侧格子");
        return CellText(*c);
    }
    if (const auto b = FreeBlockLeft(r, m_s.px(30))) {
        where = QStringLiteral("左侧文字");
        return Text(*b);
    }
    if (const auto c = AboveLabelCell(r)) {
        where = QStringLiteral("上方格子");
        return CellText(*c);
    }
    if (const auto b = FreeBlockAbove(r)) {
        where = QStringLiteral("上方文字");
        return Text(*b);
    }
    return {};
}

// Fields pushed straight into m_fields (tables, dates read from print, check boxes) keep the kind
// their pass gave and skip ChooseKind.
void Assembler::AddField(Field f)
{
    ChooseKind(f);
    m_fields.push_back(std::move(f));
}

// Only a plain edit box is refined, by the first word found in its label: 大写, then 日期 or 年月日, then
// 密码, then 邮编 or 邮政编码.
void Assembler::ChooseKind(Field& f) const
{
    const QString n = NameFromLabel(f.label);
    if (f.kind != FieldKind::Edit)
        return;
    if (n.contains(QStringLiteral("大写")))
        f.kind = FieldKind::Capital;
    else if (n.contains(QStringLiteral("日期")) || n.contains(QStringLiteral("年月日")))
        f.kind = FieldKind::Date;
    else if (n.contains(QStringLiteral("密码")))
        f.kind = FieldKind::Password;
    else if (n.contains(QStringLiteral("邮编")) || n.contains(QStringLiteral("邮政编码")))
        f.kind = FieldKind::Postal;
    // dateCols[0] of zero means no columns were measured; a box 253 pixels wide splits 101, 75 and
    // 77, the last part taking the rounding remainder.
    if (f.kind == FieldKind::Date && f.dateCols[0] == 0) {
        // A plain box for a date: year, month and day share it 4 : 3 : 3.
        f.dateType = 0;
        f.dateCols = {f.box.width * 4 / 10, f.box.width * 3 / 10,
                      f.box.width - f.box.width * 4 / 10 - f.box.width * 3 / 10};
    }
    if (f.kind == FieldKind::Postal && f.cells == 0)
        f.cells = 6;
}

// Rows of equal small boxes side by side: amount boxes under their place
// heads, or boxes for the characters of a password, postal code or number.
void Assembler::FindBoxRows()
{
    // Candidates are empty, unfilled cells at most 10 mm wide, sorted left to right. Each unused
    // one starts a row that takes, in x order, cells further right whose gap from the row's last
    // cell is between -0.8 and 3 mm and whose top, height and width match the row's first cell.
    const int tol = m_s.px(0.8), maxW = m_s.px(10);
    std::vector<int> order;
    for (int i = 0; i < int(m_cells.size()); ++i)
        if (m_cells[size_t(i)].blocks.empty() && !m_cells[size_t(i)].filled && m_cells[size_t(i)].box.width <= maxW)
            order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return m_cells[size_t(a)].box.x < m_cells[size_t(b)].box.x; });
    for (int start : order) {
        if (m_cells[size_t(start)].used)
            continue;
        std::vector<int> row{start};
        cv::Rect first = m_cells[size_t(start)].box;
        for (int next : order) {
            const cv::Rect& prev = m_cells[size_t(row.back())].box;
            const cv::Rect& c = m_cells[size_t(next)].box;
            if (m_cells[size_t(next)].used || next == row.back() || c.x <= prev.x)
                continue;
            const int gap = c.x - (prev.x + prev.width);
            if (gap < -tol || gap > m_s.px(3) || !near(c.y, first.y, tol) || !near(c.height, first.height, tol)
                || std::abs(c.width - first.width) > 0.25 * first.width)
                continue;
            // From the third box on, each gap must equal the first gap within 0.8 mm.
            if (row.size() >= 2) {
                const cv::Rect& a = m_cells[size_t(row[0])].box;
                const cv::Rect& b = m_cells[size_t(row[1])].box;
                if (!near(gap, b.x - (a.x + a.width), tol))
                    continue; // the spacing changes: another row
            }
            row.push_back(next);
        }
        // Fewer than four boxes make no row; their cells stay unmarked and may still start or join
        // another row.
        if (row.size() < 4)
            continue;
        cv::Rect span;
        for (int i : row) {
            m_cells[size_t(i)].used = true;
            // A default cv::Rect has area zero, so the first box seeds the span.
            span = span.area() ? (span | m_cells[size_t(i)].box) : m_cells[size_t(i)].box;
        }
        Field f;
        f.box = span;
        f.cells = int(row.size());
        const cv::Rect& a = m_cells[size_t(row[0])].box;
        const cv::Rect& b = m_cells[size_t(row[1])].box;
        // The gap is measured between the first two boxes and clamped at zero where they share a
        // border.
        f.gap = std::max(0, b.x - (a.x + a.width));
        // Place heads: a cell with one character right above each box.
        std::vector<int> heads;
        for (int i = 0; i < int(m_cells.size()); ++i) {
            const CellInfo& c = m_cells[size_t(i)];
            if (!c.blocks.empty() && near(c.box.y + c.box.height, span.y, tol)
                && overlap(c.box.x, c.box.x + c.box.width, span.x, span.x + span.width) > 0.7 * c.box.width
                && c.box.width <= maxW)
                heads.push_back(i);
        }
        QString where;
        f.label = LabelFor(span, where);
        const QString n = NameFromLabel(f.label);
        // Amount boxes need at least three heads and at most one box without a head: 11 boxes
        // under 10 heads pass, 11 boxes under 9 do not.
        if (heads.size() + 1 >= row.size() && heads.size() >= 3) {
            f.kind = FieldKind::Amount;
            const auto last = std::max_element(heads.begin(), heads.end(), [&](int x, int y) {
                return m_cells[size_t(x)].box.x < m_cells[size_t(y)].box.x;
            });
            const QString place = CellText(*last);
            // Taken from the rightmost head: 元 gives 2, 角 gives 1, anything else, 分 for one, gives
            // 0.
            f.low = place.contains(u'元') ? 2 : place.contains(u'角') ? 1 : 0;
            for (int h : heads)
                m_cells[size_t(h)].used = true;
            f.why = QStringLiteral("%1个金额格，上有位名（末位“%2”）").arg(f.cells).arg(place);
        } else if (n.contains(QStringLiteral("密码"))) {
            f.kind = FieldKind::Password;
            f.why = QStringLiteral("%1个字符格，标签含“密码”").arg(f.cells);
        } else if (n.contains(QStringLiteral("金额")) || n.contains(QStringLiteral("小写"))) {
            f.kind = FieldKind::Amount;
            f.why = QStringLiteral("%1个金额格，标签含“金额”").arg(f.cells);
        } else {
            f.kind = FieldKind::Postal;
            f.why = QStringLiteral("%1个字符格").arg(f.cells);
        }
        if (!where.isEmpty())
            f.why += QStringLiteral("；标签在") + where;
        AddField(std::move(f));
    }
}

// Tables: a heading row of labelled cells over two or more empty rows with
// the same column edges.
void Assembler::FindTables()
{
    // Empty, unfilled cells not taken by a box row are chained into rows: sorted by top then left,
    // a cell joins when its top and height match the row's last cell and its left edge meets that
    // cell's right edge within 1 mm. Chains of two or more cells are kept.
    const int tol = m_s.px(1.0);
    // Rows of empty cells side by side.
    std::vector<std::vector<int>> rows;
    std::vector<int> empty;
    for (int i = 0; i < int(m_cells.size()); ++i)
        if (!m_cells[size_t(i)].used && !m_cells[size_t(i)].filled && m_cells[size_t(i)].blocks.empty())
            empty.push_back(i);
    std::sort(empty.begin(), empty.end(), [&](int a, int b) {
        return std::pair(m_cells[size_t(a)].box.y, m_cells[size_t(a)].box.x)
               < std::pair(m_cells[size_t(b)].box.y, m_cells[size_t(b)].box.x);
    });
    std::vector<bool> inRow(m_cells.size(), false);
    for (int s : empty) {
        if (inRow[size_t(s)])
            continue;
        std::vector<int> row{s};
        inRow[size_t(s)] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (int c : empty) {
                const cv::Rect& last = m_cells[size_t(row.back())].box;
                const cv::Rect& b = m_cells[size_t(c)].box;
                if (!inRow[size_t(c)] && near(b.y, last.y, tol) && near(b.height, last.height, tol)
                    && near(b.x, last.x + last.width, tol)) {
                    row.push_back(c);
                    inRow[size_t(c)] = true;
                    grew = true;
                }
            }
        }
        if (row.size() >= 2)
            rows.push_back(row);
    }
    // Rows match when they have as many cells and each column's left and right edges agree within
    // 1 mm.
    auto sameEdges = [&](const std::vector<int>& a, const std::vector<int>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const cv::Rect &x = m_cells[size_t(a[i])].box, &y = m_cells[size_t(b[i])].box;
            if (!near(x.x, y.x, tol) || !near(x.x + x.width, y.x + y.width, tol))
                return false;
        }
        return true;
    };
    std::vector<bool> taken(rows.size(), false);
    // Grows a body downward from row r: another row joins when its columns match row r's and its
    // top meets the last body row's bottom; the break restarts the search from the new last row.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (taken[r])
            continue;
        std::vector<size_t> body{r};
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t q = 0; q < rows.size(); ++q) {
                const cv::Rect& last = m_cells[size_t(rows[body.back()][0])].box;
                if (!taken[q] && q != body.back() && sameEdges(rows[q], rows[r])
                    && near(m_cells[size_t(rows[q][0])].box.y, last.y + last.height, tol)) {
                    body.push_back(q);
                    grew = true;
                    break;
                }
            }
        }
        if (body.size() < 2)
            continue;
        // The heading row: one labelled cell over each column.
        const cv::Rect top = m_cells[size_t(rows[r][0])].box;
        std::vector<int> heads;
        for (int col : rows[r]) {
            const cv::Rect& b = m_cells[size_t(col)].box;
            for (int i = 0; i < int(m_cells.size()); ++i) {
                const CellInfo& c = m_cells[size_t(i)];
                if (!c.blocks.empty() && !c.used && near(c.box.y + c.box.height, top.y, tol) && near(c.box.x, b.x, tol)
                    && near(c.box.x + c.box.width, b.x + b.width, tol)) {
                    heads.push_back(i);
                    break;
                }
            }
        }
        if (heads.size() != rows[r].size())
            continue;
        Field f;
        f.kind = FieldKind::Grid;
        // n columns give n+1 column edges; a heading over three body rows gives five row edges:
        // the heading's top, three row tops and the last row's bottom.
        for (int col : rows[r])
            f.colEdges.push_back(m_cells[size_t(col)].box.x);
        const cv::Rect& lastCol = m_cells[size_t(rows[r].back())].box;
        f.colEdges.push_back(lastCol.x + lastCol.width);
        const cv::Rect head = m_cells[size_t(heads[0])].box;
        f.rowEdges.push_back(head.y);
        for (size_t q : body) {
            taken[q] = true;
            f.rowEdges.push_back(m_cells[size_t(rows[q][0])].box.y);
            for (int c : rows[q])
                m_cells[size_t(c)].used = true;
        }
        const cv::Rect& lastRow = m_cells[size_t(rows[body.back()][0])].box;
        f.rowEdges.push_back(lastRow.y + lastRow.height);
        // Heading cells are marked used as well, and their names become the column heads.
        for (int h : heads) {
            m_cells[size_t(h)].used = true;
            f.heads.append(NameFromLabel(CellText(h)));
        }
        f.box = cv::Rect(f.colEdges.front(), f.rowEdges.front(), f.colEdges.back() - f.colEdges.front(),
                         f.rowEdges.back() - f.rowEdges.front());
        // The table's caption is free text just above its heading, and is marked used.
        if (const auto b = FreeBlockAbove(f.box)) {
            f.label = Text(*b);
            m_blockUsed[size_t(*b)] = true;
        }
        f.why = QStringLiteral("表格：%1列，表头“%2”，%3行空白")
                    .arg(f.heads.size())
                    .arg(f.heads.join(QStringLiteral("、")))
                    .arg(body.size());
        m_fields.push_back(std::move(f));
    }
}

// Takes each cell no earlier pass used; a cell holding a check box's centre is skipped unmarked.
// An empty cell becomes an edit field refined by its label, unless the label names a stamp or
// signature, which gives a note instead.
void Assembler::FindCellFields()
{
    const int tol = m_s.px(1.2);
    for (int i = 0; i < int(m_cells.size()); ++i) {
        CellInfo& c = m_cells[size_t(i)];
        if (c.used || c.filled)
            continue;
        const cv::Rect& b = c.box;
        bool hasCheck = false;
        for (const cv::Rect& k : m_checks)
            hasCheck |= b.contains(centre(k));
        if (hasCheck)
            continue; // a box of check boxes and their captions
        if (c.blocks.empty()) {
            Field f;
            f.box = b;
            QString where;
            f.label = LabelFor(b, where);
            if (isStampLabel(NameFromLabel(f.label))) {
                m_notes << QStringLiteral("不是字段：%1 盖章或签字处（“%2”）").arg(mmBox(b, m_s), f.label);
                c.used = true;
                continue;
            }
            f.why = where.isEmpty() ? QStringLiteral("空格子，未找到标签") : QStringLiteral("空格子，标签在") + where;
            c.used = true;
            AddField(std::move(f));
            continue;
        }
        // Text in the box: 年 月 日 spread over it, a label in its corner, or a label cell.
        const std::vector<int>& bl = c.blocks;
        QString all;
        bool small = true;
        for (int k : bl) {
            all += Text(k);
            small &= m_blocks[size_t(k)].box.width <= m_s.px(7);
        }
        const QString n = NameFromLabel(all);
        // A printed date needs two or more blocks, each at most 7 mm wide, whose text is made only
        // of 年, 月 and 日.
        if (bl.size() >= 2 && small && !n.isEmpty()
            && std::all_of(n.begin(), n.end(), [](QChar ch) { return ch == u'年' || ch == u'月' || ch == u'日'; })) {
            Field f;
            f.kind = FieldKind::Date;
            f.box = b;
            int x = b.x;
            int col = 0;
            for (int k : bl) {
                if (col >= 3)
                    break;
                const cv::Rect& r = m_blocks[size_t(k)].box;
                // Each column runs from the previous unit's right edge plus 0.5 mm (the cell's
                // left edge for the first) to this unit's right edge plus 0.5 mm, for at most
                // three units.
                f.dateCols[size_t(col++)] = r.x + r.width + m_s.px(0.5) - x;
                x = r.x + r.width + m_s.px(0.5);
            }
            // Traced: 年月日 gives 0, 年月 gives 1, 日 gives 2, and text starting with 月, such as 月日,
            // gives 3.
            f.dateType = n.startsWith(u'月') ? 3 : n.size() == 1 ? 2 : n.size() == 2 ? 1 : 0;
            QString where;
            f.label = LabelFor(b, where);
            if (f.label.isEmpty())
                f.label = QStringLiteral("日期");
            f.why = QStringLiteral("格子里印着“%1”").arg(n);
            c.used = true;
            m_fields.push_back(std::move(f));
            continue;
        }
        int textBottom = b.y, textLeft = b.x + b.width;
        for (int k : bl) {
            textBottom = std::max(textBottom, m_blocks[size_t(k)].box.y + m_blocks[size_t(k)].box.height);
            textLeft = std::min(textLeft, m_blocks[size_t(k)].box.x);
        }
        // A corner label ends in the cell's upper half with at least 5 mm clear below, starts
        // within its left quarter, and the cell is at most 40 mm tall: text ending 8 mm into a 20
        // mm cell leaves 12 mm and passes.
        const bool corner = textBottom <= b.y + b.height / 2 && b.y + b.height - textBottom >= m_s.px(5)
                            && textLeft - b.x <= b.width / 4 && b.height <= m_s.px(40);
        // A text cell that passes neither test makes no field and stays unmarked, still free to
        // serve as a label cell.
        if (corner) {
            Field f;
            f.box = b;
            f.label = all;
            if (isStampLabel(n)) {
                m_notes << QStringLiteral("不是字段：%1 盖章或签字处（“%2”）").arg(mmBox(b, m_s), all);
                c.used = true;
                continue;
            }
            f.why = QStringLiteral("格子左上角印着标签");
            f.baseline = true;
            c.used = true;
            AddField(std::move(f));
        }
        (void)tol;
    }
}

// Walking the rules in their given order, a new key starts where a rule lies more than 1 mm below
// the previous one, and the stable sort then orders by key and left end. At 300 dpi, about 12
// pixels to the mm, rules at heights 100, 101 and 150 get keys 100, 100 and 150.
void Assembler::FindRuleFields()
{
    // Rules on one line (their heights within a millimetre) left to right, so
    // that a date's blanks are met from its year on.
    {
        std::vector<std::pair<int, Rule>> keyed;
        int key = -1, last = -1;
        for (const Rule& r : m_rules) { // sorted by height
            if (last < 0 || r.y - last > m_s.px(1))
                key = r.y;
            last = r.y;
            keyed.emplace_back(key, r);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first, a.second.x1) < std::pair(b.first, b.second.x1);
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_rules[i] = keyed[i].second;
    }
    std::vector<bool> done(m_rules.size(), false);
    // Each rule not yet done first tries to start a date chain; failing that it is a plain
    // underline.
    for (size_t i = 0; i < m_rules.size(); ++i) {
        if (done[i])
            continue;
        const Rule& r = m_rules[i];
        // ____年__月__日: each blank followed by its unit on the same line.
        Field date;
        date.kind = FieldKind::Date;
        QString units;
        size_t j = i;
        int x = r.x1;
        std::vector<size_t> chain;
        while (j < m_rules.size() && units.size() < 3) {
            const Rule& q = m_rules[j];
            std::optional<int> unit;
            for (int k = 0; k < int(m_blocks.size()); ++k) {
                const cv::Rect& b = m_blocks[size_t(k)].box;
                // A unit starts from 0.5 mm before to 3 mm after the blank's right end, its bottom
                // lies within 2.5 mm of the line, it is at most 7 mm wide, and the first such
                // block in block order is taken.
                if (b.x >= q.x2 - m_s.px(0.5) && b.x <= q.x2 + m_s.px(3) && near(b.y + b.height, q.y, m_s.px(2.5))
                    && b.width <= m_s.px(7)) {
                    unit = k;
                    break;
                }
            }
            if (!unit)
                break;
            const QString u = NameFromLabel(Text(*unit));
            if (u != QStringLiteral("年") && u != QStringLiteral("月") && u != QStringLiteral("日"))
                break;
            const cv::Rect& ub = m_blocks[size_t(*unit)].box;
            // Columns are measured from the first blank's left end: with 年 ending 120 pixels in
            // and 月 ending 200 pixels in, ____年__月 gives 120 then 80.
            date.dateCols[size_t(units.size())] = ub.x + ub.width - x;
            x = ub.x + ub.width;
            units += u;
            chain.push_back(j);
            m_blockUsed[size_t(*unit)] = true;
            // The next blank starts right after this unit.
            size_t next = m_rules.size();
            // The loop keeps the last match, not the first; with none, j passes the end and the
            // chain stops.
            for (size_t q2 = 0; q2 < m_rules.size(); ++q2)
                if (!done[q2] && near(m_rules[q2].y, q.y, m_s.px(0.8))
                    && m_rules[q2].x1 >= ub.x + ub.width - m_s.px(0.5) && m_rules[q2].x1 <= ub.x + ub.width + m_s.px(3))
                    next = q2;
            j = next;
        }
        if (!units.isEmpty()) {
            // The chain always starts with rule i, so marking it marks rule i done too.
            for (size_t q : chain)
                done[q] = true;
            // The field stands 6 mm tall above the first blank and reaches the last unit's right
            // edge; its label is free text ending within 30 mm to its left and sitting on that
            // line.
            const int h = m_s.px(6);
            date.box = cv::Rect(r.x1, r.y - h, x - r.x1, h);
            date.dateType = units.startsWith(u'月') ? 3 : units.size() == 1 ? 2 : units.size() == 2 ? 1 : 0;
            if (const auto b = FreeBlockLeft(date.box, m_s.px(30), r.y)) {
                date.label = Text(*b);
                m_blockUsed[size_t(*b)] = true;
            }
            if (NameFromLabel(date.label).isEmpty())
                date.label = QStringLiteral("日期");
            date.why = QStringLiteral("下划线空白，后跟“%1”").arg(units);
            date.baseline = true;
            m_fields.push_back(std::move(date));
            continue;
        }
        done[i] = true;
        // A rule shorter than 8 mm is dropped without a note; a plain underline's label must end
        // within 6 mm to its left.
        if (r.x2 - r.x1 < m_s.px(8))
            continue; // too short for a value of its own
        const int h = m_s.px(6);
        const cv::Rect box(r.x1, r.y - h, r.x2 - r.x1, h);
        const auto b = FreeBlockLeft(box, m_s.px(6), r.y);
        if (!b) {
            m_notes << QStringLiteral("不是字段：%1 的横线左边没有标签").arg(mmBox(box, m_s));
            continue;
        }
        Field f;
        f.box = box;
        f.label = Text(*b);
        m_blockUsed[size_t(*b)] = true;
        // The label block is already marked used, so a signature caption cannot label anything
        // else.
        if (isStampLabel(NameFromLabel(f.label))) {
            m_notes << QStringLiteral("不是字段：%1 签字处（“%2”）").arg(mmBox(box, m_s), f.label);
            continue;
        }
        f.why = QStringLiteral("下划线空白，标签在左侧");
        f.baseline = true;
        AddField(std::move(f));
    }
}

// Runs before the underline and single-cell passes, so the captions it marks used are out of reach
// of their free-text label searches.
void Assembler::FindCheckFields()
{
    for (const cv::Rect& k : m_checks) {
        Field f;
        f.kind = FieldKind::Check;
        f.box = k;
        // The caption follows the box on its right; failing that, it precedes it.
        std::optional<int> best;
        for (int i = 0; i < int(m_blocks.size()); ++i) {
            const cv::Rect& b = m_blocks[size_t(i)].box;
            const int cy = b.y + b.height / 2;
            // A caption to the right starts from one pixel inside the box's right edge to 4 mm
            // past it, its middle lies within 1 mm of the box's height, and the leftmost such
            // block wins.
            if (b.x >= k.x + k.width - 1 && b.x <= k.x + k.width + m_s.px(4) && cy >= k.y - m_s.px(1)
                && cy <= k.y + k.height + m_s.px(1) && (!best || b.x < m_blocks[size_t(*best)].box.x))
                best = i;
        }
        // Failing that, free text ending within 4 mm to the left and centred within the box's
        // height.
        if (!best)
            best = FreeBlockLeft(k, m_s.px(4));
        if (best) {
            f.label = Text(*best);
            m_blockUsed[size_t(*best)] = true;
        }
        f.why = best ? QStringLiteral("小方框，说明文字在旁") : QStringLiteral("小方框");
        m_fields.push_back(std::move(f));
    }
}

// Names made unique, the capital amount tied in, the input order by position.
void Assembler::Finish()
{
    // Reading order: rows of fields whose middles lie within 3 mm, left to right.
    std::sort(m_fields.begin(), m_fields.end(), [](const Field& a, const Field& b) { return a.box.y < b.box.y; });
    // A band is keyed to its first field's middle, which does not move as the band grows: with 3
    // mm at about 35 pixels, middles at 100, 130 and 160 form bands {100, 130} and {160}.
    std::vector<std::vector<Field>> bands;
    for (Field& f : m_fields) {
        const int mid = f.box.y + f.box.height / 2;
        if (!bands.empty()) {
            const Field& first = bands.back().front();
            if (std::abs(mid - (first.box.y + first.box.height / 2)) <= m_s.px(3)) {
                bands.back().push_back(std::move(f));
                continue;
            }
        }
        bands.push_back({std::move(f)});
    }
    // The bands go back into m_fields top band first, each from left to right.
    m_fields.clear();
    for (auto& band : bands) {
        std::sort(band.begin(), band.end(), [](const Field& a, const Field& b) { return a.box.x < b.box.x; });
        for (Field& f : band)
            m_fields.push_back(std::move(f));
    }
    // Names are made unique ignoring case: a second 金额 becomes 金额2, a third 金额3. A field whose
    // label yields no name keeps an empty name.
    QSet<QString> seen;
    for (Field& f : m_fields) {
        QString n = NameFromLabel(f.label);
        if (f.kind == FieldKind::Grid && n.isEmpty())
            n.clear();
        if (n.isEmpty()) {
            f.name.clear();
            continue;
        }
        QString unique = n;
        for (int k = 2; seen.contains(unique.toLower()); ++k)
            unique = n + QString::number(k);
        seen.insert(unique.toLower());
        f.name = unique;
    }
}

void Assembler::Run(Recognition& rec)
{
    QElapsedTimer clock;
    clock.start();
    // Binarize also fills m_gray, which label reading later uses.
    m_ink = Binarize(m_page, m_s, &m_gray);
    m_lines = FindLines(m_ink, m_s, m_gray);
    std::vector<cv::Rect> cells = FindCells(m_lines, m_s);
    m_rules = FindLoneRules(m_lines, m_s);
    m_checks = FindCheckBoxes(m_ink, m_s);
    // A check box drawn large enough for its sides to count as lines is a cell too.
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [&](const cv::Rect& c) {
                                   return std::any_of(m_checks.begin(), m_checks.end(), [&](const cv::Rect& k) {
                                       return (c & k).area() > 0.5 * std::max(c.area(), k.area());
                                   });
                               }),
                cells.end());
    // A small box standing alone is a stroke pattern of large print (日, 口),
    // not a box of the form: boxes that small come in rows.
    {
        const int small = m_s.px(8), tol = m_s.px(1);
        std::vector<cv::Rect> kept;
        for (const cv::Rect& c : cells) {
            // A cell is alone when no other cell reaches within 1 mm of it; only lone cells under
            // 8 mm on both sides are removed.
            const bool alone = std::none_of(cells.begin(), cells.end(), [&](const cv::Rect& o) {
                return &o != &c
                       && (cv::Rect(c.x - tol, c.y - tol, c.width + 2 * tol, c.height + 2 * tol) & o).area() > 0;
            });
            if (!(alone && c.width < small && c.height < small))
                kept.push_back(c);
        }
        cells.swap(kept);
    }
    for (const cv::Rect& c : cells) {
        CellInfo info;
        info.box = c;
        // Inset by 0.6 mm on each side so the cell's own border lines stay out of the count; more
        // than 40% ink marks it filled.
        const cv::Rect inner = cv::Rect(c.x + m_s.px(0.6), c.y + m_s.px(0.6), c.width - 2 * m_s.px(0.6),
                                        c.height - 2 * m_s.px(0.6))
                               & cv::Rect(0, 0, m_ink.cols, m_ink.rows);
        info.filled = inner.area() > 0 && cv::countNonZero(m_ink(inner)) > 0.4 * inner.area();
        m_cells.push_back(info);
    }
    // The recogniser reads the print of the text alone: lines, filled areas,
    // security patterns and the paper's noise become plain white.
    {
        // Lines are widened by 5×5 before being taken away so their edges go too; the text mask is
        // widened by 3×3 so strokes keep their grey edges when copied onto white. This must come
        // before any block is read, since Text reads m_gray.
        cv::Mat lines = m_lines.horz | m_lines.vert;
        cv::dilate(lines, lines, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
        cv::Mat text = m_ink & ~lines & ~m_lines.solid;
        cv::dilate(text, text, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
        cv::Mat clean(m_gray.size(), CV_8UC1, cv::Scalar(255));
        m_gray.copyTo(clean, text);
        m_gray = clean;
    }
    // Each block's cell is fixed before merging, and MergeSpacedBlocks joins only blocks of one
    // cell.
    for (const cv::Rect& b : FindTextBlocks(m_ink, m_lines, m_checks, m_s)) {
        Block k;
        k.box = b;
        k.cell = CellOf(b);
        m_blocks.push_back(k);
    }
    MergeSpacedBlocks();
    // Sized and indexed only after merging, which shifts block indices.
    m_blockUsed.assign(m_blocks.size(), false);
    for (int i = 0; i < int(m_blocks.size()); ++i)
        if (m_blocks[size_t(i)].cell >= 0)
            m_cells[size_t(m_blocks[size_t(i)].cell)].blocks.push_back(i);
    // Reading order inside a cell: blocks sharing more than half the lower height are one line and
    // go left to right; otherwise the higher comes first.
    for (CellInfo& c : m_cells)
        std::sort(c.blocks.begin(), c.blocks.end(), [&](int a, int b) {
            const cv::Rect &x = m_blocks[size_t(a)].box, &y = m_blocks[size_t(b)].box;
            if (overlap(x.y, x.y + x.height, y.y, y.y + y.height) > 0.5 * std::min(x.height, y.height))
                return x.x < y.x;
            return x.y < y.y;
        });

    int hLines = 0, vLines = 0;
    {
        cv::Mat l;
        // connectedComponents counts the background as a label too, hence the minus one.
        hLines = cv::connectedComponents(m_lines.horz, l) - 1;
        vLines = cv::connectedComponents(m_lines.vert, l) - 1;
    }
    rec.steps << QStringLiteral("墨迹：横线 %1 条，竖线 %2 条，线宽约 %3 mm；实心块 %4 处，条码 %5 处")
                     .arg(hLines)
                     .arg(vLines)
                     .arg(m_s.mm(m_lines.thickness), 0, 'f', 2)
                     .arg(m_lines.filled.size())
                     .arg(m_lines.barcodes.size());
    rec.steps << QStringLiteral("结构：格子 %1 个，单独横线 %2 条，小方框 %3 个，文字块 %4 个")
                     .arg(m_cells.size())
                     .arg(m_rules.size())
                     .arg(m_checks.size())
                     .arg(m_blocks.size());
    for (const cv::Rect& r : m_lines.filled)
        m_notes << QStringLiteral("不是字段：%1 实心块（标题栏或图案）").arg(mmBox(r, m_s));
    for (const cv::Rect& r : m_lines.barcodes)
        m_notes << QStringLiteral("不是字段：%1 条码").arg(mmBox(r, m_s));

    const qint64 structure = clock.elapsed();
    // FindTables and FindCellFields skip cells already used, so boxes claimed as box rows never
    // become table rows or single empty cells, and table cells never become single fields.
    FindBoxRows();
    FindTables();
    FindCheckFields();
    FindRuleFields();
    FindCellFields();
    Finish();
    // The notes about regions that are not fields follow the counts, in the order the passes wrote
    // them.
    rec.steps << m_notes;
    rec.steps << QStringLiteral("用时：结构 %1 ms，读标签 %2 行 %3 ms")
                     .arg(structure)
                     .arg(m_reads)
                     .arg(clock.elapsed() - structure);
    // With ZQBP_SCAN_DEBUG set, an overlay of lines, cells, blocks and fields is saved as
    // <value>-<n>.png, n counting up across calls in the process, and each read block's text goes
    // to stderr.
    if (const QString dbg = qEnvironmentVariable("ZQBP_SCAN_DEBUG"); !dbg.isEmpty()) {
        cv::Mat show;
        cv::cvtColor(m_gray, show, cv::COLOR_GRAY2BGR);
        show.setTo(cv::Scalar(255, 200, 0), m_lines.vert);
        show.setTo(cv::Scalar(0, 200, 255), m_lines.horz);
        show.setTo(cv::Scalar(200, 0, 200), m_lines.solid);
        for (const CellInfo& c : m_cells)
            cv::rectangle(show, c.box, {255, 0, 0}, 1);
        for (const Block& b : m_blocks) {
            cv::rectangle(show, b.box, {0, 160, 0}, 1);
            if (b.text)
                std::fprintf(stderr, "block %d,%d %dx%d: %s\n", b.box.x, b.box.y, b.box.width, b.box.height,
                             b.text->toUtf8().constData());
        }
        for (const Field& f : m_fields)
            cv::rectangle(show, f.box, {0, 0, 255}, 2);

        static int shot = 0;
        ImageFromMat(show).save(QStringLiteral("%1-%2.png").arg(dbg).arg(shot++));
    }
    rec.fields = std::move(m_fields);
}

} // namespace

// Without a caller's reader, one is made for this call when the options ask for text.
Recognition Recognize(const ScanImage& scan, const Options& options) { return Recognize(scan, options, nullptr); }

Recognition Recognize(const ScanImage& scan, const Options& o, TextReader* reader)
{
    if (scan.bgr.empty() || scan.bgr.cols < 16 || scan.bgr.rows < 16)
        throw Error(QStringLiteral("扫描件是空的或太小，无法识别"));
    Recognition rec;
    rec.paper = FindPaper(scan.bgr);
    if (std::abs(rec.paper.angle) > kMaxSkewDegrees)
        throw Error(QStringLiteral("纸张倾斜 %1°，超过 ±5°，请放正后重新扫描").arg(rec.paper.angle, 0, 'f', 1));
    rec.page = Straighten(scan.bgr, rec.paper);
    if (rec.paper.onBed)
        rec.steps << QStringLiteral("纸张：在扫描床上找到纸张，倾斜 %1°，已扶正并裁剪为 %2×%3 像素")
                         .arg(rec.paper.angle, 0, 'f', 2)
                         .arg(rec.page.cols)
                         .arg(rec.page.rows);
    else
        rec.steps << QStringLiteral("纸张：扫描件即整张纸，按表格线扶正 %1°").arg(rec.paper.angle, 0, 'f', 2);

    const bool paperGiven = o.paperWidthMm > 0 && o.paperHeightMm > 0;
    if (paperGiven) {
        // Pixels per inch on both axes must agree within 4%: a 2480×3508 page given as 210×297 mm
        // gives about 299.96 and 300.01, so about 300 dpi.
        const double fx = rec.page.cols / (o.paperWidthMm / 25.4), fy = rec.page.rows / (o.paperHeightMm / 25.4);
        if (std::abs(fx - fy) > 0.04 * std::max(fx, fy))
            throw Error(QStringLiteral("纸张尺寸 %1×%2 mm 与扫描件的长宽比不符")
                            .arg(o.paperWidthMm, 0, 'f', 0)
                            .arg(o.paperHeightMm, 0, 'f', 0));
        rec.dpi = (fx + fy) / 2;
        rec.dpiFrom = QStringLiteral("按给定纸张尺寸");
    } else if (o.dpi > 0) {
        rec.dpi = o.dpi;
        rec.dpiFrom = QStringLiteral("用户给定");
    } else if (scan.dpi > 0) {
        rec.dpi = scan.dpi;
        rec.dpiFrom = QStringLiteral("来自文件");
    } else {
        throw Error(QStringLiteral("扫描件没有记录分辨率，请给出分辨率（dpi）或纸张尺寸"));
    }
    if (rec.dpi < 50 || rec.dpi > 1200)
        throw Error(QStringLiteral("分辨率 %1 dpi 不合理（应在 50 到 1200 之间）").arg(rec.dpi, 0, 'f', 0));
    // Without a paper size the size follows from pixels and dpi: 2480 pixels at 300 dpi is 210.0
    // mm.
    rec.widthMm = paperGiven ? o.paperWidthMm : rec.page.cols * 25.4 / rec.dpi;
    rec.heightMm = paperGiven ? o.paperHeightMm : rec.page.rows * 25.4 / rec.dpi;
    rec.steps << QStringLiteral("页面：%1×%2 mm，%3 dpi（%4）")
                     .arg(rec.widthMm, 0, 'f', 1)
                     .arg(rec.heightMm, 0, 'f', 1)
                     .arg(rec.dpi, 0, 'f', 0)
                     .arg(rec.dpiFrom);

    // own keeps a reader made here alive until the function returns; the Assembler only borrows
    // the pointer during Run.
    std::unique_ptr<TextReader> own;
    if (o.readText && !reader) {
        own = std::make_unique<TextReader>(o.tessdata);
        reader = own.get();
    }
    // A reader's problem is reported even when text reading is off, though the reader itself is
    // then not used.
    if (reader && !reader->Problem().isEmpty())
        rec.textProblem = reader->Problem();
    if (!o.readText)
        reader = nullptr;
    rec.steps << (reader && reader->Ready() ? QStringLiteral("文字识别：简体中文和拉丁字母")
                                            : QStringLiteral("文字识别：未进行"));
    if (!rec.textProblem.isEmpty())
        rec.steps << rec.textProblem;
    Assembler a(rec.page, rec.dpi, reader);
    a.Run(rec);
    return rec;
}

} // namespace zq::rec

// Painting of the input items on the recording canvas (fixed metrics: an
// ASCII character is half an em wide, any other a full em; the em is 13 for
// the default -10 point font): which text lands where, in which mode.
#include "item_test_util.h"

#include "base/DateSerial.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqSNEdit.h"
#include "model/ZqSmallInputs.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

using namespace zq;
using namespace itest;
using Kind = RecordingCanvas::Kind;

namespace {

// A piece of text with the position of its first point, compared field by field so a whole
// expected list can be checked with one EXPECT_EQ; the const char* constructor reads UTF-8 so the
// Chinese literals compare equal to canvas text.
struct Placed {
    Placed(const char* t, int px, int py) : text(QString::fromUtf8(t)), x(px), y(py) {}
    Placed(QString t, int px, int py) : text(std::move(t)), x(px), y(py) {}
    QString text;
    int x, y;
    bool operator==(const Placed&) const = default;
};

// Lets gtest print a Placed as text@x,y when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << str(p.text) << "@" << p.x << "," << p.y; }

// Lists each recorded text op with its first point, in drawing order; with onlyY left at INT_MIN
// nothing is filtered, otherwise only ops at that exact y are kept, which separates a caption row
// from a digit row drawn in the same call.
std::vector<Placed> placed(const RecordingCanvas& dc, int onlyY = INT_MIN)
{
    std::vector<Placed> out;
    for (const auto& op : dc.ops(Kind::Text))
        if (onlyY == INT_MIN || op.points[0].y() == onlyY)
            out.push_back({op.text, op.points[0].x(), op.points[0].y()});
    return out;
}

// Turns a braced list into a vector so it can stand on the expected side of EXPECT_EQ against
// placed() or runs().
std::vector<Placed> P(std::initializer_list<Placed> l) { return l; }

// Characters output one after the other on a line, joined into runs.
std::vector<Placed> runs(const RecordingCanvas& dc)
{
    std::vector<Placed> out;
    int end = INT_MIN;
    for (const auto& op : dc.ops(Kind::Text)) {
        const LogFont& f = op.state.font;
        const int em = RecordingCanvas::emOf(f);
        // Advance width under the canvas's fixed metrics, judged by the op's first character only:
        // ASCII takes half an em (or the font's own width when set), anything else a full em (or
        // twice that width). With the default em of 13, "2" drawn at 11 ends at 17.
        const int w = op.text[0].unicode() < 0x80 ? (f.width > 0 ? f.width : em / 2) : (f.width > 0 ? 2 * f.width : em);
        const QPoint at = op.points[0];
        // Joins an op to the previous run only when it is on the same y and starts exactly where
        // the last one ended: "2" at 11 and "0" at 17 become "20", while a gap of even one pixel
        // starts a new run.
        if (!out.empty() && out.back().y == at.y() && end == at.x())
            out.back().text += op.text;
        else
            out.push_back({op.text, at.x(), at.y()});
        // The end is updated for every op, including one that starts a new run, so the next
        // character is measured against the op just before it.
        end = at.x() + w;
    }
    return out;
}

// Exact match against a single op's text, not a substring of it, so a run split over several ops
// is not found.
bool hasText(const RecordingCanvas& dc, const QString& t)
{
    for (const auto& op : dc.ops(Kind::Text))
        if (op.text == t)
            return true;
    return false;
}

// Counts fill ops painted with exactly colour c, which is how the tests tell backgrounds and
// button-face boxes apart from other fills.
int fillsIn(const RecordingCanvas& dc, Color c)
{
    int n = 0;
    for (const auto& op : dc.ops(Kind::Fill))
        if (op.state.brush.color == c)
            ++n;
    return n;
}

template <typename T>
T make()
{
    // Each test starts from the stored defaults, which the expected positions below depend on.
    T item;
    item.InitDefaults();
    return item;
}

// ---------------------------------------------------------------- amount box

TEST(AmountBoxPaint, DigitsLandInTheirBoxes)
{
    // Eleven boxes in a width of 110 gives each box 10 pixels, box i starting at 10 i from the
    // left.
    auto a = make<TZqCurrency>(); // 亿 to 分: eleven boxes
    a.Width = 110;
    a.Height = 40;
    a.SetValue(QStringLiteral("1234.5"));
    // The caption row takes 13 + 2 pixels; digits sit in the rest, centred.
    const int digitY = 15 + (25 - 13) / 2;
    {
        RecordingCanvas dc;
        a.Draw(dc, dmInput, {}, 0, 0);
        // A digit is centred in its 10 pixel box: "1" in the 千 box at 50 lands at 50 + (10 - 6) /
        // 2 = 52. The full-width sign sits in the box before the first digit, 40 + (10 - 13) / 2 =
        // 39, and the empty 分 place is filled with "0".
        EXPECT_EQ(placed(dc, digitY), P({{u8("￥"), 39, digitY},
                                         {"1", 52, digitY},
                                         {"2", 62, digitY},
                                         {"3", 72, digitY},
                                         {"4", 82, digitY},
                                         {"5", 92, digitY},
                                         {"0", 102, digitY}}));
        // Place names in the caption row, 亿 first.
        const auto captions = placed(dc, 1);
        ASSERT_EQ(captions.size(), 11u);
        // Captions are centred like the sign: 0 + (10 - 13) / 2 = -1 for the leftmost box, 99 for
        // the box at 100.
        EXPECT_EQ(captions.front(), (Placed{u8("亿"), -1, 1}));
        EXPECT_EQ(captions.back(), (Placed{u8("分"), 99, 1}));
        // Ten box lines and the caption row's line.
        EXPECT_EQ(dc.ops(Kind::Line).size(), 11u);
        // The first divider stands between boxes 0 and 1 and runs the full height, 0 to 39; the
        // last line drawn closes the caption row at y 14.
        EXPECT_EQ(dc.ops(Kind::Line).front().points, (std::vector<QPoint>{{10, 0}, {10, 39}}));
        EXPECT_EQ(dc.ops(Kind::Line).back().points, (std::vector<QPoint>{{0, 14}, {109, 14}}));
    }
    {
        // On paper: the digits only, shifted by the print offset.
        RecordingCanvas dc;
        // The fourth Draw argument shifts y and the fifth shifts x: every digit moves 5 to the
        // right and 7 down.
        a.Draw(dc, dmPrint, {}, 7, 5);
        EXPECT_EQ(placed(dc), P({{u8("￥"), 44, digitY + 7},
                                 {"1", 57, digitY + 7},
                                 {"2", 67, digitY + 7},
                                 {"3", 77, digitY + 7},
                                 {"4", 87, digitY + 7},
                                 {"5", 97, digitY + 7},
                                 {"0", 107, digitY + 7}}));
        // On paper none of the grid is drawn, not even the white background.
        EXPECT_TRUE(dc.ops(Kind::Line).empty());
        EXPECT_TRUE(dc.ops(Kind::Polyline).empty());
        EXPECT_EQ(fillsIn(dc, kWhite), 0);
    }
    {
        // With FullPrint set, paper gets the caption row and all eleven lines as well.
        a.FullPrint = 1;
        RecordingCanvas dc;
        a.Draw(dc, dmPrint, {}, 0, 0);
        EXPECT_EQ(placed(dc, 1).size(), 11u);
        EXPECT_EQ(dc.ops(Kind::Line).size(), 11u);
    }
}

TEST(AmountBoxPaint, SpareWidthAndAdjustmentsWidenBoxesFromTheRight)
{
    auto a = make<TZqCurrency>();
    a.High = 4; // 百 to 分: five boxes
    a.ShowCurrencyColumn = 0;
    a.ShowCurrencySign = 0;
    a.Width = 53; // 10 each, the three rightmost one wider
    // 5 boxes of 10 leave 3 spare pixels, given one each to the three rightmost boxes: widths 10,
    // 10, 11, 11, 11, so "4" lands at 31 + (11 - 6) / 2 = 33.
    a.Height = 20;
    a.SetValue(QStringLiteral("123.45"));
    RecordingCanvas dc;
    a.Draw(dc, dmPrint, {}, 0, 0);
    const int y = (20 - 13) / 2;
    EXPECT_EQ(placed(dc), P({{"1", 2, y}, {"2", 12, y}, {"3", 22, y}, {"4", 33, y}, {"5", 44, y}}));

    // Adjustments count from the right: index 0 is the 分 box, index 4 the 百 box. The widths become
    // 6, 10, 11, 11, 17, which adds up to 55 and exceeds the item width of 53; the 分 digit then
    // lands at 38 + (17 - 6) / 2 = 43.
    a.SetTinyAdj(0, 6); // the fen box 6 pixels wider
    a.SetTinyAdj(4, -4);
    RecordingCanvas dc2;
    a.Draw(dc2, dmPrint, {}, 0, 0);
    EXPECT_EQ(placed(dc2), P({{"1", 0, y}, {"2", 8, y}, {"3", 18, y}, {"4", 29, y}, {"5", 43, y}}));
}

TEST(AmountBoxPaint, LimitationMarkerOnScreenOnly)
{
    auto a = make<TZqCurrency>();
    a.Width = 110;
    a.Height = 40;
    a.ShowLimitation = 1;
    a.Limitation = QStringLiteral("万");
    for (int mode : {dmDesign, dmExport, dmInput, dmPrint}) {
        RecordingCanvas dc;
        a.Draw(dc, mode, {}, 0, 0);
        // The corner triangle marking the limit appears only in design and input modes; export and
        // print show the sign alone.
        const bool marker = mode == dmDesign || mode == dmInput;
        ASSERT_EQ(dc.ops(Kind::Polygon).size(), marker ? 1u : 0u) << mode;
        if (marker)
            EXPECT_EQ(dc.ops(Kind::Polygon)[0].points, (std::vector<QPoint>{{109, 32}, {109, 39}, {102, 39}}));
        // Without digits the sign marks the limit: in the 万 box.
        const auto texts = placed(dc, 15 + (25 - 13) / 2);
        ASSERT_EQ(texts.size(), 1u);
        // The only text is the sign, centred in the 万 box at 40: 40 + (10 - 13) / 2 = 39.
        EXPECT_EQ(texts[0].x, 40 + (10 - 13) / 2);
    }
}

TEST(AmountBoxPaint, NoBoxesPaintsWithoutFailing)
{
    auto a = make<TZqCurrency>();
    // High 3 against Low 6 leaves no place to draw; Value is set directly, without SetValue, and
    // both kinds must still draw without failing and with no text.
    a.High = 3;
    a.Low = 6;
    a.Width = 50;
    a.Height = 20;
    a.Value = QStringLiteral("12.00");
    RecordingCanvas dc;
    a.Draw(dc, dmInput, {}, 0, 0);
    EXPECT_TRUE(dc.ops(Kind::Text).empty());
    auto u = make<TZqUpperCurrency>();
    u.High = 3;
    u.Low = 6;
    u.Width = 50;
    u.Height = 20;
    u.Value = QStringLiteral("12.00");
    RecordingCanvas dc2;
    u.Draw(dc2, dmInput, {}, 0, 0);
    EXPECT_TRUE(dc2.ops(Kind::Text).empty());
}

// ---------------------------------------------------------------- capital amount

TEST(CapitalAmountPaint, NumeralsUnitsAndTheDrawnSeal)
{
    // Each of the nine places takes 33 pixels, a 20 pixel numeral box followed by a one-em unit
    // box.
    auto u = make<TZqUpperCurrency>(); // 百万 to 分: nine places
    u.Width = 9 * (20 + 13);           // digit boxes 20 wide, unit boxes one em
    u.Height = 24;
    u.TextColor = 0x123456;
    u.SetValue(QStringLiteral("1234.5"));
    const int y = (24 - 13) / 2;
    {
        RecordingCanvas dc;
        u.Draw(dc, dmInput, {}, 0, 0);
        // Place i from the left: digit box at 33 i, unit box at 33 i + 20.
        const auto texts = placed(dc);
        // Numerals are centred in their 20 pixel box, 33 i + (20 - 13) / 2 = 33 i + 3; units sit
        // at 33 i + 20. The three places before the first digit show their units without numerals.
        const std::vector<Placed> want = {{u8("佰"), 20, y},      {u8("拾"), 53, y},      {u8("万"), 86, y},
                                          {u8("壹"), 99 + 3, y},  {u8("仟"), 119, y},     {u8("贰"), 132 + 3, y},
                                          {u8("佰"), 152, y},     {u8("叁"), 165 + 3, y}, {u8("拾"), 185, y},
                                          {u8("肆"), 198 + 3, y}, {u8("元"), 218, y},     {u8("伍"), 231 + 3, y},
                                          {u8("角"), 251, y},     {u8("零"), 264 + 3, y}, {u8("分"), 284, y}};
        EXPECT_EQ(texts, want);
        // Nine button-face fills on screen, as many as there are places.
        EXPECT_EQ(fillsIn(dc, kButtonFace), 9);
        // The seal is drawn in the 万 digit box (66..86) as lines, never typeset.
        EXPECT_FALSE(hasText(dc, QStringLiteral("U")));
        const auto rings = dc.ops(Kind::Polyline);
        ASSERT_FALSE(rings.empty());
        const auto& ring = rings.front();
        // The drawn seal uses the item's text colour for its pen.
        EXPECT_EQ(ring.state.pen.color, 0x123456u);
        for (QPoint p : ring.points) {
            EXPECT_GE(p.x(), 66);
            EXPECT_LE(p.x(), 86);
        }
        EXPECT_EQ(dc.ops(Kind::Line).size(), 2u); // the two strokes across the ring
    }
    {
        RecordingCanvas dc;
        u.Draw(dc, dmPrint, {}, 0, 0);
        QString numerals;
        for (const auto& p : placed(dc))
            numerals += p.text;
        // On paper only the numerals are typeset, the unit names are left out, and the seal is
        // still drawn as one polyline.
        EXPECT_EQ(str(numerals), "壹贰叁肆伍零");
        EXPECT_EQ(fillsIn(dc, kButtonFace), 0);
        EXPECT_EQ(dc.ops(Kind::Polyline).size(), 1u);
    }
    {
        // Once a seal font and character are set, the seal is typeset as that character instead of
        // being drawn.
        u.SealFontName = QStringLiteral("宋体");
        u.SealChar = QStringLiteral("※");
        RecordingCanvas dc;
        u.Draw(dc, dmPrint, {}, 0, 0);
        EXPECT_TRUE(hasText(dc, QStringLiteral("※")));
    }
}

TEST(CapitalAmountPaint, TooNarrowSaysSo)
{
    auto u = make<TZqUpperCurrency>();
    // One pixel short of nine ems leaves no room for the unit boxes, so the warning text is all
    // that is printed.
    u.Width = 9 * 13 - 1;
    u.Height = 24;
    u.SetValue(QStringLiteral("1"));
    RecordingCanvas dc;
    u.Draw(dc, dmPrint, {}, 0, 0);
    EXPECT_EQ(str(dc.texts()), "宽度不足");
}

// ---------------------------------------------------------------- date

TEST(DatePaint, PartsCaptionsAndTime)
{
    auto d = make<TZqDate>();
    d.Format = 2;
    d.ColWidth1 = 60;
    d.ColWidth2 = 50;
    d.ColWidth3 = 40;
    d.Width = 150;
    d.Height = 20;
    // Columns of 60, 50 and 40 pixels, each ending in a one-em caption box: "2004" is centred in
    // 60 - 13 = 47, at (47 - 24) / 2 = 11, and 年 sits at 60 - 13 = 47.
    d.SetValue(QStringLiteral("2004-03-10"));
    const int y = (20 - 13) / 2;
    {
        RecordingCanvas dc;
        d.Draw(dc, dmInput, {}, 0, 0);
        EXPECT_EQ(d.LabelWidth, 13);
        EXPECT_EQ(runs(dc), P({{"2004", 11, y},
                               {u8("年"), 47, y},
                               {"03", 72, y},
                               {u8("月"), 97, y},
                               {"10", 117, y},
                               {u8("日"), 137, y}}));
        // One button-face fill for each of the three caption boxes.
        EXPECT_EQ(fillsIn(dc, kButtonFace), 3);
    }
    {
        RecordingCanvas dc;
        d.Draw(dc, dmPrint, {}, 0, 100);
        // A fifth Draw argument of 100 moves everything 100 to the right; on paper only the three
        // numbers are printed.
        EXPECT_EQ(runs(dc), P({{"2004", 111, y}, {"03", 172, y}, {"10", 217, y}}));
    }
    {
        // PrintColumn puts the captions on paper too, but still without their button-face boxes.
        d.PrintColumn = 1;
        RecordingCanvas dc;
        d.Draw(dc, dmPrint, {}, 0, 0);
        EXPECT_EQ(runs(dc).size(), 6u);
        EXPECT_EQ(fillsIn(dc, kButtonFace), 0);
    }
    {
        d.IncludeTime = 1;
        d.Width = 200;
        d.SetValue(QStringLiteral("2004-03-10 12:30:00"));
        RecordingCanvas dc;
        d.Draw(dc, dmPrint, {}, 0, 0);
        // The time is centred in the 50 pixels left after the date's 150: 150 + (50 - 8 * 6) / 2 =
        // 151.
        EXPECT_EQ(runs(dc).back(), (Placed{"12:30:00", 151, y}));
    }
}

TEST(DatePaint, CheckFormatAndNarrowColumns)
{
    auto d = make<TZqDate>();
    d.Format = 0;
    d.ColWidth1 = 70;
    d.ColWidth2 = 50;
    d.ColWidth3 = 10; // narrower than its caption: all caption
    d.Width = 130;
    d.Height = 20;
    d.SetValue(QStringLiteral("2004-11-20"));
    RecordingCanvas dc;
    d.Draw(dc, dmInput, {}, 0, 0);
    QString texts;
    for (const auto& p : runs(dc))
        texts += p.text + u'|';
    // Format 0 writes the numbers in capital numerals, and the day column, narrower than its
    // caption, shows only 日 with no digits.
    EXPECT_EQ(str(texts), "贰零零肆|年|壹拾壹|月|日|");
    d.SetValue(QString());
    RecordingCanvas empty;
    d.Draw(empty, dmPrint, {}, 0, 0);
    EXPECT_TRUE(empty.ops(Kind::Text).empty());
}

TEST(DateHitTest, CaptionBoxesResizeColumns)
{
    auto d = make<TZqDate>();
    d.ColWidth1 = 60;
    d.ColWidth2 = 50;
    d.ColWidth3 = 40;
    d.Width = 150;
    d.Height = 20;
    RecordingCanvas dc;
    // HitTest relies on the caption boxes measured here, so Draw must run first.
    d.Draw(dc, dmDesign, {}, 0, 0); // measures the caption boxes
    int code = 0;
    // Code 4 is the caption-box hit that lets a column be resized: 50 falls in 47..60, and (140,
    // 19) falls in the day caption 137..150.
    EXPECT_TRUE(d.HitTest({50, 5}, code));
    EXPECT_EQ(code, 4);
    EXPECT_TRUE(d.HitTest({140, 19}, code));
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(d.HitTest({20, 5}, code)); // not selected: the body does not hit
    d.SetSelected(true);
    EXPECT_TRUE(d.HitTest({20, 5}, code));
    EXPECT_EQ(code, 1);
    // 150 is the item's right edge, which lies outside.
    EXPECT_FALSE(d.PtInCaption({150, 5}));
}

// ---------------------------------------------------------------- edit family

TEST(EditPaint, ModesDecideWhatIsDrawn)
{
    auto e = make<TZqEdit>();
    e.Width = 100;
    e.Height = 20;
    e.SingleLine = 1;
    e.FitMode = 2;
    e.SetValue(QStringLiteral("ab"));
    {
        RecordingCanvas dc;
        e.Draw(dc, dmInput, {}, 0, 0);
        // Centred vertically at (20 - 13) / 2 = 3 and laid out at half an em per ASCII character.
        EXPECT_EQ(placed(dc), P({{"a", 0, 3}, {"b", 6, 3}}));
        ASSERT_EQ(dc.ops(Kind::Polyline).size(), 2u);
        EXPECT_EQ(dc.ops(Kind::Polyline)[0].state.pen.color, kGrey);
        // On screen the grey part of the frame runs up the left edge and along the top.
        EXPECT_EQ(dc.ops(Kind::Polyline)[0].points, (std::vector<QPoint>{{0, 19}, {0, 0}, {100, 0}}));
        EXPECT_EQ(fillsIn(dc, kWhite), 1);
    }
    {
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 2, 3);
        // The offsets 2 and 3 move the text 3 to the right and 2 down.
        EXPECT_EQ(placed(dc), P({{"a", 3, 5}, {"b", 9, 5}}));
        EXPECT_TRUE(dc.ops(Kind::Polyline).empty());
        EXPECT_EQ(fillsIn(dc, kWhite), 0);
    }
    e.NoPrint = 1;
    {
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 0, 0);
        EXPECT_TRUE(dc.ops().empty());
        RecordingCanvas screen;
        e.Draw(screen, dmInput, {}, 0, 0);
        // With NoPrint set nothing at all reaches paper, and the screen marks the item with a
        // single red line.
        ASSERT_EQ(screen.ops(Kind::Line).size(), 1u); // the red cross-out diagonal
        EXPECT_EQ(screen.ops(Kind::Line)[0].state.pen.color, kRed);
    }
    e.NoPrint = 0;
    e.PrintSelf = 0;
    RecordingCanvas dc;
    e.Draw(dc, dmPrint, {}, 0, 0);
    // With PrintSelf cleared the item is left off paper entirely.
    EXPECT_TRUE(dc.ops().empty());
}

TEST(EditPaint, SettingsChooseTheTextRoutine)
{
    auto e = make<TZqEdit>();
    e.Width = 30;
    e.Height = 40;
    {
        // Narrowing keeps the height and narrows the characters.
        e.SingleLine = 1;
        e.FitMode = 1;
        e.SetValue(QStringLiteral("abcdefghij"));
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 0, 0);
        const auto texts = dc.ops(Kind::Text);
        ASSERT_EQ(texts.size(), 10u);
        EXPECT_GT(texts[0].state.font.width, 0);
        // FitMode 1 sets a font width and keeps the em height at 13.
        EXPECT_EQ(std::abs(texts[0].state.font.height), 13);
    }
    {
        // Proportional shrinking makes the font smaller.
        e.FitMode = 0;
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 0, 0);
        const auto texts = dc.ops(Kind::Text);
        ASSERT_EQ(texts.size(), 10u);
        // FitMode 0 leaves the width at 0 and lowers the font height below 13.
        EXPECT_EQ(texts[0].state.font.width, 0);
        EXPECT_LT(std::abs(texts[0].state.font.height), 13);
    }
    {
        // Several lines without shrinking: one line below the other.
        e.SingleLine = 0;
        e.FitMode = 2;
        e.SetValue(QStringLiteral("甲\r\n乙"));
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 0, 0);
        // Two lines take 26 of the 40 pixels, so the first starts at (40 - 26) / 2 = 7 and the
        // second one em lower at 20.
        EXPECT_EQ(placed(dc), P({{u8("甲"), 0, 7}, {u8("乙"), 0, 20}}));
    }
    {
        // Vertical text turns the letters a quarter.
        e.TextOrie = 1;
        e.SetValue(QStringLiteral("ab中"));
        RecordingCanvas dc;
        e.Draw(dc, dmPrint, {}, 0, 0);
        const auto texts = dc.ops(Kind::Text);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].state.font.escapement, 2700);
        // ASCII letters get an escapement of 2700, while the full-width character stays upright at
        // 0.
        EXPECT_EQ(texts[2].state.font.escapement, 0);
    }
}

TEST(EditPaint, AmountsThatCannotBeWrittenOutPrintNothing)
{
    auto e = make<TZqEdit>();
    e.Width = 300;
    e.Height = 20;
    e.OnlyDigit = 1;
    e.AutoUpper = 1;
    // A 13-digit value with AutoUpper must not throw from Draw, and nothing is printed for it.
    e.SetValue(QStringLiteral("1234567890123"));
    RecordingCanvas dc;
    EXPECT_NO_THROW(e.Draw(dc, dmPrint, {}, 0, 0));
    EXPECT_TRUE(dc.ops(Kind::Text).empty());
}

TEST(ComboBoxPaint, ButtonOnTheDesignSurfaceAndInExportOnly)
{
    auto c = make<TZqComboBox>();
    c.Width = 80;
    c.Height = 20;
    c.SetValue(QStringLiteral("箱"));
    for (int mode : {dmDesign, dmExport, dmInput, dmPrint}) {
        RecordingCanvas dc;
        c.Draw(dc, mode, {}, 0, 0);
        // The drop-down button, a button-face fill plus an arrow polygon, appears only in design
        // and export; the value text appears in every mode.
        const bool button = mode == dmDesign || mode == dmExport;
        EXPECT_EQ(fillsIn(dc, kButtonFace), button ? 1 : 0) << mode;
        EXPECT_EQ(dc.ops(Kind::Polygon).size(), button ? 1u : 0u) << mode;
        EXPECT_TRUE(hasText(dc, QStringLiteral("箱")));
    }
}

TEST(SerialNumberPaint, NeverOnTheDesignSurface)
{
    auto s = make<TZqSNEdit>();
    s.Width = 100;
    s.Height = 20;
    s.SetValue(QStringLiteral("5"));
    for (int mode : {dmDesign, dmExport, dmInput, dmPrint}) {
        RecordingCanvas dc;
        s.Draw(dc, mode, {}, 0, 0);
        // The number appears zero-padded to six digits in input and print, and not at all in
        // design or export.
        EXPECT_EQ(str(dc.texts()), mode == dmInput || mode == dmPrint ? "000005" : "") << mode;
    }
}

// ---------------------------------------------------------------- small kinds

TEST(PasswordPaint, TwoRowsOfSixOnScreenCharactersOnPaper)
{
    auto p = make<TZqPassword>();
    p.Width = 70; // caption column 10, six columns of 10
    p.Height = 30;
    // Fourteen characters, more than the twelve places.
    p.Value = QStringLiteral("12345678901234"); // as a damaged file may hold it
    {
        RecordingCanvas dc;
        p.Draw(dc, dmPrint, {}, 0, 0);
        const auto texts = placed(dc);
        // Only the first twelve characters are printed, six to a row, each centred at 10 + 10 i +
        // 2; the second row sits 10 pixels below the first.
        ASSERT_EQ(texts.size(), 12u);
        EXPECT_EQ(texts[0], (Placed{"1", 12, -1}));
        EXPECT_EQ(texts[5], (Placed{"6", 62, -1}));
        EXPECT_EQ(texts[6], (Placed{"7", 12, 9}));
        EXPECT_EQ(texts[11], (Placed{"2", 62, 9}));
        EXPECT_TRUE(dc.ops(Kind::Line).empty());
    }
    {
        RecordingCanvas dc;
        p.Draw(dc, dmInput, {}, 0, 0);
        EXPECT_TRUE(hasText(dc, QStringLiteral("密")));
        EXPECT_TRUE(hasText(dc, QStringLiteral("码")));
        // Fourteen lines on screen: the column lines for both rows plus two more.
        EXPECT_EQ(dc.ops(Kind::Line).size(), 2u * 6 + 2);
    }
    {
        p.Type = 1;
        RecordingCanvas dc;
        p.Draw(dc, dmPrint, {}, 0, 0);
        // Type 1 prints the whole value as a single string with no grid.
        EXPECT_EQ(str(dc.texts()), "12345678901234");
        EXPECT_FALSE(hasText(dc, QStringLiteral("须")));
    }
}

TEST(CheckPaint, SignWhenCheckedOutlineOnScreen)
{
    auto c = make<TZqCheck>();
    c.Width = 30;
    c.Height = 20;
    for (int style : {0, 1}) {
        c.SignStyle = static_cast<quint8>(style);
        RecordingCanvas dc;
        c.Draw(dc, dmPrint, {}, 0, 0);
        ASSERT_EQ(dc.ops(Kind::Polygon).size(), 1u);
        EXPECT_EQ(dc.ops(Kind::Fill).size(), 1u);
        // For both sign styles the defaults show the sign: one polygon over a centred 18 by 18
        // square, (30 - 18) / 2 = 6 in from the left and 1 down.
        EXPECT_EQ(dc.ops(Kind::Fill)[0].rect, QRect(6, 1, 18, 18)); // the centred square
    }
    c.SetChecked(false);
    RecordingCanvas dc;
    c.Draw(dc, dmInput, {}, 0, 0);
    EXPECT_TRUE(dc.ops(Kind::Polygon).empty());
    // Unchecked on screen, only the two outline polylines remain.
    EXPECT_EQ(dc.ops(Kind::Polyline).size(), 2u);
}

TEST(PostalCodePaint, OneCharacterPerBox)
{
    auto p = make<TZqPostalCode>();
    p.Width = 100;
    p.Height = 20;
    p.SetValue(QStringLiteral("3100123"));
    {
        RecordingCanvas dc;
        p.Draw(dc, dmPrint, {}, 0, 0);
        // Six boxes across 100 pixels take the first six characters and drop the seventh; on paper
        // there are no dividers.
        EXPECT_EQ(placed(dc), P({{"3", 5, 3}, {"1", 22, 3}, {"0", 39, 3}, {"0", 56, 3}, {"1", 73, 3}, {"2", 89, 3}}));
        EXPECT_TRUE(dc.ops(Kind::Line).empty());
    }
    {
        RecordingCanvas dc;
        p.Draw(dc, dmInput, {}, 0, 0);
        EXPECT_EQ(dc.ops(Kind::Line).size(), 5u);
        // On screen five dividers separate the six boxes, the last one at x 84 running the full
        // height.
        EXPECT_EQ(dc.ops(Kind::Line)[4].points, (std::vector<QPoint>{{84, 0}, {84, 20}}));
    }
    {
        p.SpaceWidth = 2; // each box framed on its own
        RecordingCanvas dc;
        p.Draw(dc, dmInput, {}, 0, 0);
        EXPECT_EQ(dc.ops(Kind::Polyline).size(), 6u);
    }
    // A cell count of zero or below shows only the warning text.
    for (int cells : {0, -1}) {
        p.CellCount = cells;
        RecordingCanvas dc;
        p.Draw(dc, dmInput, {}, 0, 0);
        EXPECT_EQ(str(dc.texts()), "宽度不足");
    }
}

} // namespace

// The printing logic: printer lookups over a fake spooler, the offset
// arithmetic, cutting dates and amounts, the adjustment document, the
// calibration saving and the refusals of the print run.
#include "PrintFixture.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Rounding.h"
#include "model/ZqEdit.h"
#include "platform/RecordingCanvas.h"
#include "print/AdjustSurface.h"
#include "print/Calibration.h"
#include "print/PrintRun.h"
#include "print/PrintSettings.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

using namespace zq;
using namespace zqp;

namespace {

// Stands in for the printer back end; every answer comes from a public field, so a test can change
// what the printer reports between calls.
class FakeSource : public TZqPrinterSource {
public:
    QStringList names{QStringLiteral("Office Laser"), QStringLiteral("Dot Matrix")};
    QString def;
    QList<TZqForm> forms;
    // Paper names and codes are read as parallel lists; the test at 104 breaks that by giving four
    // codes for three names.
    QStringList paperNames{QStringLiteral("Letter"), QStringLiteral("a3"), QStringLiteral("A4")};
    QList<int> paperCodes{1, 8, 9};
    // Reported for every printer, so the PDF target's 90 at 111 comes from TZqPrinter rather than
    // the source.
    int angle = 270;
    QStringList PrinterNames() override { return names; }
    QString DefaultPrinterName() override { return def; }
    QMap<QString, QList<TZqForm>> formsBy; // printers with forms of their own
    // A printer with its own entry in formsBy gets those forms; every other printer falls back to
    // the shared forms list.
    QList<TZqForm> Forms(const QString& p) override { return formsBy.value(p, forms); }
    QStringList PaperNames(const QString&) override { return paperNames; }
    QList<int> PaperCodes(const QString&) override { return paperCodes; }
    int OrientationAngle(const QString&) override { return angle; }
    // When true, ChoosePaper may build a paper of the bill's exact size instead of picking a
    // listed one.
    bool custom = false;
    bool CustomSizes(const QString&) override { return custom; }
};

// Sizes are in micrometres, so 210000 x 297000 is A4; the remaining three members are
// value-initialised.
TZqForm form(const char16_t* name, int wum, int hum) { return TZqForm{QString::fromUtf16(name), wum, hum, {}, {}, {}}; }

// src stays a raw pointer after ownership moves into TZqPrinter, so tests can edit the fake's
// fields; it is valid only while p lives.
struct PrinterTest : ::testing::Test {
    FakeSource* src = nullptr;
    std::unique_ptr<TZqPrinter> p;
    void SetUp() override
    {
        auto s = std::make_unique<FakeSource>();
        src = s.get();
        // " a4 " carries spaces and lower case so the lookups below show how form names are
        // matched.
        src->forms = {form(u"Letter", 215900, 279400), form(u" a4 ", 210000, 297000), form(u"A3", 297000, 420000)};
        p = std::make_unique<TZqPrinter>(std::move(s));
    }
};

} // namespace

TEST_F(PrinterTest, ListLookupAndDefault)
{
    // The source's printers come first in their own order, with the PDF target appended last.
    EXPECT_EQ(p->Printers(), (QStringList{QStringLiteral("Office Laser"), QStringLiteral("Dot Matrix"),
                                          QString::fromUtf16(kPdfTarget)}));
    // Matching ignores case but needs the whole name: "Office" alone is not found.
    EXPECT_EQ(p->FindPrinter(QStringLiteral("office LASER")), QStringLiteral("Office Laser"));
    EXPECT_FALSE(p->FindPrinter(QStringLiteral("Office")));
    // Installed later: not seen until the next start.
    src->names.append(QStringLiteral("New One"));
    EXPECT_FALSE(p->FindPrinter(QStringLiteral("New One")));
    // No default printer is an empty name, not an error.
    EXPECT_EQ(p->GetDefaultPrinterName(), QString());
    // An unknown printer name raises Error rather than returning an empty device.
    EXPECT_THROW(p->CreatePrinterDevice(QStringLiteral("nobody"), QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QString(), QString()),
                 Error);
}

TEST_F(PrinterTest, FormsAndPapers)
{
    // Pairs are the form name and its one-based position in the source list (Letter 1, " a4 " 2,
    // A3 3), sorted by name; " a4 " sorts first because of its leading space.
    const auto names = p->GetFormNames(QStringLiteral("Dot Matrix"));
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], std::make_pair(QStringLiteral(" a4 "), 2));
    EXPECT_EQ(names[1], std::make_pair(QStringLiteral("A3"), 3));
    EXPECT_EQ(names[2], std::make_pair(QStringLiteral("Letter"), 1));

    // The stored " a4 " is found by "A4", so stored names are trimmed and compared without case;
    // the query itself is not trimmed, hence " A4" fails at 98.
    EXPECT_EQ(p->FindFormSize(QStringLiteral("Dot Matrix"), QStringLiteral("A4")), QSize(210, 297));
    EXPECT_FALSE(p->FindFormSize(QStringLiteral("Dot Matrix"), QStringLiteral(" A4")));
    // Micrometres become whole millimetres by truncation: 215900 gives 215 and 279400 gives 279.
    EXPECT_EQ(p->FindFormSize(QStringLiteral("Dot Matrix"), QStringLiteral("letter")), QSize(215, 279));
    EXPECT_FALSE(p->FindFormSize(QStringLiteral("Dot Matrix"), QStringLiteral("B5")));
    // An unknown printer gives an empty optional, not an exception.
    EXPECT_FALSE(p->FindFormSize(QStringLiteral("nobody"), QStringLiteral("A4")));

    EXPECT_EQ(p->GetPaperNames(QStringLiteral("Dot Matrix")).size(), 3);
    src->paperCodes.append(11); // four codes for three names: the driver contradicts itself
    // When the driver's name and code counts disagree, no paper names are offered at all.
    EXPECT_TRUE(p->GetPaperNames(QStringLiteral("Dot Matrix")).isEmpty());
    EXPECT_EQ(p->GetOrientationAngle(QStringLiteral("Dot Matrix")), 270);

    // The PDF target has the usual cut sizes and turns landscape by 90.
    const QString pdf = QString::fromUtf16(kPdfTarget);
    // The PDF target answers with standard sizes without consulting the fake's form list.
    EXPECT_EQ(p->FindFormSize(pdf, QStringLiteral("A4")), QSize(210, 297));
    EXPECT_EQ(p->GetOrientationAngle(pdf), 90);
}

TEST(AutoPaper, TheBillsOwnSizeElseTheSmallestPaperThatHoldsIt)
{
    // DL is smaller than A5 in both width and area, and A4 plain repeats A4's size to test ties.
    TZqForm a3 = form(u"A3", 297000, 420000), a4 = form(u"A4", 210000, 297000), a5 = form(u"A5", 148000, 210000),
            dl = form(u"DL", 110000, 220000), a4again = form(u"A4 plain", 210000, 297000);
    // Only A4 has margins, so the custom paper built at 146 can take its margins from nowhere
    // else.
    a4.Margins = QMarginsF(4.23, 4.23, 4.23, 6.35);
    const QList<TZqForm> listed{a3, a4, a5, dl, a4again};
    const int chequeW = mmToPixels(240), chequeH = mmToPixels(80); // 907 x 302 pixels, 239.98 x 79.9 mm
    // Each case gives the template size in pixels, the orientation (1 upright, 2 turned), whether
    // custom sizes are allowed, and the expected paper name.
    const struct {
        const char* what;
        int tw, th, orientation;
        bool custom;
        const char16_t* paper; // nullptr: none holds it
    } cases[] = {
        {"cheque upright, custom sizes: its own size", chequeW, chequeH, 1, true, u"自定义 240×79.9毫米"},
        {"cheque upright, fixed list: the smallest that is wide enough", chequeW, chequeH, 1, false, u"A3"},
        {"cheque turned, fixed list: A4 across", chequeW, chequeH, 2, false, u"A4"},
        {"an A4 bill keeps A4 even where any size goes", 794, 1123, 1, true, u"A4"},
        {"an A4 bill turned lies on A4 across", 1123, 794, 2, false, u"A4"},
        {"a small slip takes the smallest paper; same size: the earlier listed", mmToPixels(100), mmToPixels(200), 1,
         false, u"DL"},
        {"nothing holds a sheet larger than A3", mmToPixels(300), mmToPixels(430), 1, false, nullptr},
    };
    for (const auto& c : cases) {
        // In the "cheque turned" case the bill's 239.98 mm width lies along the paper's height: A4
        // (297 tall, 210 wide) holds 239.98 x 79.9, while A5 and DL are only 210 and 220 tall, so
        // A4 wins over the larger A3.
        const std::optional<TZqForm> got = ChoosePaper(listed, c.custom, c.tw, c.th, c.orientation);
        if (!c.paper) {
            EXPECT_FALSE(got) << c.what;
            continue;
        }
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->Name, QString::fromUtf16(c.paper)) << c.what;
    }
    // A custom paper is the bill's size in the page's turn and takes the widest margins listed.
    const TZqForm custom = *ChoosePaper(listed, true, chequeW, chequeH, 2);
    EXPECT_NEAR(custom.WidthUm, 79904, 1);
    EXPECT_NEAR(custom.HeightUm, 239977, 1);
    EXPECT_EQ(custom.Margins, QMarginsF(4.23, 4.23, 4.23, 6.35));
    // 256 is the Windows user-defined paper id, marking a size that is not a standard paper.
    EXPECT_EQ(custom.Size.windowsId(), 256); // DMPAPER_USER
}

TEST(PdfTarget, ProposesTheBillsNameAndTimeAndAddsTheSuffix)
{
    QTemporaryDir dir;
    TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("1042.tpl"));
    // The fixed time makes the proposed name's "2026-12-13 150405" stamp predictable.
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 4, 5));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Nothing remembered yet: the documents folder (or home), the bill's library name.
    para.BillName = QStringLiteral("转账支票/工行");
    // The slash in the bill's name becomes an underscore, and date and time follow it after a
    // space.
    const QString first = ProposedPdfFile(para, now);
    EXPECT_TRUE(QFileInfo(first).fileName() == QStringLiteral("转账支票_工行 2026-12-13 150405.pdf"))
        << first.toStdString();
    EXPECT_TRUE(QFileInfo(documents).isDir() ? first.startsWith(documents) : first.startsWith(QDir::homePath()));
    para.BillName.clear();
    // With no bill name the template file's base name, here 1042, is used instead.
    EXPECT_EQ(QFileInfo(ProposedPdfFile(para, now)).fileName(), QStringLiteral("1042 2026-12-13 150405.pdf"));
    // The name chosen gets its suffix; its folder is proposed next time.
    EXPECT_EQ(AcceptPdfFile(para, dir.filePath(QStringLiteral("账单"))), dir.filePath(QStringLiteral("账单.pdf")));
    EXPECT_EQ(AcceptPdfFile(para, dir.filePath(QStringLiteral("账单.PDF"))), dir.filePath(QStringLiteral("账单.PDF")));
    // The folder of the accepted file is remembered through the ini file and proposed on the next
    // call.
    EXPECT_EQ(QFileInfo(ProposedPdfFile(para, now)).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

TEST(PrintableArea, MarginsTurnWithTheLandscapePage)
{
    const QMarginsF upright(1, 2, 3, 4); // left, top, right, bottom of the sheet
    // Orientation 1 leaves the sheet's margins untouched whatever the angle.
    EXPECT_EQ(PageMargins(upright, 1, 90), upright);
    // At 90 the page's left edge lies on the sheet's bottom, its top on the sheet's left.
    EXPECT_EQ(PageMargins(upright, 2, 90), QMarginsF(4, 1, 2, 3));
    // At 270 the mapping reverses the one at 90: the page's left takes the sheet's top, top the
    // right, right the bottom and bottom the left.
    EXPECT_EQ(PageMargins(upright, 2, 270), QMarginsF(2, 3, 4, 1));
    // The same turn as the pages get: corners of a 200 x 100 landscape page on a 100 x 200 sheet.
    const QTransform t90 = TurnOntoPaper(90, 100, 200), t270 = TurnOntoPaper(270, 100, 200);
    EXPECT_EQ(t90.map(QPointF(0, 0)), QPointF(0, 200));     // top-left: the sheet's bottom-left
    EXPECT_EQ(t90.map(QPointF(200, 100)), QPointF(100, 0)); // bottom-right: the sheet's top-right
    EXPECT_EQ(t270.map(QPointF(0, 0)), QPointF(100, 0));    // top-left: the sheet's top-right
    EXPECT_EQ(t270.map(QPointF(200, 100)), QPointF(0, 200));
}

// ---------------------------------------------------------------- offsets

namespace {
// tw and th are the template's size and W and H the form's, both in pixels; 794 x 1123 is A4 at 96
// dpi. feed 0, 1 and 2 are left, centre and far.
struct OffsetCase {
    const char* what;
    int tw, th, W, H, orientation, feed, angle;
    double left, top; // the margins of the direction used
    TZqOffsets want;
};
} // namespace

TEST(Offsets, WorkedCases)
{
    // Zero, added only so the landscape rows show which coordinate carries the feed shift.
    const int base = 0;
    // Portrait centre feed shifts by (794 - 600) / 2 = 97 and far feed by 194. A margin above 40
    // mm shifts back: 2.5 mm is 9.45 px, rounded to -9, and 3.2 mm gives -12. At 90 dx is 1123 -
    // 1000 = 123 and the feed moves dy; at 270 the feed runs the other way, so left feed gives 194
    // and far 0. A template wider than the form is never shifted negative by centring.
    const OffsetCase cases[] = {
        {"portrait A4, centre feed", 600, 800, 794, 1123, 1, 1, 90, 40, 40, {97, 0}},
        {"portrait, left feed", 600, 800, 794, 1123, 1, 0, 90, 40, 40, {0, 0}},
        {"portrait, far feed", 600, 800, 794, 1123, 1, 2, 90, 40, 40, {194, 0}},
        {"portrait, left margin 42.5", 600, 800, 794, 1123, 1, 0, 90, 42.5, 40, {-9, 0}},
        {"portrait, left margin 43.2", 600, 800, 794, 1123, 1, 0, 90, 43.2, 40, {-12, 0}},
        {"portrait, top margin 42.5", 600, 800, 794, 1123, 1, 0, 90, 40, 42.5, {0, -9}},
        {"portrait, template wider than the form", 900, 800, 794, 1123, 1, 1, 90, 40, 40, {0, 0}},
        {"landscape 90, left feed", 1000, 600, 794, 1123, 2, 0, 90, 40, 40, {base + 123, base}},
        {"landscape 90, centre feed", 1000, 600, 794, 1123, 2, 1, 90, 40, 40, {123, 97}},
        {"landscape 90, far feed", 1000, 600, 794, 1123, 2, 2, 90, 40, 40, {123, 194}},
        {"landscape 270, left feed", 1000, 600, 794, 1123, 2, 0, 270, 40, 40, {base, base + 194}},
        {"landscape 270, centre feed", 1000, 600, 794, 1123, 2, 1, 270, 40, 40, {0, 97}},
        {"landscape 270, far feed", 1000, 600, 794, 1123, 2, 2, 270, 40, 40, {0, 0}},
        {"landscape 90, margins 42.5", 1000, 600, 794, 1123, 2, 0, 90, 42.5, 42.5, {114, -9}},
        {"landscape 270, template as tall as the form", 1000, 794, 794, 1123, 2, 0, 270, 40, 40, {0, 0}},
    };
    for (const OffsetCase& c : cases) {
        Calibration m;
        // Only the margins of the orientation under test carry the case's values; the others get
        // 10, which would change results if read.
        if (c.orientation == 1) {
            m.PortraitLeftMargin = c.left;
            m.PortraitTopMargin = c.top;
            m.LandscapeLeftMargin = m.LandscapeTopMargin = 10; // not used
        } else {
            m.LandscapeLeftMargin = c.left;
            m.LandscapeTopMargin = c.top;
            m.PortraitLeftMargin = m.PortraitTopMargin = 10;
        }
        EXPECT_EQ(ComputeOffsets(c.tw, c.th, c.W, c.H, c.orientation, c.feed, c.angle, m), c.want) << c.what;
    }
}

TEST(Offsets, NeverWrapAndIgnoreInsaneMargins)
{
    Calibration m;
    // Sizes whose differences overflow int raise Error instead of wrapping.
    EXPECT_THROW(ComputeOffsets(INT_MIN, 10, INT_MAX, 10, 1, 2, 90, m), Error);
    EXPECT_THROW(ComputeOffsets(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 2, 2, 90, m), Error);
    // Margins outside 0..300 or not finite, as a hand-edited file may hold, count as 40.
    for (double bad : {std::nan(""), double(INFINITY), 1e300, -1.0, 300.5}) {
        m.PortraitLeftMargin = bad;
        EXPECT_EQ(ComputeOffsets(600, 800, 794, 1123, 1, 0, 90, m), (TZqOffsets{0, 0})) << bad;
    }
    m.PortraitLeftMargin = 300;
    // 300 is still accepted: 260 mm past 40 is 982.68 px, rounded to -983.
    EXPECT_EQ(ComputeOffsets(600, 800, 794, 1123, 1, 0, 90, m).dx, -983);
}

// ---------------------------------------------------------------- cutting

TEST(DateParts, EveryType)
{
    TZqTemplate t;
    // The date box sits at x 100, y 50, 204 wide and 20 high.
    auto* d = addItem<TZqDate>(t, itDate, QStringLiteral("D"), 100, 50, 204, 20);
    d->ColWidth1 = 80;
    d->ColWidth2 = 60;
    d->ColWidth3 = 64;
    d->LabelWidth = 16;
    d->Format = 2;
    // Format 2 gives the month and day two digits ("03").
    d->SetValue(QStringLiteral("2004-03-10"));
    struct Want {
        int type;
        std::vector<TZqPart> parts;
    };
    // Each part starts at its column and is the column width less the label: year 80 - 16 = 64 at
    // x 100, month 60 - 16 = 44 at x 180, day 64 - 16 = 48 at x 240. Type 1 drops the day, type 2
    // keeps only the year, type 3 puts month and day in the first two columns.
    const Want wants[] = {
        {0,
         {{QStringLiteral("D_Year"), QRect(100, 50, 64, 20), QStringLiteral("2004")},
          {QStringLiteral("D_Month"), QRect(180, 50, 44, 20), QStringLiteral("03")},
          {QStringLiteral("D_Day"), QRect(240, 50, 48, 20), QStringLiteral("10")}}},
        {1,
         {{QStringLiteral("D_Year"), QRect(100, 50, 64, 20), QStringLiteral("2004")},
          {QStringLiteral("D_Month"), QRect(180, 50, 44, 20), QStringLiteral("03")}}},
        {2, {{QStringLiteral("D_Year"), QRect(100, 50, 64, 20), QStringLiteral("2004")}}},
        {3,
         {{QStringLiteral("D_Month"), QRect(100, 50, 64, 20), QStringLiteral("03")},
          {QStringLiteral("D_Day"), QRect(180, 50, 44, 20), QStringLiteral("10")}}},
    };
    for (const Want& w : wants) {
        d->Type = static_cast<quint8>(w.type);
        EXPECT_EQ(DateParts(*d), w.parts) << "type " << w.type;
    }
    // A caption wider than its column leaves an empty part, never a negative width.
    d->Type = 0;
    d->LabelWidth = 70;
    // Label 70 is wider than the month's column of 60, and the width is clamped at 0.
    EXPECT_EQ(DateParts(*d)[1].Bounds.width(), 0);
}

namespace {
// Collects only the texts, so expectations compare what each box shows.
QStringList texts(const std::vector<TZqPart>& parts)
{
    QStringList out;
    for (const TZqPart& p : parts)
        out.append(p.Text);
    return out;
}
// The full-width yen sign placed before the highest figure.
const QString Y = QStringLiteral("￥");
// Lets tests write u"1"_s for a QString built from a UTF-16 literal.
QString operator""_s(const char16_t* s, size_t n) { return QString::fromUtf16(s, static_cast<qsizetype>(n)); }
} // namespace

TEST(AmountBoxes, DigitsSignAndLimit)
{
    TZqTemplate t;
    // The last two arguments are the highest and lowest place, giving High - Low + 1 boxes: 9
    // here.
    auto* c = addAmount(t, QStringLiteral("A"), 0, 0, 270, 30, 8, 0);
    c->SetValue(QStringLiteral("1234.50"));
    // Figures are aligned by place value with the last box the second decimal: 1234.50 fills the
    // last six of nine, the sign goes in the box just before, and the two highest stay empty.
    EXPECT_EQ(texts(AmountBoxes(*c)), (QStringList{{}, {}, Y, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"0"_s}));
    // Boxes are named from the right, so the last box is A_1 and the first A_9.
    EXPECT_EQ(AmountBoxes(*c).back().Name, QStringLiteral("A_1"));
    EXPECT_EQ(AmountBoxes(*c).front().Name, QStringLiteral("A_9"));

    auto* c2 = addAmount(t, QStringLiteral("B"), 0, 0, 210, 30, 8, 2);
    c2->SetValue(QStringLiteral("1234.50"));
    // With lowest place 2 the cent places have no box and are dropped: seven boxes hold the sign
    // and 1234.
    EXPECT_EQ(texts(AmountBoxes(*c2)), (QStringList{{}, {}, Y, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    auto* c3 = addAmount(t, QStringLiteral("C"), 0, 0, 90, 30, 2, 0);
    c3->ShowCurrencySign = 0;
    c3->SetValue(QStringLiteral("0.05"));
    // Without a sign 0.05 shows only the 5; leading zeros are not printed.
    EXPECT_EQ(texts(AmountBoxes(*c3)), (QStringList{{}, {}, u"5"_s}));

    auto* c4 = addAmount(t, QStringLiteral("E"), 0, 0, 330, 30, 10, 0);
    c4->ShowLimitation = 1;
    c4->Limitation = QStringLiteral("万");
    QStringList want(11);
    // With ShowLimitation on and no value, the only filled box is the sign at index 4 of eleven.
    want[10 - 6] = Y; // place 6 from the left of eleven boxes
    EXPECT_EQ(texts(AmountBoxes(*c4)), want);
}

TEST(AmountBoxes, GeometryAndBadSettings)
{
    TZqTemplate t;
    auto* c = addAmount(t, QStringLiteral("A"), 10, 20, 100, 30, 2, 0);
    auto boxes = AmountBoxes(*c);
    ASSERT_EQ(boxes.size(), 3u);
    // 100 pixels across three boxes: each starts one pixel in, 33 apart, 31 wide, and the last
    // stretches to x 109, so it is 32 wide.
    EXPECT_EQ(boxes[0].Bounds, QRect(11, 20, 31, 30));
    EXPECT_EQ(boxes[1].Bounds, QRect(44, 20, 31, 30));
    EXPECT_EQ(boxes[2].Bounds, QRect(77, 20, 32, 30));
    // With the unit captions the boxes take the lower half.
    c->ShowCurrencyColumn = 1;
    // The boxes move down to y 35 and are half as tall, 15 of the item's 30.
    EXPECT_EQ(AmountBoxes(*c)[0].Bounds, QRect(11, 35, 31, 15));
    c->ShowCurrencyColumn = 0;
    // Fine adjustments from a file: huge ones neither wrap nor give negative widths.
    c->TinyAdj[0] = INT_MAX;
    c->TinyAdj[1] = INT_MIN;
    // The extreme adjustments saturate: one box gets width 0 and another INT_MAX, with no
    // overflow.
    boxes = AmountBoxes(*c);
    EXPECT_EQ(boxes[1].Bounds.width(), 0);
    EXPECT_EQ(boxes[2].Bounds.width(), INT_MAX);
    // High below Low: nothing to box.
    c->High = 0;
    c->Low = 3;
    EXPECT_TRUE(AmountBoxes(*c).empty());
    // More figures than boxes (possible only from a record or a file): every box empty.
    auto* d = addAmount(t, QStringLiteral("D"), 0, 0, 90, 30, 2, 0);
    // Value is assigned directly, skipping SetValue, since 123456.00 needs eight figures for three
    // boxes.
    d->Value = QStringLiteral("123456.00");
    EXPECT_EQ(texts(AmountBoxes(*d)), (QStringList{{}, {}, {}}));
}

// ---------------------------------------------------------------- surface

namespace {
// Each test loads the doc from a serialised copy, so changes made through doc never touch the
// test's own template objects.
struct SurfaceTest : ::testing::Test {
    TZqAdjustDoc doc;
    // Round-trips through the stream so the doc holds its own copy of the items.
    void load(TZqTemplate& t) { doc.LoadFromStream(t.SaveToStream()); }
};
} // namespace

TEST_F(SurfaceTest, PreparingCutsDatesAndAmounts)
{
    TZqTemplate t;
    auto* d = addItem<TZqDate>(t, itDate, QStringLiteral("D"), 100, 50, 204, 20);
    d->Type = 1;
    d->Format = 3;
    d->LabelWidth = 16;
    d->SetValue(QStringLiteral("2024-3-9"));
    auto* whole = addItem<TZqDate>(t, itDate, QStringLiteral("W"), 100, 90, 204, 20);
    whole->Type = 1;
    // PrintColumn 1 keeps this date whole instead of cutting it into parts.
    whole->PrintColumn = 1;
    auto* a = addAmount(t, QStringLiteral("A"), 0, 200, 90, 30, 2, 0);
    a->SetValue(QStringLiteral("1.23"));
    auto* bad = addAmount(t, QStringLiteral("B"), 0, 300, 90, 30, 0, 2); // High below Low
    auto* quiet = addItem<TZqLabel>(t, itLabel, QStringLiteral("L"), 0, 400, 50, 20);
    quiet->PrintSelf = 0;
    load(t);
    const TZqTemplate& s = doc.Template();
    // Five items, plus two parts for the type 1 date D (year and month) and three boxes for amount
    // A; W stays whole and B's inverted range yields no boxes.
    ASSERT_EQ(s.ItemCount(), 5 + 2 + 3);
    // A cut item is neither printed nor shown; its parts print in its place.
    EXPECT_FALSE(s.GetItemByName(QStringLiteral("D"))->PrintSelf);
    EXPECT_FALSE(s.GetItemByName(QStringLiteral("D"))->Visible);
    EXPECT_TRUE(s.GetItemByName(QStringLiteral("W"))->PrintSelf);
    EXPECT_FALSE(s.GetItemByName(QStringLiteral("A"))->PrintSelf);
    EXPECT_TRUE(s.GetItemByName(QStringLiteral("B"))->PrintSelf); // left whole
    EXPECT_FALSE(s.GetItemByName(QStringLiteral("L"))->Visible);
    auto* month = dynamic_cast<TZqEdit*>(s.GetItemByName(QStringLiteral("D_Month")));
    ASSERT_TRUE(month);
    // Format 3 leaves the month without a leading zero, and the part is right-aligned and not
    // written back to the record.
    EXPECT_EQ(month->Value, QStringLiteral("3"));
    EXPECT_EQ(month->HorzAlign, 2);
    EXPECT_EQ(month->SaveToPrtRec, 0);
    EXPECT_EQ(month->GetBounds(), QRect(168, 50, 52, 20));
    // A_3 is the leftmost of A's three boxes, holding the 1 of 1.23.
    EXPECT_EQ(static_cast<TZqEdit*>(s.GetItemByName(QStringLiteral("A_3")))->Value, QStringLiteral("1"));
    EXPECT_TRUE(doc.Unprintable().isEmpty());
    (void)bad;
}

TEST_F(SurfaceTest, SelectionMovesAndKeys)
{
    TZqTemplate t;
    t.TempWidth = 400;
    t.TempHeight = 300;
    // Labels print only when asked to.
    addItem<TZqLabel>(t, itLabel, QStringLiteral("a"), 10, 10, 5, 20)->PrintSelf = 1;
    addItem<TZqLabel>(t, itLabel, QStringLiteral("b"), 100, 10, 50, 20)->PrintSelf = 0;
    addItem<TZqLabel>(t, itLabel, QStringLiteral("c"), 200, 10, 50, 20)->PrintSelf = 1;
    load(t);
    TZqItem* ia = doc.Template().GetItemByName(QStringLiteral("a"));
    TZqItem* ib = doc.Template().GetItemByName(QStringLiteral("b"));
    TZqItem* ic = doc.Template().GetItemByName(QStringLiteral("c"));

    // A click on an item returns false and selects it; a click on empty space returns true, to
    // start a band, and clears the selection.
    EXPECT_FALSE(doc.Click({12, 12}, false));
    EXPECT_EQ(doc.Selection(), std::vector<TZqItem*>{ia});
    EXPECT_TRUE(doc.Click({300, 200}, false)); // empty space starts a band
    EXPECT_EQ(doc.SelectedCount(), 0);
    // The band is given corner to corner in reverse, yet still selects a and c, so the rectangle's
    // direction does not matter.
    doc.SelectInBand(QRect(QPoint(260, 40), QPoint(0, 0)));
    EXPECT_EQ(doc.Selection(), (std::vector<TZqItem*>{ia, ic})); // b does not show
    doc.Click({12, 12}, true);                                   // Ctrl on a selected item deselects it
    EXPECT_EQ(doc.Selection(), std::vector<TZqItem*>{ic});

    doc.Select(ia, true);
    // The first flag resizes instead of moving and the second makes the step 8 pixels instead of
    // 1; a's width stays at 5 because narrowing would reach 4, while c narrows from 50 to 49.
    doc.ArrowKey(TZqArrow::Left, true, false); // width 5 would reach 4
    EXPECT_EQ(ia->Width, 5);
    doc.ArrowKey(TZqArrow::Right, false, true);
    EXPECT_EQ(ia->XPos, 18);
    EXPECT_EQ(ic->XPos, 208);
    EXPECT_EQ(ic->Width, 49);                  // c was selected too and could narrow
    // c's right edge would be 208 + 49 + 8 = 265, inside TempWidth 400, so the widening is
    // allowed.
    doc.ArrowKey(TZqArrow::Right, true, true); // 208 + 49 + 8 < 400
    EXPECT_EQ(ic->Width, 57);
    // The distance is in millimetres and rounds to the nearest pixel: 1 mm is 3.78 px, so y goes
    // 10 to 14.
    doc.MoveSelected(TZqArrow::Down, 1.0); // 3.78 pixels -> 4
    EXPECT_EQ(ia->YPos, 14);
    doc.MoveSelected(TZqArrow::Left, 0.6614583); // 2.4999 -> 2
    EXPECT_EQ(ia->XPos, 16);

    // Select all takes the printing items only.
    doc.SelectAll();
    EXPECT_EQ(doc.Selection(), (std::vector<TZqItem*>{ia, ic}));
    // Clearing the print flag leaves items visible, yet SelectAll then finds nothing to take.
    doc.SetSelectedPrintSelf(false);
    EXPECT_TRUE(ia->Visible);
    doc.SelectAll();
    EXPECT_EQ(doc.SelectedCount(), 0);
    (void)ib;
}

TEST_F(SurfaceTest, FormatTakesPositionsAndFontsByExactName)
{
    TZqTemplate t;
    auto* e = addItem<TZqEdit>(t, itEdit, QStringLiteral("Payee"), 10, 10, 100, 20);
    e->FontName = QStringLiteral("宋体");
    addItem<TZqLabel>(t, itLabel, QStringLiteral("payee"), 10, 50, 100, 20);
    load(t);
    TZqTemplate f;
    auto* fe = addItem<TZqEdit>(f, itEdit, QStringLiteral("Payee"), 30, 40, 120, 25);
    fe->FontName = QStringLiteral("黑体");
    fe->FontSize = -14;
    fe->PrintSelf = 0;
    addItem<TZqEdit>(f, itEdit, QStringLiteral("payee"), 99, 99, 9, 9); // another kind, other case
    // Items are matched by exact name and kind: the label "payee" ignores the format's edit
    // "payee" and keeps its bounds.
    doc.ApplyFormat(f);
    const auto* se = static_cast<TZqEdit*>(doc.Template().GetItemByName(QStringLiteral("Payee")));
    EXPECT_EQ(se->GetBounds(), QRect(30, 40, 120, 25));
    EXPECT_EQ(se->FontName, QStringLiteral("黑体"));
    EXPECT_EQ(se->FontSize, -14);
    EXPECT_TRUE(se->PrintSelf); // print flags come from the template
    EXPECT_EQ(doc.Template().Item(1)->GetBounds(), QRect(10, 50, 100, 20));
}

// ---------------------------------------------------------------- calibration

TEST(Calibration, WizardSavesAndReplaces)
{
    QTemporaryDir dir;
    const Settings s(dir.filePath(QStringLiteral("config.ini")));
    // The fixed clock makes the saved calibration time predictable; setClock(nullptr) at 483 drops
    // it.
    FixedClock fixed(encodeDateTime({2026, 12, 11, 9, 5, 7, 0}));
    setClock(&fixed);
    // A key the wizard does not write disappears on the next save.
    s.ini().edit(
        [](IniDocument& d) { d.writeString(QStringLiteral("Laser"), QStringLiteral("Extra"), QStringLiteral("x")); });
    // Arguments are portrait left, portrait top, landscape left and landscape top; surrounding
    // spaces are trimmed, so " 43.2 " reads as 43.2.
    SaveCalibration(s, QStringLiteral("Laser"), QStringLiteral(" 43.2 "), QStringLiteral("38"), QStringLiteral("40"),
                    QStringLiteral("41.5"));
    setClock(nullptr);
    const Calibration c = s.calibration(QStringLiteral("Laser"));
    EXPECT_EQ(c.Time, QStringLiteral("2026-12-11 09:05:07"));
    EXPECT_EQ(c.PortraitLeftMargin, 43.2);
    EXPECT_EQ(c.PortraitTopMargin, 38);
    EXPECT_EQ(c.LandscapeTopMargin, 41.5);
    // The printer's section is rewritten as a whole, so the Extra key is gone.
    EXPECT_EQ(s.ini().readString(QStringLiteral("Laser"), QStringLiteral("Extra")), QString());

    // The first bad text names its page and box; nothing is written.
    struct Bad {
        const char16_t *pl, *pt, *ll, *lt, *msg;
    };
    // Rejected are a comma decimal, empty text, "nan", values above 300, negatives and overflow.
    // With two bad fields the message names the earliest in the order portrait left, portrait top,
    // landscape left, landscape top.
    const Bad bads[] = {
        {u"43,2", u"40", u"40", u"40", u"正向校准左边距没有输入或输入错误！"},
        {u"40", u"", u"40", u"40", u"正向校准上边距没有输入或输入错误！"},
        {u"40", u"40", u"nan", u"40", u"侧向校准左边距没有输入或输入错误！"},
        {u"40", u"40", u"40", u"301", u"侧向校准上边距没有输入或输入错误！"},
        {u"-1", u"x", u"40", u"40", u"正向校准左边距没有输入或输入错误！"},
        {u"1e400", u"40", u"40", u"40", u"正向校准左边距没有输入或输入错误！"},
    };
    for (const Bad& b : bads) {
        try {
            SaveCalibration(s, QStringLiteral("Laser"), QString::fromUtf16(b.pl), QString::fromUtf16(b.pt),
                            QString::fromUtf16(b.ll), QString::fromUtf16(b.lt));
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(b.msg));
        }
    }
    // No failed save changed what was stored.
    EXPECT_EQ(s.calibration(QStringLiteral("Laser")), c);
    const QString forty = QStringLiteral("40");
    // An empty printer name is refused even when all margins are valid.
    EXPECT_THROW(SaveCalibration(s, QString(), forty, forty, forty, forty), Error);
}

TEST(Calibration, PageDrawsTheReferenceLinesAt40mm)
{
    RecordingCanvas dc;
    // The true selects the landscape page, as the texts checked at 528 show.
    DrawCalibrationPage(dc, true);
    auto lines = dc.ops(RecordingCanvas::Kind::Polyline);
    auto more = dc.ops(RecordingCanvas::Kind::Line);
    // Polylines and single lines are merged, so the test holds whichever call draws the two
    // reference lines; polylines come first.
    lines.insert(lines.end(), more.begin(), more.end());
    ASSERT_EQ(lines.size(), 2u);
    // 40 mm is 151 template pixels; 100 mm 378, 80 mm 302, 120 mm 454.
    EXPECT_EQ(lines[0].points, (std::vector<QPoint>{{151, 151}, {378, 151}}));
    EXPECT_EQ(lines[1].points, (std::vector<QPoint>{{151, 302}, {151, 454}}));
    EXPECT_TRUE(dc.texts().contains(QStringLiteral("☆打印机侧向校准页☆")));
    EXPECT_TRUE(dc.texts().contains(QStringLiteral("填写到侧向打印校准[左边距]")));
}

// ---------------------------------------------------------------- print run refusals

namespace {
struct RunTest : ::testing::Test {
    QTemporaryDir dir;
    TZqBPPrtPara para;
    QString pdf;
    int finished = 0;
    void SetUp() override
    {
        // Drops any fake source left behind by the settings test, which installs one.
        SetZqPrinterSource(nullptr);
        para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
        para.TemplateFileName = dir.filePath(QStringLiteral("t.tpl"));
        para.FormatFileName = dir.filePath(QStringLiteral("t.sch"));
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        PrintScheme s;
        s.PrinterName = QString::fromUtf16(kPdfTarget);
        s.AutoPaper = false;
        // A fixed A4 upright, left-fed scheme on the PDF target, written to the ini file the
        // session reads in Prepare.
        s.PaperCode = 2;
        s.PaperName = QStringLiteral("A4");
        s.Orientation = 1;
        s.FeedPosition = 0;
        Settings(para.IniFileName).setPrintScheme(s);
    }
    void save(TZqTemplate& t) { t.SaveToFile(para.TemplateFileName); }
    // The session keeps a reference to para: Prepare writes the scheme's values into it, and
    // changes the test makes afterwards are seen by Print.
    void prepare(TZqPrintSession& run)
    {
        // Counts completed prints, so the refusal test can confirm no run reached the end.
        run.OnPrintFinish = [this](const QList<TZqPage>&) { ++finished; };
        run.Prepare();
        // Set after Prepare so the PDF goes to the test's folder.
        para.OutputFile = pdf;
    }
};
} // namespace

TEST_F(RunTest, SchemeIsReadAndPrintWorks)
{
    TZqTemplate t;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20)->Value = QStringLiteral("hello");
    save(t);
    // One page holding the template's own item values.
    para.Pages = {t.GetItemValues()};
    TZqPrintSession run(para);
    prepare(run);
    EXPECT_EQ(para.PrinterName, QString::fromUtf16(kPdfTarget));
    EXPECT_FALSE(para.AutoPaper);
    EXPECT_EQ(para.PaperName, QStringLiteral("A4"));
    EXPECT_EQ(para.Orientation, 1);
    EXPECT_EQ(para.FeedPosition, 0);
    EXPECT_FALSE(run.NeedsSettings());
    run.Print();
    EXPECT_TRUE(run.Printed());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    // No temporary "*.part-*" file is left beside the finished PDF.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part-*")}).size(), 0);
}

TEST_F(RunTest, RefusalsReportNothingPrinted)
{
    TZqTemplate t;
    auto* a = addAmount(t, QStringLiteral("A"), 10, 10, 90, 30, 2, 0);
    save(t);

    // A template that does not load.
    {
        QFile f(para.TemplateFileName + QStringLiteral(".bad"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a template");
    }
    TZqBPPrtPara broken = para;
    broken.TemplateFileName += QStringLiteral(".bad");
    broken.Pages = {t.GetItemValues()};
    TZqPrintSession bad(broken);
    // A file that does not parse makes Prepare throw instead of printing blank pages.
    EXPECT_THROW(bad.Prepare(), Error);

    // No pages.
    TZqPrintSession none(para);
    // No pages: both Prepare and Print throw.
    EXPECT_THROW(none.Prepare(), Error);
    EXPECT_THROW(none.Print(), Error);

    // A paper the printer lacks.
    para.Pages = {t.GetItemValues()};
    {
        TZqPrintSession run(para);
        prepare(run);
        // Prepare copied "A4" into para; replacing it afterwards makes Print look for a paper the
        // PDF target lacks.
        para.PaperName = QStringLiteral("No Such Paper");
        EXPECT_THROW(run.Print(), Error);
        EXPECT_FALSE(run.Printed());
    }
    // An amount with more figures than its boxes, as a record may carry it.
    para.PaperName = QStringLiteral("A4");
    {
        TZqPrintSession run(para);
        prepare(run);
        para.PaperName = QStringLiteral("A4");
        // The value is set on the surface's copy so the overflowing amount reaches Print, which
        // refuses with a message naming item A.
        auto* sa = static_cast<TZqCurrency*>(run.Surface().Template().GetItemByName(QStringLiteral("A")));
        sa->Value = QStringLiteral("123456.00");
        try {
            run.Print();
            ADD_FAILURE() << "printed";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(u'A')) << e.message().toStdString();
        }
        EXPECT_FALSE(run.Printed());
    }
    // A printer that is gone.
    {
        TZqPrintSession run(para);
        prepare(run);
        para.PrinterName = QStringLiteral("gone");
        // A vanished printer is reported by NeedsSettings before Print is tried, and Print then
        // throws.
        EXPECT_TRUE(run.NeedsSettings());
        EXPECT_THROW(run.Print(), Error);
        EXPECT_FALSE(run.Printed());
    }
    // Across all refusals no run finished, and no PDF or partial file exists.
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part-*")}).size(), 0);
    (void)a;
}

TEST_F(RunTest, NavigationCarriesAdjustmentsAndRestoreForgetsThem)
{
    TZqTemplate t;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
    save(t);
    TZqPage p1 = t.GetItemValues(), p2 = p1;
    p1[0].Value = QStringLiteral("one");
    p2[0].Value = QStringLiteral("two");
    para.Pages = {p1, p2};
    TZqPrintSession run(para);
    prepare(run);
    // Paging past either end returns a message and stays put; a successful move returns an empty
    // string.
    EXPECT_EQ(run.PriorPage(), QStringLiteral("已是第一张了！"));
    TZqItem* e = run.Surface().Template().GetItemByName(QStringLiteral("e"));
    run.Surface().Select(e, true);
    // 10 mm is 37.8 px, rounded to 38, so x goes from 10 to 48 and that position carries to the
    // next page.
    run.Surface().MoveSelected(TZqArrow::Right, 10); // 38 pixels
    run.Surface().SetSelectedPrintSelf(false);
    EXPECT_EQ(run.NextPage(), QString());
    EXPECT_EQ(run.NextPage(), QStringLiteral("已是最后一张了！"));
    e = run.Surface().Template().GetItemByName(QStringLiteral("e"));
    EXPECT_EQ(e->XPos, 48);
    EXPECT_TRUE(e->PrintSelf); // the print flag comes from the template each time
    EXPECT_EQ(static_cast<TZqEdit*>(e)->Value, QStringLiteral("two"));
    run.SaveFormat();
    // Restoring returns to the template's layout, x 10; the 48 saved by SaveFormat just before
    // stays in the format file.
    run.RestoreDefault();
    EXPECT_EQ(run.Surface().Template().GetItemByName(QStringLiteral("e"))->XPos, 10);

    // The next run takes the saved format.
    TZqPrintSession again(para);
    prepare(again);
    // A new session loads the saved format file and starts at x 48.
    EXPECT_EQ(again.Surface().Template().GetItemByName(QStringLiteral("e"))->XPos, 48);
}

TEST(CapitalStyles, OverrideChequeFormats)
{
    TZqTemplate t;
    auto* d = addItem<TZqDate>(t, itDate, QStringLiteral("d"), 0, 0, 10, 10);
    auto* d2 = addItem<TZqDate>(t, itDate, QStringLiteral("d2"), 0, 0, 10, 10);
    d2->Format = 3;
    auto* e = addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 0, 0, 10, 10);
    e->OnlyDigit = 1;
    e->AutoUpper = 8;
    // With styles 1, 1 a date of format 0 becomes 12 while format 3 is left alone, and the
    // digits-only edit's AutoUpper goes from 8 to 9.
    ApplyCapitalStyles(t, 1, 1);
    EXPECT_EQ(d->Format, 12);
    EXPECT_EQ(d2->Format, 3);
    EXPECT_EQ(e->AutoUpper, 9);
    // Styles 2, 2 set the date back to 0 and the edit to 1; styles 0 and 7 at 698 change nothing.
    ApplyCapitalStyles(t, 2, 2);
    EXPECT_EQ(d->Format, 0);
    EXPECT_EQ(e->AutoUpper, 1);
    ApplyCapitalStyles(t, 0, 7);
    EXPECT_EQ(d->Format, 0);
    EXPECT_EQ(e->AutoUpper, 1);
}

// ---------------------------------------------------------------- print settings

TEST(PrintSettings, ChecksStoresAndRefillsForms)
{
    auto owned = std::make_unique<FakeSource>();
    FakeSource* src = owned.get();
    src->def.clear();
    // Each printer gets its own forms, so switching printers changes the valid form names.
    src->formsBy[QStringLiteral("Office Laser")] = {form(u"A4", 210000, 297000), form(u"A3", 297000, 420000)};
    src->formsBy[QStringLiteral("Dot Matrix")] = {form(u"241x280", 241000, 280000), form(u"A4", 210000, 297000)};
    SetZqPrinterSource(std::move(owned));
    QTemporaryDir dir;
    TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));

    // The system's default printer is proposed when it is listed, else the PDF target.
    src->def = QStringLiteral("office laser");
    EXPECT_EQ(DefaultChoice().Printer, QStringLiteral("Office Laser"));
    src->def = QStringLiteral("Unplugged");
    EXPECT_EQ(DefaultChoice().Printer, QString::fromUtf16(kPdfTarget));
    src->def.clear();

    // First use without a default printer: the PDF target, the paper chosen for the bill, upright, centred.
    TZqPrtSetChoice c = InitialChoice(para);
    EXPECT_EQ(c.Printer, QString::fromUtf16(kPdfTarget));
    EXPECT_EQ(c.Paper, 0);
    EXPECT_EQ(c.Orientation, 1);
    EXPECT_EQ(c.Feed, 1);
    EXPECT_EQ(CheckChoice(c), QString());
    // Whatever is still missing is said at once, one line each.
    EXPECT_EQ(CheckChoice(TZqPrtSetChoice{}),
              QStringLiteral("请选择打印机！\n请选择打印范围！\n请选择打印方向！\n"
                             "请选择进纸位置，票据打印机选择靠左、激光或喷墨打印机选择居中！"));
    c = TZqPrtSetChoice{};
    EXPECT_EQ(CheckChoice(c).section(u'\n', 0, 0), QStringLiteral("请选择打印机！"));
    c.Printer = QStringLiteral("Dot Matrix");
    c.Paper = 1;
    // Paper 1 asks for a named form, so the missing form is reported first.
    EXPECT_EQ(CheckChoice(c).section(u'\n', 0, 0), QStringLiteral("请选择自定义纸张！"));
    c.Form = QStringLiteral("241x280");
    EXPECT_EQ(CheckChoice(c),
              QStringLiteral("请选择打印方向！\n请选择进纸位置，票据打印机选择靠左、激光或喷墨打印机选择居中！"));
    c.Orientation = 1;
    EXPECT_EQ(CheckChoice(c), QStringLiteral("请选择进纸位置，票据打印机选择靠左、激光或喷墨打印机选择居中！"));
    c.Feed = 0;
    EXPECT_EQ(CheckChoice(c), QString());

    // Another printer: its own forms; the form of the first one cannot be saved.
    c.Printer = QStringLiteral("Office Laser");
    EXPECT_EQ(FormsFor(c.Printer).size(), 2);
    EXPECT_EQ(FormsFor(c.Printer)[0].first, QStringLiteral("A3"));
    // Dot Matrix's form does not exist on Office Laser, and the message names it.
    EXPECT_TRUE(CheckChoice(c).contains(QStringLiteral("241x280")));
    c.Form = QStringLiteral("A3");
    ASSERT_EQ(CheckChoice(c), QString());
    StoreChoice(c, para);
    const PrintScheme saved = Settings(para.IniFileName).printScheme();
    EXPECT_EQ(saved.PrinterName, QStringLiteral("Office Laser"));
    EXPECT_FALSE(saved.AutoPaper);
    // Code 2 is A3's one-based position in Office Laser's source list {A4, A3}, not its place in
    // the sorted list at 751.
    EXPECT_EQ(saved.PaperCode, 2);
    EXPECT_EQ(saved.PaperName, QStringLiteral("A3"));
    EXPECT_EQ(saved.Orientation, 1);
    EXPECT_EQ(saved.FeedPosition, 0);

    // Automatic paper keeps the old code and name.
    c.Paper = 0;
    // With paper 0 the scheme is marked automatic, while the stored code and name stay those of
    // A3.
    StoreChoice(c, para);
    EXPECT_EQ(Settings(para.IniFileName).printScheme().PaperName, QStringLiteral("A3"));
    EXPECT_TRUE(Settings(para.IniFileName).printScheme().AutoPaper);

    // A saved printer that is gone: not selected, the other choices still shown.
    para.PrinterName = QStringLiteral("Gone");
    // The saved printer is missing, so none is selected, but orientation and the stored left feed
    // are still restored.
    const TZqPrtSetChoice again = InitialChoice(para);
    EXPECT_EQ(again.Printer, QString());
    EXPECT_EQ(again.Paper, 0);
    EXPECT_EQ(again.Orientation, 1);
    EXPECT_EQ(again.Feed, 0);

    // The wizard without a default printer opens with nothing selected.
    EXPECT_EQ(WizardInitialPrinter(QString()), QString());
    // The wizard matches the given default printer without case and returns the listed spelling.
    EXPECT_EQ(WizardInitialPrinter(QStringLiteral("dot matrix")), QStringLiteral("Dot Matrix"));
    // Removes the fake source so later tests do not see it.
    SetZqPrinterSource(nullptr);
}

int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

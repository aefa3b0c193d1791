// Form recognition over the drawn form set and against hostile scans: the
// pass line of the clean and skewed scans, the paper found at every skew a
// bed allows, tables, amount rows, what is no field, and refusals in words.
#include "FormPainter.h"
#include "GuiApp.h"
#include "Scorer.h"
#include "base/Error.h"
#include "model/ZqCurrency.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "recognize/FormTemplate.h"
#include "recognize/Ocr.h"
#include "recognize/Paper.h"
#include "recognize/Recognizer.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace zq::testforms;
namespace rec = zq::rec;

namespace {

// Loading the language packs takes a while: one reader for the whole program.
rec::TextReader& reader()
{
    static rec::TextReader r;
    return r;
}

rec::Recognition recognizeFile(const QByteArray& file, const rec::Options& o = {})
{
    // Text is read only when the options ask for it. Otherwise no reader is passed and the static
    // reader is never built.
    return rec::Recognize(rec::DecodeScan(file, QStringLiteral("scan")), o, o.readText ? &reader() : nullptr);
}

QRectF mmBox(const rec::Recognition& r, const cv::Rect& b)
{
    // Pixels to millimetres as ScoreForm converts them: at 200 dpi a 100-pixel width is 12.7 mm.
    const double k = 25.4 / r.dpi;
    return QRectF(b.x * k, b.y * k, b.width * k, b.height * k);
}

QString problems(const FormScore& s) { return s.problems.join(QStringLiteral("\n")); }

} // namespace

// ---- the form set: every form, scanned clean and skewed, meets the goals

namespace zq::testforms {
// Test names show the form and the scan in words.
void PrintTo(ScanKind k, std::ostream* os) { *os << ScanKindName(k); }
} // namespace zq::testforms
// Google Test finds PrintTo by argument-dependent lookup, so the overload for QString has to sit
// in Qt's namespace.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

class FormSet : public ::testing::TestWithParam<std::tuple<QString, ScanKind>> {};

// Each figure is checked apart from MeetsGoals so a failure names the one that fell short. Noisy
// scans are not among the parameters.
TEST_P(FormSet, MeetsTheGoals)
{
    const auto& [name, kind] = GetParam();
    const rec::Recognition r = recognizeFile(SimulateScan(LoadDescription(name), kind));
    const FormScore s = ScoreForm(LoadTruth(name), r);
    EXPECT_GE(s.recall, 0.9) << problems(s).toStdString();
    EXPECT_GE(s.precision, 0.9) << problems(s).toStdString();
    EXPECT_LE(s.positionMm, 0.5);
    EXPECT_GE(s.labels, 0.8) << problems(s).toStdString();
    EXPECT_LE(s.pageMm, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormSet,
                         ::testing::Combine(::testing::ValuesIn(FormNames()),
                                            ::testing::Values(ScanKind::Clean, ScanKind::Skewed)),
                         [](const auto& info) {
                             // Test names accept only letters, digits and underscores, so
                             // delivery-note scanned skewed becomes delivery_note_skewed.
                             QString n = std::get<0>(info.param) + u'_'
                                         + QLatin1String(ScanKindName(std::get<1>(info.param)));
                             return n.replace(u'-', u'_').toStdString();
                         });

TEST(FormSetTruth, CommittedTruthIsWhatTheDescriptionsDraw)
{
    // Requires at least eight forms, so an empty or partly read forms folder cannot pass with
    // little or nothing checked.
    ASSERT_GE(FormNames().size(), 8);
    for (const QString& name : FormNames()) {
        // Compared as serialised JSON text, so any difference in fields, order or numbers shows.
        // The form is drawn at 100 dpi like the truth command.
        const QJsonObject drawn = TruthToJson(DrawForm(LoadDescription(name), 100).truth);
        EXPECT_EQ(QJsonDocument(drawn).toJson(), QJsonDocument(TruthToJson(LoadTruth(name))).toJson())
            << name.toStdString() << ": run zqbp-formset truth after changing its description";
    }
}

// ---- the paper on the bed, turned either way as far as a bed allows

TEST(Paper, FoundAndStraightenedAtEverySkewUpToFiveDegrees)
{
    const QJsonObject cheque = LoadDescription(QStringLiteral("cheque"));
    const DrawnForm drawn = DrawForm(cheque, 200);
    const TruthField amount = *std::find_if(drawn.truth.fields.begin(), drawn.truth.fields.end(),
                                            [](const TruthField& f) { return f.kind == u"amount"; });
    // Both signs up to the 5-degree limit. The angle must come back within 0.15 degrees on a bed
    // 15 mm wider on each side, with noise seed 7.
    for (double degrees : {-5.0, -3.3, -1.2, 0.0, 0.7, 2.5, 5.0}) {
        SCOPED_TRACE(degrees);
        const QImage scan = PlaceOnBed(drawn.page, degrees, 15, 200, 7);
        const rec::PaperFind p = rec::FindPaper(rec::MatFromImage(scan));
        ASSERT_TRUE(p.onBed);
        EXPECT_NEAR(p.angle, degrees, 0.15);
        // Full recognition runs only at −5, 0.7 and 5 degrees; the other angles test finding the
        // paper alone.
        if (degrees != -5.0 && degrees != 0.7 && degrees != 5.0)
            continue; // the whole way at both ends and in between
        rec::Options o;
        // Text reading is off, since only paper size and box geometry are checked here.
        o.readText = false;
        const rec::Recognition r = recognizeFile(EncodeScan(scan, 200, "PNG"), o);
        EXPECT_NEAR(r.widthMm, drawn.truth.paper.width(), 1.0);
        EXPECT_NEAR(r.heightMm, drawn.truth.paper.height(), 1.0);
        // The amount boxes land where they are printed, to half a millimetre.
        const auto found = std::find_if(r.fields.begin(), r.fields.end(),
                                        [](const rec::Field& f) { return f.kind == rec::FieldKind::Amount; });
        ASSERT_NE(found, r.fields.end());
        const QRectF b = mmBox(r, found->box);
        EXPECT_NEAR(b.left(), amount.box.left(), 0.5);
        EXPECT_NEAR(b.top(), amount.box.top(), 0.5);
        EXPECT_NEAR(b.right(), amount.box.right(), 0.5);
        EXPECT_NEAR(b.bottom(), amount.box.bottom(), 0.5);
    }
}

TEST(Paper, AScanWithoutABedIsTheSheetItself)
{
    const DrawnForm drawn = DrawForm(LoadDescription(QStringLiteral("receipt")), 200);
    // The drawn page has no grey bed around it, so the sheet fills the picture and no turn should
    // be found.
    const rec::PaperFind p = rec::FindPaper(rec::MatFromImage(drawn.page));
    EXPECT_FALSE(p.onBed);
    EXPECT_NEAR(p.angle, 0, 0.05);
}

// ---- what the template gets

namespace {

std::unique_ptr<TZqTemplate> templateOf(const QString& form)
{
    // The clean scan of the form is recognised with text reading and then built into a designer
    // template.
    const rec::Recognition r = recognizeFile(SimulateScan(LoadDescription(form), ScanKind::Clean));
    auto t = std::make_unique<TZqTemplate>();
    rec::BuildTemplate(r, *t);
    return t;
}

} // namespace

TEST(FormTemplate, TableCellsAreNamedByColumnHeadAndRow)
{
    const auto t = templateOf(QStringLiteral("invoice"));
    const auto* grid = dynamic_cast<TZQGridEx*>(t->GetItemByName(QStringLiteral("销售明细")));
    ASSERT_NE(grid, nullptr);
    // Seven rows are one head row and six body rows. The body cells are named head plus row
    // number, so the fifth column's second row is 单价2.
    ASSERT_EQ(grid->ColCount(), 6);
    ASSERT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(grid->HeadRowCount(), 1);
    const QStringList heads = {QStringLiteral("品名"), QStringLiteral("规格"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    for (int c = 0; c < 6; ++c)
        for (int row = 1; row <= 6; ++row)
            EXPECT_EQ(grid->Cell(c, row)->Alias, heads[c] + QString::number(row));
    // The form prints its own rules: the grid prints values only.
    EXPECT_EQ(grid->Cell(2, 3)->LeftL, 0);
    EXPECT_EQ(grid->Cell(2, 3)->BottomL, 0);
    // 180 mm of columns, to a pixel per column.
    int width = 0;
    for (int w : grid->ColWidths)
        width += w;
    // 180 mm at 96 units per inch is 680.3. Six columns, each off by up to a pixel, allow 6.
    EXPECT_NEAR(width, 180 * 96 / 25.4, 6);
}

TEST(FormTemplate, AnAmountRowIsOneAmountItemWithItsCellCount)
{
    const auto t = templateOf(QStringLiteral("cheque"));
    int amounts = 0;
    for (int i = 0; i < t->ItemCount(); ++i)
        amounts += t->Item(i)->Kind() == itCurrency;
    EXPECT_EQ(amounts, 1);
    const auto* amount = dynamic_cast<TZqCurrency*>(t->GetItemByName(QStringLiteral("金额")));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->Low, 0);   // the last head is 分
    EXPECT_EQ(amount->High, 10); // 亿 ... 分: eleven boxes
    EXPECT_EQ(amount->ShowCurrencyColumn, 0);
    // The capital amount follows its figures.
    ASSERT_EQ(t->ExpressionCount(), 1);
    EXPECT_EQ(t->Expression(0)->TargetText(), QStringLiteral("人民币大写"));
    EXPECT_EQ(t->Expression(0)->FormulaText(), QStringLiteral("金额"));
    // 12 password boxes became one password item, the stamp box nothing.
    ASSERT_NE(t->GetItemByName(QStringLiteral("密码")), nullptr);
    EXPECT_EQ(t->GetItemByName(QStringLiteral("密码"))->Kind(), itPassword);
    EXPECT_EQ(t->ItemCount(), 8);
}

TEST(FormTemplate, LogoBlockAndHeadingBarsAreNoFields)
{
    const rec::Recognition r = recognizeFile(
        SimulateScan(LoadDescription(QStringLiteral("member-form")), ScanKind::Clean));
    // The test's own millimetre boxes for the logo, the two heading bars and the outer frame. No
    // found field may touch the first three.
    const QRectF logo(12, 9, 42, 15), bar1(10, 30, 180, 7), bar2(10, 68, 180, 7), frame(5, 5, 190, 130);
    for (const rec::Field& f : r.fields) {
        const QRectF b = mmBox(r, f.box);
        EXPECT_FALSE(b.intersects(logo)) << f.name.toStdString();
        EXPECT_FALSE(b.intersects(bar1)) << f.name.toStdString();
        EXPECT_FALSE(b.intersects(bar2)) << f.name.toStdString();
        // Under 90% of the 190 mm frame, that is narrower than 171 mm.
        EXPECT_LT(b.width(), frame.width() * 0.9) << "the outer frame is no field";
    }
    EXPECT_TRUE(r.steps.join(u'\n').contains(QStringLiteral("实心块"))) << "the bars are reported as left alone";
}

TEST(FormTemplate, InputOrderFollowsThePage)
{
    const auto t = templateOf(QStringLiteral("receipt"));
    QStringList order;
    // Lists names by input order from 0 upward. Items without an order are left out, and only
    // orders below the item count are looked for.
    for (int n = 0; n < t->ItemCount(); ++n)
        for (int i = 0; i < t->ItemCount(); ++i)
            if (t->Item(i)->HasInputOrder() && t->Item(i)->InputOrder() == n)
                order << t->Item(i)->Name();
    EXPECT_EQ(order, (QStringList{QStringLiteral("日期"), QStringLiteral("今收到"), QStringLiteral("交来"),
                                  QStringLiteral("人民币大写"), QStringLiteral("小写"), QStringLiteral("事由"),
                                  QStringLiteral("经手人")}));
}

// ---- without the language packs the places are still found

TEST(Recognize, WithoutLanguagePacksFieldsAreFoundAndNamedByKind)
{
    QTemporaryDir empty;
    rec::Options o;
    // An empty folder as the language-pack path leaves the packs absent. Recognition still runs
    // and names the missing chi_sim pack in textProblem.
    o.tessdata = empty.path();
    const rec::Recognition r = rec::Recognize(
        rec::DecodeScan(SimulateScan(LoadDescription(QStringLiteral("delivery-note")), ScanKind::Clean),
                        QStringLiteral("scan")),
        o);
    EXPECT_TRUE(r.textProblem.contains(QStringLiteral("chi_sim"))) << r.textProblem.toStdString();
    // Without the units a date's blanks are separate places.
    EXPECT_GE(r.fields.size(), 7u);
    TZqTemplate t;
    const QStringList names = rec::BuildTemplate(r, t);
    // Without read labels the template falls back to names by kind, such as 编辑框1.
    EXPECT_TRUE(names.contains(QStringLiteral("编辑框1"))) << names.join(u',').toStdString();
}

// ---- hostile scans are refused in words, never half-read

TEST(Recognize, HostileScansAreRefused)
{
    const QByteArray png = SimulateScan(LoadDescription(QStringLiteral("receipt")), ScanKind::Clean);
    // The image's dots per metre is cleared here, and the BMP header fields are zeroed below in
    // case the encoder writes a default.
    QImage noDpi = DrawForm(LoadDescription(QStringLiteral("receipt")), 100).page;
    noDpi.setDotsPerMeterX(0);
    const QByteArray bmpNoDpi = [&] {
        QByteArray b = EncodeScan(noDpi, 100, "BMP");
        // Bytes 38 to 45 are the horizontal and vertical pixels-per-metre fields of the BMP info
        // header, which follows the 14-byte file header.
        for (int i = 38; i < 46; ++i) // no pixels per metre
            b[i] = 0;
        return b;
    }();
    // Turned 8 degrees, past the 5 degrees the paper tests cover, on a 15 mm bed with noise seed
    // 1.
    const QImage turned = PlaceOnBed(DrawForm(LoadDescription(QStringLiteral("receipt")), 100).page, 8, 15, 100, 1);
    struct Case {
        const char* what;
        QByteArray bytes;
        rec::Options options;
        const char* message;
    };
    rec::Options wrongPaper;
    wrongPaper.paperWidthMm = 210;
    // A4 is 297/210 ≈ 1.41 tall, while the receipt is 190 by 120 mm in
    // ThePaperSizeGivenSetsTheScale, ≈ 1.58 wide, so the two shapes disagree.
    wrongPaper.paperHeightMm = 297;
    // Each case pairs input bytes and options with a fragment the error message must contain. The
    // 40 bytes of the header-only case hold the 8-byte PNG signature and the 25-byte IHDR chunk,
    // then cut into what follows.
    const Case cases[] = {
        {"nothing", QByteArray(), {}, "不是可识别的图片文件"},
        {"not a picture", QByteArray("%!PS-Adobe nothing to see"), {}, "不是可识别的图片文件"},
        {"truncated PNG", png.left(png.size() / 3), {}, "已损坏"},
        {"PNG header only", png.left(40), {}, "已损坏"},
        {"damaged PDF", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF"), {}, "无法读取PDF"},
        {"no resolution recorded", bmpNoDpi, {}, "没有记录分辨率"},
        {"turned 8 degrees", EncodeScan(turned, 100, "PNG"), {}, "倾斜"},
        {"paper size of another shape", png, wrongPaper, "长宽比不符"},
        {"tiny picture", EncodeScan(QImage(8, 8, QImage::Format_RGB32), 300, "PNG"), {}, "太小"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            rec::Options o = c.options;
            // Text reading is off in every case, so no reader is passed.
            o.readText = false;
            rec::Recognize(rec::DecodeScan(c.bytes, QStringLiteral("scan")), o);
            // Reached only if nothing threw, so an accepted case fails.
            ADD_FAILURE() << "accepted";
        } catch (const zq::Error& e) {
            // Only the message fragment is checked, not the whole wording.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(Recognize, ResolutionIsReadFromEveryPictureFormat)
{
    const QImage page = DrawForm(LoadDescription(QStringLiteral("receipt")), 120).page;
    for (const char* format : {"PNG", "JPEG", "BMP", "TIFF"}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = EncodeScan(page, 120, format);
        if (bytes.isEmpty())
            continue; // no writer for it in this Qt
        // Each format must carry 120 dpi back within 0.5, and decoding must keep the page's pixel
        // width rather than rescale it.
        EXPECT_NEAR(rec::RecordedDpi(bytes), 120, 0.5);
        EXPECT_EQ(rec::DecodeScan(bytes, QStringLiteral("scan")).bgr.cols, page.width());
    }
}

TEST(Recognize, ThePaperSizeGivenSetsTheScale)
{
    rec::Options o;
    o.readText = false;
    o.paperWidthMm = 190;
    o.paperHeightMm = 120;
    // A scan without a resolution, named by its paper size.
    QImage page = DrawForm(LoadDescription(QStringLiteral("receipt")), 150).page;
    // A 150 dpi BMP with its resolution fields zeroed, as in the hostile cases.
    QByteArray bmp = EncodeScan(page, 150, "BMP");
    for (int i = 38; i < 46; ++i)
        bmp[i] = 0;
    const rec::Recognition r = rec::Recognize(rec::DecodeScan(bmp, QStringLiteral("scan")), o);
    // The scale comes from the given paper. 190 mm spans about 1122 pixels at 150 dpi, and 1122 /
    // (190 / 25.4) ≈ 150.
    EXPECT_NEAR(r.dpi, 150, 1);
    // The given size is taken as it stands, so width and height match exactly.
    EXPECT_DOUBLE_EQ(r.widthMm, 190);
    EXPECT_DOUBLE_EQ(r.heightMm, 120);
    EXPECT_GE(r.fields.size(), 7u);
}

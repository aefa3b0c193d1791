// The fast drawing of the print run (painter state kept between primitives,
// fonts, extents and shaped glyphs remembered) against the plain one (every
// primitive saved, applied and restored, every font made anew): a page of
// every sample, and a page of what the samples lack, printed both ways to the
// PDF target must render to the same pixels at 300 dpi and give the same text.
#include "base/AtomicFile.h"
#include "model/TemplateJson.h"
#include "model/ZqBarcode.h"
#include "model/ZqBasicItems.h"
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "platform/QtCanvas.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;
using namespace zqp;

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(ok) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

struct PrintPixels : ::testing::TestWithParam<const char*> {
    QTemporaryDir dir;

    void TearDown() override { QtCanvas::setPlainDrawing(false); }

    // What the samples lack: turned and narrowed text, values wider than their
    // boxes, bold italic, a turned barcode, text in a second face.
    static void edgeCases(TZqTemplate& t)
    {
        t.TempWidth = 794;
        t.TempHeight = 1123;
        auto edit = [&](const QString& name, int x, int y, int w, int h, const QString& value) {
            auto it = CreateItem(itEdit, true);
            it->SetNameRaw(name);
            it->XPos = x;
            it->YPos = y;
            it->Width = w;
            it->Height = h;
            auto* e = static_cast<TZqEdit*>(t.AddItem(std::move(it)));
            e->SetValue(value);
            return e;
        };
        edit(QStringLiteral("Vertical"), 40, 40, 60, 300, QStringLiteral("竖排文字 ABC 123，中文"))->TextOrie = 1;
        auto* narrow = edit(QStringLiteral("Narrowed"), 120, 40, 120, 24,
                            QStringLiteral("上海浦江贸易有限公司 Shanghai Pujiang Trading"));
        narrow->SingleLine = 1;
        narrow->FitMode = 1;
        auto* scaled = edit(QStringLiteral("Scaled"), 120, 80, 120, 24,
                            QStringLiteral("金额合计：壹万贰仟叁佰肆拾伍元陆角整"));
        scaled->SingleLine = 1;
        scaled->FitMode = 0;
        auto* clipped = edit(QStringLiteral("Clipped"), 120, 120, 100, 20,
                             QStringLiteral("这一行比它的格子宽得多，超出的部分被剪掉"));
        clipped->SingleLine = 1;
        clipped->FitMode = 2;
        auto* wide = edit(QStringLiteral("Wrapped"), 260, 40, 200, 60, QString(300, u'宽'));
        wide->FitMode = 2;
        auto* styled = edit(QStringLiteral("Styled"), 260, 120, 300, 60,
                            QStringLiteral("Bold Italic 粗斜体\r\n第二行 Second line"));
        styled->Bold = styled->Italic = 1;
        styled->FontName = QStringLiteral("黑体");
        styled->FontSize = -16;
        auto label = CreateItem(itLabel, true);
        label->SetNameRaw(QStringLiteral("Turned"));
        label->XPos = 600;
        label->YPos = 40;
        label->Width = 40;
        label->Height = 200;
        auto* l = static_cast<TZqLabel*>(t.AddItem(std::move(label)));
        l->Caption = QStringLiteral("标签 Label 竖排");
        l->TextOrie = 1;
        l->PrintSelf = 1;
        auto bc = CreateItem(itBarcod, true);
        bc->SetNameRaw(QStringLiteral("Code"));
        bc->XPos = 120;
        bc->YPos = 400;
        bc->Width = 100;
        bc->Height = 300;
        auto* code = static_cast<TZqBarcode*>(t.AddItem(std::move(bc)));
        code->Typ = bcCode39;
        code->Angle = 90;
        code->SetValue(QStringLiteral("SO123456"));
    }

    // The sample with its values, one page printed to `pdf` the plain or the fast way.
    void print(const QString& sample, bool plain, const QString& pdf)
    {
        const QString base = QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + sample;
        TZqTemplate t;
        if (sample == u"edge-cases")
            edgeCases(t);
        else
            ASSERT_FALSE(TemplateFromJson(readWholeFile(base + QStringLiteral(".json")), t)) << "lossy sample";
        if (QFile::exists(base + QStringLiteral(".values"))) {
            QStringList lines = QString::fromUtf8(readWholeFile(base + QStringLiteral(".values"))).split(u'\n');
            for (QString& l : lines)
                l = l.trimmed();
            lines.removeAll(QString());
            t.SetNameValues(lines);
        }
        t.EvaluateAll();
        TZqBPPrtPara para;
        para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
        para.TemplateFileName = dir.filePath(sample + QStringLiteral(".tpl"));
        para.OutputFile = pdf;
        t.SaveToFile(para.TemplateFileName);
        para.Pages = {t.GetItemValues()};
        PrintScheme s;
        s.PrinterName = QString::fromUtf16(kPdfTarget);
        s.AutoPaper = false;
        // A4 upright holds every sample but the waybill, which is wider.
        s.PaperName = QStringLiteral("A4");
        s.Orientation = sample == u"waybill" ? 2 : 1;
        s.FeedPosition = 1;
        Settings(para.IniFileName).setPrintScheme(s);
        QtCanvas::setPlainDrawing(plain);
        TZqPrintSession session(para);
        session.Prepare();
        session.Print();
        QtCanvas::setPlainDrawing(false);
    }

    // The page's text in drawing order without the spaces and breaks poppler
    // puts between the pieces it finds: those follow how glyphs are grouped
    // into text objects, and a line's glyphs go out as one group in the fast way.
    std::string text(const QString& pdf)
    {
        QString t = QString::fromUtf8(
            run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t.toStdString();
    }

    QImage render(const QString& pdf)
    {
        const QString out = pdf + QStringLiteral("-page");
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"), pdf, out});
        return QImage(out + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_P(PrintPixels, FastAndPlainDrawingGiveTheSamePage)
{
    installFontSubstitutions();
    SetZqPrinterSource(nullptr);
    const QString sample = QString::fromLatin1(GetParam());
    const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf")),
                  fastPdf = dir.filePath(QStringLiteral("fast.pdf"));
    print(sample, true, plainPdf);
    print(sample, false, fastPdf);
    const QImage plain = render(plainPdf), fast = render(fastPdf);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), fast.size());
    long inked = 0, differing = 0;
    QRect where;
    for (int y = 0; y < plain.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            inked += a[x] != 0xFFFFFFFF;
            if (a[x] != b[x]) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_GT(inked, 1000) << "hardly anything printed: equal pages would prove nothing";
    EXPECT_EQ(differing, 0) << "pixels that differ at 300 dpi, within x " << where.left() << ".." << where.right()
                            << ", y " << where.top() << ".." << where.bottom();
    const std::string plainText = text(plainPdf);
    EXPECT_FALSE(plainText.empty());
    EXPECT_EQ(plainText, text(fastPdf));
}

INSTANTIATE_TEST_SUITE_P(Samples, PrintPixels,
                         ::testing::Values("cheque", "detail-invoice", "invoice", "label", "receipt", "waybill",
                                           "edge-cases"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace

int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

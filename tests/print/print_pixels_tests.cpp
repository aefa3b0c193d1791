// The fast drawing of the print run (painter state kept between primitives,
// fonts, extents and shaped glyphs remembered) against the plain one (every
// primitive saved, applied and restored, every font made anew): a page of
// every sample printed both ways to the PDF target must render to the same
// pixels at 300 dpi and give the same text.
#include "base/AtomicFile.h"
#include "model/TemplateJson.h"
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

    // The sample with its values, one page printed to `pdf` the plain or the fast way.
    void print(const QString& sample, bool plain, const QString& pdf)
    {
        const QString base = QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + sample;
        TZqTemplate t;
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
        s.PaperName = QStringLiteral("A4");
        s.Orientation = 1;
        s.FeedPosition = 1;
        Settings(para.IniFileName).setPrintScheme(s);
        QtCanvas::setPlainDrawing(plain);
        TZqPrintSession session(para);
        session.Prepare();
        session.Print();
        QtCanvas::setPlainDrawing(false);
    }

    QImage render(const QString& pdf)
    {
        const QString out = pdf + QStringLiteral("-page");
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"), pdf, out});
        return QImage(out + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_P(PrintPixels, FastAndPlainDrawingGiveTheSamePage)
{
    installFontSubstitutions();
    SetZqPrinterSource(nullptr);
    const QString sample = QString::fromLatin1(GetParam());
    const QString plainPdf = dir.filePath(QStringLiteral("plain.pdf")), fastPdf = dir.filePath(QStringLiteral("fast.pdf"));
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
    const QByteArray plainText = run(QStringLiteral("pdftotext"), {plainPdf, QStringLiteral("-")});
    EXPECT_FALSE(plainText.trimmed().isEmpty());
    EXPECT_EQ(plainText, run(QStringLiteral("pdftotext"), {fastPdf, QStringLiteral("-")}));
}

INSTANTIATE_TEST_SUITE_P(Samples, PrintPixels,
                         ::testing::Values("cheque", "detail-invoice", "invoice", "label", "receipt", "waybill"),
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

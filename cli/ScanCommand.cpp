// zqbp-scan, the program behind "zqbp-batch scan": a template proposed from a
// scan of a blank form, from an image file or a SANE device, and what the
// recognition found with --explain. A program of its own, so that the image,
// text and scanner libraries load only when a scan is recognised, never at
// every start of zqbp-batch.
#include "Commands.h"

#include "base/Error.h"
#include "model/ZqTemplate.h"
#include "recognize/FormTemplate.h"
#include "recognize/Recognizer.h"
#include "recognize/Scanner.h"

#include <QGuiApplication>

using namespace zq;

namespace zq::cli {

namespace {

const QString kUsage = QStringLiteral(
    "用法：zqbp-batch scan IMAGE [--dpi N] [--paper WxH] [--explain] [-o OUT.tpl] | "
    "scan --device NAME [--dpi N] [--paper WxH] [--explain] [-o OUT.tpl] | scan --list-devices");

} // namespace

int scanMain(const QStringList& args)
{
    QString image, device, output;
    rec::Options options;
    bool explain = false, list = false;
    int dpi = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"-o") {
            output = optionValue(args, i);
        } else if (a == u"--device") {
            device = optionValue(args, i);
        } else if (a == u"--dpi") {
            bool ok = false;
            dpi = optionValue(args, i).toInt(&ok);
            if (!ok || dpi < 50 || dpi > 1200)
                throw Error(QStringLiteral("--dpi 应为 50 到 1200 之间的整数"));
        } else if (a == u"--paper") {
            const QStringList wh = optionValue(args, i).split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
            bool okW = false, okH = false;
            options.paperWidthMm = wh.size() == 2 ? wh[0].toDouble(&okW) : 0;
            options.paperHeightMm = wh.size() == 2 ? wh[1].toDouble(&okH) : 0;
            if (!okW || !okH || options.paperWidthMm < 10 || options.paperHeightMm < 10 || options.paperWidthMm > 2000
                || options.paperHeightMm > 2000)
                throw Error(QStringLiteral("--paper 应为 宽x高（毫米），如 210x297"));
        } else if (a == u"--explain") {
            explain = true;
        } else if (a == u"--list-devices") {
            list = true;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        } else if (image.isEmpty()) {
            image = a;
        } else {
            throw Error(kUsage);
        }
    }
    if (list) {
        for (const rec::ScannerDevice& d : rec::ListScanners())
            out(d.name + u'\t' + d.label + u'\n');
        return 0;
    }
    if (image.isEmpty() == device.isEmpty() || (output.isEmpty() && !explain))
        throw Error(kUsage);
    rec::ScanImage scan;
    if (!device.isEmpty()) {
        scan = rec::AcquireScan(device, dpi > 0 ? dpi : 300);
    } else {
        scan = rec::LoadScan(image);
        options.dpi = dpi;
    }
    const rec::Recognition r = rec::Recognize(scan, options);
    TZqTemplate t;
    rec::BuildTemplate(r, t);
    if (!r.textProblem.isEmpty())
        err(QStringLiteral("注意：%1\n").arg(r.textProblem));
    if (explain)
        out(rec::ExplainText(r, t));
    if (!output.isEmpty())
        t.SaveToFile(output);
    return 0;
}

} // namespace zq::cli

int main(int argc, char** argv)
{
    // Rendering the background needs a GUI application; it never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return zq::cli::scanMain(app.arguments().mid(1));
    } catch (const zq::Error& e) {
        zq::cli::err(e.message().simplified() + u'\n');
    } catch (const std::exception& e) {
        zq::cli::err(QString::fromLocal8Bit(e.what()).simplified() + u'\n');
    }
    return 1;
}

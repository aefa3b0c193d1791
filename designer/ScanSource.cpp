/*
 * Checks the scan-source fields and turns them into recognition options and a scanner resolution,
 * then reads or scans the page, recognises it and builds the template. CheckScanSource reports the
 * first problem as a message and fills its outputs only once every check has passed.
 * TemplateFromScan raises that message as zq::Error before any file or device is touched.
 */
#include "ScanSource.h"

#include "base/Error.h"
#include "model/ZqTemplate.h"
#include "recognize/FormTemplate.h"
#include "recognize/Scanner.h"

const QString kScanFileFilter = QStringLiteral("扫描件 (*.jpg *.jpeg *.png *.tif *.tiff *.bmp *.pdf)");

std::optional<QString> CheckScanSource(const TScanSourceFields& f, zq::rec::Options& options, int& scanDpi)
{
    if (f.FromScanner && f.Device.trimmed().isEmpty())
        return QStringLiteral("请选择扫描仪！");
    if (!f.FromScanner && f.File.trimmed().isEmpty())
        return QStringLiteral("请选择扫描件文件！");
    const QString dpi = f.Dpi.trimmed();
    double value = 0;
    // An empty text or "按文件记录" leaves value at 0, so a file keeps its own resolution and a scanner
    // falls back to kMaxScanDpi.
    if (!dpi.isEmpty() && dpi != QStringLiteral("按文件记录")) {
        bool ok = false;
        value = dpi.toDouble(&ok);
        // Scanners are bounded by the recognizer's limits and files by 50 to 1200; "300" for a
        // file passes and becomes options.dpi = 300.
        const double lo = f.FromScanner ? zq::rec::kMinScanDpi : 50, hi = f.FromScanner ? zq::rec::kMaxScanDpi : 1200;
        if (!ok || value < lo || value > hi)
            return QStringLiteral("分辨率应在 %1 到 %2 dpi 之间！").arg(lo).arg(hi);
    }
    const bool w = !f.PaperWidth.trimmed().isEmpty(), h = !f.PaperHeight.trimmed().isEmpty();
    double pw = 0, ph = 0;
    // Filling either size forces both to parse: a width of "210" with an empty height fails,
    // because an empty text does not convert.
    if (w || h) {
        bool okW = false, okH = false;
        pw = f.PaperWidth.trimmed().toDouble(&okW);
        ph = f.PaperHeight.trimmed().toDouble(&okH);
        if (!okW || !okH || pw < 10 || ph < 10 || pw > 2000 || ph > 2000)
            return QStringLiteral("纸张尺寸应为 10 到 2000 毫米之间的数字，宽和高都要填写！");
    }
    // The options are reset only after every check passes, so a failing call leaves the caller's
    // options as they were.
    options = {};
    options.paperWidthMm = pw;
    options.paperHeightMm = ph;
    if (f.FromScanner)
        scanDpi = value > 0 ? int(value) : zq::rec::kMaxScanDpi;
    else
        options.dpi = value;
    return std::nullopt;
}

QStringList TemplateFromScan(const TScanSourceFields& f, TZqTemplate& t, QString& notice)
{
    zq::rec::Options options;
    int scanDpi = 0;
    if (const auto problem = CheckScanSource(f, options, scanDpi))
        throw zq::Error(*problem);
    const zq::rec::ScanImage scan = f.FromScanner ? zq::rec::AcquireScan(f.Device.trimmed(), scanDpi)
                                                  : zq::rec::LoadScan(f.File.trimmed());
    const zq::rec::Recognition r = zq::rec::Recognize(scan, options);
    // The notice is always overwritten, with an empty text when every label was read.
    notice = r.textProblem;
    return zq::rec::BuildTemplate(r, t);
}

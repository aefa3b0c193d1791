#include "PrintJob.h"

#include "base/Error.h"
#include "platform/QtCanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

using namespace zq;

namespace zqp {

QString TZqPrintResult::Summary() const
{
    if (!File.isEmpty())
        return QStringLiteral("已打印 %1 页到文件“%2”").arg(Pages).arg(QDir::toNativeSeparators(File));
    return QStringLiteral("已打印 %1 页到打印机“%2”（纸张“%3”，作业 %4）").arg(Pages).arg(Printer, Paper).arg(JobId);
}

QTransform TurnOntoPaper(int angle, double w, double h)
{
    // QTransform(m11, m12, m21, m22, dx, dy): x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    if (angle == 90)
        return QTransform(0, -1, 1, 0, 0, h); // (x, y) -> (y, h - x)
    return QTransform(0, 1, -1, 0, w, 0);     // (x, y) -> (w - y, x)
}

TZqPrintJob::TZqPrintJob(const QString& printer, const TZqForm& form, bool landscape, int angle, const QString& docName,
                         const QString& outputFile)
    : m_printer(printer), m_form(form), m_landscape(landscape), m_toFile(TZqPrinter::IsPdfTarget(printer)),
      m_angle(angle), m_docName(docName), m_outputFile(outputFile)
{
    if (m_toFile) {
        if (outputFile.isEmpty())
            throw Error(QStringLiteral("没有指定PDF文件名"));
        m_aside = std::make_unique<AsideFile>(outputFile);
    }
    // Qt's pages go to a scratch file; the finished PDF is the file target's
    // aside file or the job handed to the queue.
    if (!m_tmp.isValid())
        throw Error(QStringLiteral("无法建立打印临时文件：%1").arg(m_tmp.errorString()));
    m_pdf = m_tmp.filePath(QStringLiteral("pages.pdf"));
    // The file keeps a landscape page as such; a queue gets the paper upright.
    m_dev = ZqPrinter().CreatePrinterDevice(
        printer, form.Size, landscape && m_toFile ? QPageLayout::Landscape : QPageLayout::Portrait, docName, m_pdf);
    if (!m_painter.begin(m_dev.get()))
        throw Failure(QStringLiteral("无法在打印机“%1”上开始打印").arg(printer));
}

TZqPrintJob::~TZqPrintJob()
{
    if (!m_done && m_painter.isActive()) {
        m_dev->abort();
        m_painter.end();
    }
}

Error TZqPrintJob::Failure(const QString& spooler) const
{
    if (!m_toFile)
        return Error(spooler);
    // For the file target the disk's own reason when one is seen.
    return Error(QStringLiteral("无法写入文件“%1”：%2")
                     .arg(QDir::toNativeSeparators(m_outputFile),
                          writeFailureReason(QFileInfo(m_outputFile).absolutePath(), spooler)));
}

void TZqPrintJob::Page(int tw, int th, const std::function<void(Canvas&)>& draw)
{
    if (m_pages > 0 && !m_dev->newPage())
        throw Failure(QStringLiteral("打印机“%1”无法换页").arg(m_printer));
    ++m_pages;
    QtCanvas dc(m_painter);
    // Template pixels to the device's dots by the exact ratio of resolutions:
    // a mapping of whole-numbered extents would stretch a page by up to half
    // a dot (0.01 mm at the foot of A4).
    Mapping map;
    map.windowExt = map.viewportExt = QSize(std::max(1, tw), std::max(1, th));
    dc.setMapping(map);
    QTransform toDots = QTransform::fromScale(m_dev->logicalDpiX() / 96.0, m_dev->logicalDpiY() / 96.0);
    if (m_landscape && !m_toFile) {
        const double w = m_form.WidthUm / 25400.0 * m_dev->logicalDpiX();
        const double h = m_form.HeightUm / 25400.0 * m_dev->logicalDpiY();
        toDots *= TurnOntoPaper(m_angle, w, h);
    }
    dc.setPageTransform(toDots);
    draw(dc);
}

TZqPrintResult TZqPrintJob::Finish()
{
    m_done = true;
    if (!m_painter.end() || m_dev->printerState() == QPrinter::Error)
        throw Failure(QStringLiteral("打印机“%1”未能接收打印任务").arg(m_printer));
    m_dev.reset();
    // The PDF writer does not report failed writes: a file without its
    // trailer was cut short (a full disk, a vanished medium).
    QFile f(m_pdf);
    bool whole = f.open(QIODevice::ReadOnly) && f.size() > 0;
    if (whole) {
        f.seek(std::max<qint64>(0, f.size() - 64));
        whole = f.read(64).contains("%%EOF");
    }
    f.close();
    if (!whole)
        throw Failure(QStringLiteral("文件没有写完整"));
    const QString finished = m_toFile ? m_aside->path() : m_tmp.filePath(QStringLiteral("job.pdf"));
    try {
        SetExactPageSize(m_pdf, finished, m_form.ExactPoints());
    } catch (const Error& e) {
        throw Failure(e.message());
    }
    TZqPrintResult r;
    r.Pages = m_pages;
    r.Printer = m_printer;
    r.Paper = m_form.Name;
    if (m_toFile) {
        m_aside->commit();
        r.File = m_outputFile;
    } else {
        r.JobId = ZqPrinter().SubmitJob(m_printer, finished, m_docName, m_form);
    }
    return r;
}

} // namespace zqp

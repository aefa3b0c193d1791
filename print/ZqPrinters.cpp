/*
 * Wraps a TZqPrinterSource to give the program its printer list: the source's queues with the PDF
 * target appended last, matched without regard to case. Forms, paper codes, landscape angle and
 * custom-size support come from fixed PDF sizes for the target and from the source for a queue.
 * SystemSource reads them through QPrinterInfo and the queue's PPD file under /etc/cups/ppd,
 * caching forms per printer. A device from CreatePrinterDevice always writes a PDF file;
 * SetExactPageSize rewrites such a file to exact paper sizes, and SubmitJob hands one to a CUPS
 * queue. ZqPrinter() builds the single instance on first use, and SetZqPrinterSource replaces or
 * drops it.
 */
#include "ZqPrinters.h"

#include "base/Error.h"
#include "base/Gbk.h"

#include <QFile>
#include <QHash>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cups/cups.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <algorithm>

using namespace zq;

namespace zqp {

namespace {

TZqForm formOf(const QPageSize& s)
{
    // Sizes are rounded to micrometres: A4, 210 × 297 mm, gives 210000 × 297000.
    const QSizeF mm = s.size(QPageSize::Millimeter);
    return TZqForm{
        s.name(), static_cast<int>(mm.width() * 1000 + 0.5), static_cast<int>(mm.height() * 1000 + 0.5), s, {}, {}};
}

// The PDF target offers the common cut sizes.
QList<TZqForm> pdfForms()
{
    QList<TZqForm> f;
    // The PDF target's forms always appear in this order, and that order sets their 1-based
    // positions in GetFormNames.
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::JisB5,
                                     QPageSize::Letter, QPageSize::Legal})
        f.append(formOf(QPageSize(id)));
    return f;
}

// The landscape rotation a CUPS queue's PPD names; 90 when it says nothing.
int ppdLandscapeAngle(const QString& printer)
{
    // The PPD path is built from the queue name; a file that cannot be opened counts as saying
    // nothing.
    QFile f(QStringLiteral("/etc/cups/ppd/%1.ppd").arg(printer));
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (line.startsWith("*LandscapeOrientation:"))
                return line.contains("Minus90") ? 270 : 90;
        }
    return 90;
}

// The page sizes a CUPS queue's PPD gives its papers, in points, by key.
QHash<QString, QSizeF> ppdPaperPoints(const QString& printer)
{
    QHash<QString, QSizeF> out;
    QFile f(QStringLiteral("/etc/cups/ppd/%1.ppd").arg(printer));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Captures the key before any '/' or ':' and the two quoted numbers; e.g. `*PaperDimension
    // A4/A4: "595 842"` gives key A4 and 595 × 842.
    static const QRegularExpression re(QStringLiteral("^\\*PaperDimension ([^/:]+)[^:]*:\\s*\"([\\d.]+) ([\\d.]+)\""));
    while (!f.atEnd()) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(f.readLine()));
        if (m.hasMatch())
            out.insert(m.captured(1), QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble()));
    }
    return out;
}

class SystemSource : public TZqPrinterSource {
public:
    QStringList PrinterNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName(); }
    QList<TZqForm> Forms(const QString& printer) override
    {
        // Asked often during a run and fixed while the program runs, like the printer list.
        auto known = m_forms.constFind(printer);
        // A cached list is returned as is, so later driver changes are not seen until the program
        // restarts.
        if (known != m_forms.constEnd())
            return *known;
        QList<TZqForm> out;
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        // The printable area the driver reports for each paper, upright.
        QPrinter probe(info, QPrinter::HighResolution);
        probe.setPageOrientation(QPageLayout::Portrait);
        const QHash<QString, QSizeF> points = ppdPaperPoints(printer);
        for (const QPageSize& s : info.supportedPageSizes()) {
            TZqForm f = formOf(s);
            // A key the PPD does not list gives an empty QSizeF, which makes ExactPoints fall back
            // to the micrometre size.
            f.Points = points.value(s.key());
            probe.setPageSize(s);
            QPageLayout layout = probe.pageLayout();
            // With the minimum margins applied, paintRect is the driver's printable area.
            layout.setMargins(layout.minimumMargins());
            const QRectF full = layout.fullRect(QPageLayout::Millimeter);
            const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
            // Each margin is the gap between the full and printable rectangles; e.g. full 0–210 mm
            // and printable 3.5–206.5 mm give left and right margins of 3.5.
            f.Margins = QMarginsF(printable.left() - full.left(), printable.top() - full.top(),
                                  full.right() - printable.right(), full.bottom() - printable.bottom());
            out.append(f);
        }
        m_forms.insert(printer, out);
        return out;
    }
    QStringList PaperNames(const QString& printer) override
    {
        QStringList out;
        for (const TZqForm& f : Forms(printer))
            out.append(f.Name);
        return out;
    }
    QList<int> PaperCodes(const QString& printer) override
    {
        QList<int> out;
        // Reads supportedPageSizes afresh, without the cache, taking one code per size in the same
        // order as Forms.
        for (const QPageSize& s : QPrinterInfo::printerInfo(printer).supportedPageSizes())
            out.append(s.windowsId());
        return out;
    }
    int OrientationAngle(const QString& printer) override { return ppdLandscapeAngle(printer); }
    bool CustomSizes(const QString& printer) override
    {
        return QPrinterInfo::printerInfo(printer).supportsCustomPageSizes();
    }

private:
    QHash<QString, QList<TZqForm>> m_forms;
};

// A function-local static; it stays null until ZqPrinter() or SetZqPrinterSource fills it.
std::unique_ptr<TZqPrinter>& instance()
{
    static std::unique_ptr<TZqPrinter> p;
    return p;
}

// An exact, case-sensitive comparison; the callers pass the spelling that FindPrinter returns, so
// any case given by the user still matches.
bool isPdf(const QString& name) { return name == QString::fromUtf16(kPdfTarget); }

} // namespace

void SetExactPageSize(const QString& from, const QString& to, QSizeF points)
{
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(from).constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            QPDFObjectHandle dict = page.getObjectHandle();
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            // Whichever way the page is drawn, wide or tall, decides which of the paper's two
            // sides becomes its width, so a landscape page stays landscape.
            const bool wide = box.urx - box.llx > box.ury - box.lly;
            const double w = wide ? std::max(points.width(), points.height())
                                  : std::min(points.width(), points.height());
            const double h = wide ? std::min(points.width(), points.height())
                                  : std::max(points.width(), points.height());
            const double rise = h - (box.ury - box.lly); // the top moves; so does the drawing
            // The new box starts at the origin; any CropBox is removed so that the MediaBox alone
            // gives the page its size.
            dict.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
            if (dict.hasKey("/CropBox"))
                dict.removeKey("/CropBox");
            // Moving the content by the change in height keeps its distance from the top edge;
            // e.g. a 842-point page resized to 841.89 gives rise -0.11.
            const std::string shift = "1 0 0 1 0 " + QByteArray::number(rise, 'f', 6).toStdString() + " cm\n";
            // The shift is prepended so that it applies before all of the page's existing drawing.
            page.addPageContents(QPDFObjectHandle::newStream(&pdf, shift), true);
        }
        // Written by us, not by qpdf's stdio: a full disk that only shows
        // when the buffers are flushed must not pass for a whole file.
        QPDFWriter out(pdf);
        out.setOutputMemory();
        out.write();
        const std::shared_ptr<Buffer> bytes = out.getBufferSharedPointer();
        QFile file(to);
        const auto size = qint64(bytes->getSize());
        // A failed open, a short write or a failed flush each throw with the file's error text.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(bytes->getBuffer()), size) != size || !file.flush())
            throw Error(file.errorString());
        file.close();
        // An error that appears only when the file is closed is reported too.
        if (file.error() != QFileDevice::NoError)
            throw Error(file.errorString());
    } catch (const Error&) {
        // An Error passes through unchanged; any other std::exception, such as one from qpdf, is
        // wrapped with its message.
        throw;
    } catch (const std::exception& e) {
        throw Error(QString::fromLocal8Bit(e.what()));
    }
}

std::unique_ptr<TZqPrinterSource> MakeSystemPrinterSource() { return std::make_unique<SystemSource>(); }

TZqPrinter::TZqPrinter(std::unique_ptr<TZqPrinterSource> source) : m_source(std::move(source)) {}

const QStringList& TZqPrinter::Printers()
{
    if (!m_printers) {
        QStringList names = m_source->PrinterNames();
        // A queue that happens to share the PDF target's name would be unreachable.
        names.removeAll(QString::fromUtf16(kPdfTarget));
        names.append(QString::fromUtf16(kPdfTarget));
        // The list is built once per instance; later calls return the same list.
        m_printers = names;
    }
    return *m_printers;
}

std::optional<QString> TZqPrinter::FindPrinter(const QString& name)
{
    // The first case-insensitive match wins, and the listed spelling is returned.
    for (const QString& p : Printers())
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

// An empty m_current means SetCurrentPrinter never succeeded, so the source's default answers.
QString TZqPrinter::GetDefaultPrinterName() { return m_current.isEmpty() ? m_source->DefaultPrinterName() : m_current; }

bool TZqPrinter::SetCurrentPrinter(const QString& name)
{
    // The name is trimmed first; a blank or unlisted name leaves m_current unchanged.
    const std::optional<QString> p = name.trimmed().isEmpty() ? std::nullopt : FindPrinter(name.trimmed());
    if (p)
        m_current = *p;
    return p.has_value();
}

QList<TZqForm> TZqPrinter::FormsOf(const QString& printer)
{
    const std::optional<QString> p = FindPrinter(printer);
    if (!p)
        return {};
    return isPdf(*p) ? pdfForms() : m_source->Forms(*p);
}

QList<std::pair<QString, int>> TZqPrinter::GetFormNames(const QString& printer)
{
    QList<std::pair<QString, int>> out;
    const QList<TZqForm> forms = FormsOf(printer);
    // Positions are assigned before sorting, so each keeps its enumeration number; the stable sort
    // keeps enumeration order among names that differ only in case.
    for (qsizetype i = 0; i < forms.size(); ++i)
        out.append({forms[i].Name, static_cast<int>(i + 1)});
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    return out;
}

std::optional<TZqForm> TZqPrinter::FindForm(const QString& printer, const QString& formName)
{
    const QString wanted = asciiUpper(formName);
    for (const TZqForm& f : FormsOf(printer))
        if (asciiUpper(f.Name.trimmed()) == wanted)
            return f;
    return std::nullopt;
}

std::optional<QSize> TZqPrinter::FindFormSize(const QString& printer, const QString& formName)
{
    const std::optional<TZqForm> f = FindForm(printer, formName);
    if (!f)
        return std::nullopt;
    // Integer division truncates: 215900 µm gives 215 mm.
    return QSize(f->WidthUm / 1000, f->HeightUm / 1000);
}

QList<TZqPaperName> TZqPrinter::GetPaperNames(const QString& printer)
{
    const std::optional<QString> p = FindPrinter(printer);
    QList<TZqPaperName> out;
    if (!p)
        return out;
    QStringList names;
    QList<int> codes;
    if (isPdf(*p)) {
        for (const TZqForm& f : pdfForms()) {
            names.append(f.Name);
            // The PDF target's codes are the Windows paper ids of its Qt page sizes.
            codes.append(f.Size.windowsId());
        }
    } else {
        names = m_source->PaperNames(*p);
        codes = m_source->PaperCodes(*p);
    }
    // Names and codes are paired by index, so any mismatch in counts returns nothing rather than
    // pairing the wrong ones.
    if (names.isEmpty() || names.size() != codes.size())
        return out;
    for (qsizetype i = 0; i < names.size(); ++i)
        out.append({names[i], codes[i]});
    return out;
}

int TZqPrinter::GetOrientationAngle(const QString& printer)
{
    const std::optional<QString> p = FindPrinter(printer);
    // 0 means an unlisted printer; a listed one gives 90 or 270.
    if (!p)
        return 0;
    return isPdf(*p) ? 90 : m_source->OrientationAngle(*p);
}

bool TZqPrinter::TakesCustomSizes(const QString& printer)
{
    const std::optional<QString> p = FindPrinter(printer);
    if (!p)
        return false;
    // The PDF target takes any size.
    return isPdf(*p) || m_source->CustomSizes(*p);
}

bool TZqPrinter::IsPdfTarget(const QString& printer) { return isPdf(printer); }

std::unique_ptr<QPrinter> TZqPrinter::CreatePrinterDevice(const QString& printer, const QPageSize& paper,
                                                          QPageLayout::Orientation orientation, const QString& docName,
                                                          const QString& outputFile)
{
    const std::optional<QString> p = FindPrinter(printer);
    if (!p)
        throw Error(QStringLiteral("Invalid printer name"));
    // A listed queue that QPrinterInfo no longer knows is refused with the same error.
    if (!isPdf(*p) && QPrinterInfo::printerInfo(*p).isNull())
        throw Error(QStringLiteral("Invalid printer name"));
    if (outputFile.isEmpty())
        throw Error(QStringLiteral("没有指定PDF文件名"));
    // Queues get the same PDF as the file target, handed over by SubmitJob:
    // the program, not the print dialog's engine, decides its page size.
    auto dev = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Queues are given a PDF file too, so the PDF target and real printers share one device path.
    dev->setOutputFormat(QPrinter::PdfFormat);
    dev->setOutputFileName(outputFile);
    // Positions count from the paper's corner; the calibration takes up what
    // the printer cannot reach and its mechanical error.
    dev->setFullPage(true);
    dev->setPageSize(paper);
    dev->setPageOrientation(orientation);
    // Zero margins together with full-page mode put the origin at the paper's corner.
    dev->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    dev->setDocName(docName);
    dev->setCopyCount(1); // copies are collated by the run itself
    dev->setCreator(QStringLiteral("zqbp"));
    return dev;
}

int TZqPrinter::SubmitJob(const QString& printer, const QString& pdfFile, const QString& docName, const TZqForm& form)
{
    const std::optional<QString> p = FindPrinter(printer);
    if (!p || isPdf(*p))
        throw Error(QStringLiteral("Invalid printer name"));
    // The QPageSize key names the media, e.g. "A4".
    const QByteArray media = form.Size.key().toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("media", media.constData(), count, &options);
    // The page is the paper, drawn upright: the spooler must neither fit it
    // into the printable area nor turn it.
    count = cupsAddOption("print-scaling", "none", count, &options);
    count = cupsAddOption("fit-to-page", "false", count, &options);
    // IPP orientation 3 is portrait; SetExactPageSize has already given each page its turn.
    count = cupsAddOption("orientation-requested", "3", count, &options);
    count = cupsAddOption("copies", "1", count, &options);
    // cupsPrintFile returns the job id, or 0 when the spooler refuses the job.
    const int job = cupsPrintFile(p->toUtf8().constData(), QFile::encodeName(pdfFile).constData(),
                                  docName.toUtf8().constData(), count, options);
    // The options are freed before the result is checked, so they are released on both paths.
    cupsFreeOptions(count, options);
    if (job <= 0)
        throw Error(QStringLiteral("打印机“%1”未能接收打印任务：%2").arg(*p, QString::fromUtf8(cupsLastErrorString())));
    return job;
}

TZqPrinter& ZqPrinter()
{
    // The system-backed instance is created on first use.
    if (!instance())
        instance() = std::make_unique<TZqPrinter>(MakeSystemPrinterSource());
    return *instance();
}

void SetZqPrinterSource(std::unique_ptr<TZqPrinterSource> source)
{
    // A null source drops the instance so that the next ZqPrinter() builds the system one; the old
    // instance is destroyed, so no caller may keep a reference from ZqPrinter() across this call.
    instance() = source ? std::make_unique<TZqPrinter>(std::move(source)) : nullptr;
}

} // namespace zqp

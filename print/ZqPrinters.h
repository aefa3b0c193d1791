#pragma once
// The printers of the system, as the print run, the print settings and the
// calibration need them: the installed printers (CUPS through QtPrintSupport)
// plus a target that writes a PDF file, their forms with sizes, paper names
// with codes, the landscape rotation and the default printer, and a paint
// device opened on a printer with a chosen paper and orientation.
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zqp {

// The printer that writes a PDF file instead of paper.
inline constexpr char16_t kPdfTarget[] = u"PDF文件";

// Qt's PDF writer sizes a page in whole points (A4 becomes 595 x 842) and
// anchors the drawing at that page's top. This writes `to` as `from` with
// every page given the paper's exact size in points (a landscape page keeps
// its turn) and the drawing where it was from the top-left corner, so a
// spooler has nothing to centre or scale. zq::Error when `from` cannot be read
// or `to` written.
void SetExactPageSize(const QString& from, const QString& to, QSizeF points);

// One form (paper size) as the printing system reports it.
struct TZqForm {
    QString Name;
    int WidthUm = 0, HeightUm = 0; // thousandths of a millimetre
    QPageSize Size;                // what a device is opened with
    // What the printer cannot print along each edge of the upright sheet, in
    // millimetres (its hardware margins; 0 for a borderless paper).
    QMarginsF Margins;
    // The page size the printer's description gives the paper, in points,
    // where it says (a queue may round A4 to 595 x 842); empty: the size above.
    QSizeF Points;
    QSizeF ExactPoints() const
    {
        return Points.isEmpty() ? QSizeF(WidthUm / 25400.0 * 72, HeightUm / 25400.0 * 72) : Points;
    }
};

struct TZqPaperName {
    QString Name;
    int Code = 0; // the paper code of the form (DMPAPER_ numbering, 256 custom)
};

// What the platform reports; the wrapper adds lookup, sorting and caching.
// Tests put in a source of their own.
class TZqPrinterSource {
public:
    virtual ~TZqPrinterSource() = default;
    virtual QStringList PrinterNames() = 0;
    virtual QString DefaultPrinterName() = 0;
    // In the system's enumeration order.
    virtual QList<TZqForm> Forms(const QString& printer) = 0;
    virtual QStringList PaperNames(const QString& printer) = 0;
    virtual QList<int> PaperCodes(const QString& printer) = 0;
    // 90 or 270: the angle by which portrait is turned to give landscape; 0 none.
    virtual int OrientationAngle(const QString& printer) = 0;
    // Whether the printer takes a paper of any size within its range.
    virtual bool CustomSizes(const QString& printer) = 0;
};

// The spooler's printers through QtPrintSupport.
std::unique_ptr<TZqPrinterSource> MakeSystemPrinterSource();

class TZqPrinter {
public:
    explicit TZqPrinter(std::unique_ptr<TZqPrinterSource> source);

    // Built on the first call and kept: printers installed later appear at the
    // next start. The PDF target is always the last entry.
    const QStringList& Printers();
    // The entry for a name, compared without regard to letter case; nullopt when absent.
    std::optional<QString> FindPrinter(const QString& name);
    // The process's current printer: the one SetCurrentPrinter chose, else
    // the system's default; empty when there is none (never an error).
    QString GetDefaultPrinterName();
    // Makes a listed printer (any letter case) the current one; false, and
    // nothing changed, when no such printer is installed.
    bool SetCurrentPrinter(const QString& name);
    // Every form of the printer, sorted by name, each with its 1-based
    // position in the system's enumeration order.
    QList<std::pair<QString, int>> GetFormNames(const QString& printer);
    // The first form whose trimmed name equals the wanted one (neither side's
    // ASCII case counts); sizes in whole millimetres, truncated. nullopt when absent.
    std::optional<QSize> FindFormSize(const QString& printer, const QString& formName);
    std::optional<TZqForm> FindForm(const QString& printer, const QString& formName);
    // Names with their codes, in the driver's order; empty when the driver's
    // counts of names and codes differ.
    QList<TZqPaperName> GetPaperNames(const QString& printer);
    int GetOrientationAngle(const QString& printer);
    bool TakesCustomSizes(const QString& printer);
    static bool IsPdfTarget(const QString& printer);

    // A device that writes the pages of a listed printer (error "Invalid
    // printer name" otherwise) as a PDF file, `outputFile`: the PDF target's
    // file, or the job a queue is given by SubmitJob. Its origin is the
    // paper's corner. The caller owns it and ends the job by ending its painter.
    std::unique_ptr<QPrinter> CreatePrinterDevice(const QString& printer, const QPageSize& paper,
                                                  QPageLayout::Orientation orientation, const QString& docName,
                                                  const QString& outputFile);
    // Hands a finished PDF to a queue of the spooler, on the form's paper,
    // printed as it stands (no scaling, no turning); the spooler's job id.
    // Errors (zq::Error) carry the spooler's reason.
    int SubmitJob(const QString& printer, const QString& pdfFile, const QString& docName, const TZqForm& form);

    // Every form of the printer in the system's enumeration order.
    QList<TZqForm> FormsOf(const QString& printer);

private:
    std::unique_ptr<TZqPrinterSource> m_source;
    std::optional<QStringList> m_printers;
    QString m_current;
};

// The one instance of the process, over the system's printers.
TZqPrinter& ZqPrinter();
// Replaces the process's instance (tests); none restores the system's.
void SetZqPrinterSource(std::unique_ptr<TZqPrinterSource> source);

} // namespace zqp

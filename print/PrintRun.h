#pragma once
// The print run without a window: the print parameter record, the bill's
// template with the capital styles, the print scheme, the saved format, the
// pages shown one at a time on the adjustment document, and the job that puts
// the values (never the background) onto the printer's pages, shifted by the
// calibration and the feed edge and mapped to the printer's resolution on
// each axis. The print window and zqbp-batch both drive it.
#include "AdjustSurface.h"
#include "Calibration.h"
#include "PrintJob.h"
#include "ZqPrinters.h"
#include "model/ZqTemplate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace zqp {

using TZqPage = QList<TZqItemValue>;

struct TZqBPPrtPara {
    QString IniFileName;
    QString TemplateFileName;
    QString FormatFileName;
    QString PrinterName;
    bool AutoPaper = true;
    int PaperCode = -1;
    QString PaperName;
    int Orientation = -1;  // 1 portrait, 2 landscape
    int FeedPosition = -1; // 0 left, 1 centre, 2 neither
    double PortraitLeftMargin = 40, PortraitTopMargin = 40, LandscapeLeftMargin = 40, LandscapeTopMargin = 40;
    QString DocTitle = QStringLiteral("票据打印");
    QList<TZqPage> Pages;
    int Copies = 1;
    int DateStyle = 0;
    int AmountStyle = 0;
    QString OutputFile; // the PDF target's file
    QString BillName;   // what the bill is called (its library name); the PDF file is named after it
};

// The file the PDF target proposes: "<bill name> <yyyy-MM-dd HHmmss>.pdf" in
// the folder it last wrote to (kept in the settings file), else the user's
// documents folder. The bill name falls back on the template's file name;
// characters a file name cannot hold become "_".
QString ProposedPdfFile(const TZqBPPrtPara& para, const QDateTime& now);
// The name the user chose with ".pdf" added unless it ends so (any case);
// its folder is remembered for the next proposal.
QString AcceptPdfFile(const TZqBPPrtPara& para, const QString& chosen);

// The capital styles chosen for the bill: cheque date formats and the four
// "人民币" amount-in-words styles.
void ApplyCapitalStyles(TZqTemplate& t, int dateStyle, int amountStyle);

// Automatic paper for a template of tw x th template pixels printed upright
// (orientation 1) or turned (any other): a listed paper of the template's own
// size (within half a millimetre); else, where the printer takes custom sizes,
// a paper of exactly the template's size; else the smallest listed paper that
// holds it, the earlier listed of two the same size. nullopt when no paper
// holds it. A custom paper takes the widest margins the printer lists.
std::optional<TZqForm> ChoosePaper(const QList<TZqForm>& forms, bool customSizes, int tw, int th, int orientation);

// The margins a printer cannot print, from the edges of the page as it is
// drawn: the upright sheet's own for portrait (orientation 1); for landscape
// turned as TurnOntoPaper turns the page for the driver's angle.
QMarginsF PageMargins(const QMarginsF& upright, int orientation, int angle);

// The print scheme's direction and feed edge out of their ranges, naming the
// setting; empty when both are valid or not chosen yet (-1).
QString SchemeProblem(const TZqBPPrtPara& para);

class TZqPrintSession {
public:
    explicit TZqPrintSession(TZqBPPrtPara& para);

    // Loads the template (error "打开文件失败：" and the reason), applies the
    // capital styles, reads the print scheme and the saved format, and shows
    // page 0. An empty page list is an error.
    void Prepare();

    TZqBPPrtPara& Para() { return m_para; }
    TZqAdjustDoc& Surface() { return m_surface; }
    int PageIndex() const { return m_page; }
    int PageCount() const { return static_cast<int>(m_para.Pages.size()); }
    bool Printed() const { return m_printed; }
    bool HasFormat() const { return !m_format.isEmpty(); }

    // The values of page i on the surface, with the in-memory format.
    void ShowPage(int i);
    // Page navigation; the message when there is no such page, empty otherwise.
    QString PriorPage();
    QString NextPage();
    // "恢复默认": forget the in-memory format (the file stays) and show the page again.
    void RestoreDefault();
    // "保存格式": the surface's layout to the format file.
    void SaveFormat();

    // The printer, direction or feed edge is not known (or not valid): the settings come first.
    bool NeedsSettings() const;
    // Everything Print would refuse before spooling a page, as its message:
    // the scheme's codes, a paper the printer lacks, amounts whose figures do
    // not fit their boxes, items outside the paper once the calibration and
    // the feed edge are applied, on any page. Empty when the run can print.
    // Reads the calibration and chooses the automatic paper as Print does.
    QString PrintProblem();
    // Reads the printer's calibration, chooses the automatic paper, refuses
    // what PrintProblem names and prints every copy of every page. Errors
    // (zq::Error) leave nothing reported as printed: the flag stays,
    // OnPrintFinish is not raised, the PDF target's file is not written.
    void Print();

    // Called once the run passed every check, just before the first page goes
    // to the spooler, with every page of the run: the place to keep its record
    // where a crash cannot lose it. An error thrown here stops the run with
    // nothing printed.
    std::function<void(const QList<TZqPage>&)> OnSpooling;
    std::function<void(const QList<TZqPage>&)> OnPrintFinish;
    // Called after each page is spooled with the pages spooled so far and in
    // all (copies counted); returning false stops the run there. The pages
    // already spooled are finished as a whole job and are what OnPrintFinish
    // reports (a page counts once whatever its copies), so a long run can be
    // cancelled without losing the record of what is on paper.
    std::function<bool(int done, int total)> OnPagePrinted;
    // How many pages of the list the last Print put on paper.
    int PrintedPages() const { return m_printedPages; }
    // Where the last Print's sheets went (printer and job, or the file).
    const TZqPrintResult& LastResult() const { return m_result; }
    // The paper the run would take now: the scheme's, or the one chosen
    // automatically for the template ("A4", "A3", "自定义 240×80毫米"); empty
    // when there is none.
    QString ChosenPaper();

private:
    struct Job {
        QString printer;
        TZqForm form;
        TZqOffsets off;
        int angle = 90;
        QMarginsF margins; // template pixels from the edges of the page as drawn
    };
    // The paper of the run; zq::Error when the printer has none for the bill.
    TZqForm PlanPaper(const QString& printer);
    // The checks of PrintProblem; throws zq::Error with the first refusal.
    Job PlanJob();
    void CheckPage(const QSize& paper, const Job& job) const;
    void PrintJob(const Job& job);
    TZqPrintResult m_result;
    TZqBPPrtPara& m_para;
    QByteArray m_blank; // the bill with its capital styles, before any values
    TZqAdjustDoc m_surface;
    QByteArray m_format;
    // The saved format parsed once for as long as it stays the same: every
    // page of a run applies the same one.
    const TZqTemplate& ParsedFormat();
    std::unique_ptr<TZqTemplate> m_parsedFormat;
    QByteArray m_parsedFrom;
    int m_page = 0;
    int m_printedPages = 0;
    bool m_printed = false;
};

} // namespace zqp

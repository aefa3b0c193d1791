/*
 * Runs a bill print without a window. Prepare loads the template once and keeps it as a blank
 * stream (m_blank); ShowPage rebuilds the surface from that stream for one page's values and then
 * lays the in-memory format (m_format) over it. Moving between pages first saves the surface's
 * layout into m_format, so one adjustment carries to every page. Print goes through PlanJob, which
 * reads the calibration, picks the paper and offsets and checks every page before anything is
 * spooled, and then through PrintJob, which draws every copy through a TZqPrintJob and finishes
 * it. Prepare must run before ShowPage, PlanJob or Print, since they read m_blank and the page
 * list.
 */
#include "PrintRun.h"

#include "Calibration.h"
#include "ZqPrinters.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "base/SysError.h"
#include "base/UserFolders.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "platform/QtCanvas.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

using namespace zq;

namespace zqp {

// Only items already in one of the listed formats are rewritten, so other dates and edits keep
// their own formats. Style 1 moves such a date to format 12 and style 2 to format 0; any other
// style value leaves them as they are.
void ApplyCapitalStyles(TZqTemplate& t, int dateStyle, int amountStyle)
{
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        if (it->Kind() == itDate) {
            auto* d = static_cast<TZqDate*>(it);
            if (d->Format == 0 || d->Format == 1 || d->Format == 11 || d->Format == 12) {
                if (dateStyle == 1)
                    d->Format = 12;
                else if (dateStyle == 2)
                    d->Format = 0;
            }
        } else if (it->Kind() == itEdit) {
            auto* e = static_cast<TZqEdit*>(it);
            // The same rule for amounts: only digit-only edits in one of the four listed AutoUpper
            // values change, to 9 under style 1 and to 1 under style 2.
            if (e->OnlyDigit && (e->AutoUpper == 1 || e->AutoUpper == 8 || e->AutoUpper == 9 || e->AutoUpper == 10)) {
                if (amountStyle == 1)
                    e->AutoUpper = 9;
                else if (amountStyle == 2)
                    e->AutoUpper = 1;
            }
        }
    }
}

namespace {

// Millimetres as a paper's name gives them: one decimal at most.
QString formatMm(double v)
{
    // For example, 210.0 becomes "210" and 79.94 becomes "79.9".
    QString t = formatFixed(v, 1);
    if (t.endsWith(QStringLiteral(".0")))
        t.chop(2);
    return t;
}

} // namespace

std::optional<TZqForm> ChoosePaper(const QList<TZqForm>& forms, bool customSizes, int tw, int th, int orientation)
{
    // The sheet upright: a turned template lies across it.
    const double mmPerPx = 25.4 / 96;
    // Width and height are those of the upright sheet in millimetres; any orientation other than 1
    // swaps them. For example, a template of 907×302 pixels printed upright is 239.98×79.90 mm.
    const double w = (orientation == 1 ? tw : th) * mmPerPx, h = (orientation == 1 ? th : tw) * mmPerPx;
    constexpr double slack = 0.5; // whole template pixels cannot hit a paper's millimetres exactly
    const TZqForm* best = nullptr;
    for (const TZqForm& f : forms) {
        const double fw = f.WidthUm / 1000.0, fh = f.HeightUm / 1000.0;
        // The first listed form within the slack on both sides wins at once, ahead of a custom
        // size and ahead of a smaller holding form. In the example above, a 240×80 mm form
        // matches.
        if (std::abs(fw - w) <= slack && std::abs(fh - h) <= slack)
            return f;
        const bool holds = fw + slack >= w && fh + slack >= h;
        // The areas are compared as qint64 because micrometre products overflow int: A4 gives
        // 210000 × 297000 ≈ 6.2e10. The strict < keeps the earlier of two forms of equal area.
        if (holds && (!best || qint64(f.WidthUm) * f.HeightUm < qint64(best->WidthUm) * best->HeightUm))
            best = &f;
    }
    // A custom paper is made only for a positive size. A zero-sized template falls through to the
    // smallest listed form, which holds it.
    if (customSizes && w > 0 && h > 0) {
        TZqForm custom;
        custom.Name = QStringLiteral("自定义 %1×%2毫米").arg(formatMm(w), formatMm(h));
        custom.WidthUm = roundToInt(w * 1000);
        custom.HeightUm = roundToInt(h * 1000);
        custom.Size = QPageSize(QSizeF(w, h), QPageSize::Millimeter, custom.Name, QPageSize::ExactMatch);
        // Each edge takes the largest margin of all the listed forms, so the custom paper is no
        // more printable at its edges than any listed paper.
        for (const TZqForm& f : forms)
            custom.Margins = QMarginsF(std::max(custom.Margins.left(), f.Margins.left()),
                                       std::max(custom.Margins.top(), f.Margins.top()),
                                       std::max(custom.Margins.right(), f.Margins.right()),
                                       std::max(custom.Margins.bottom(), f.Margins.bottom()));
        return custom;
    }
    if (best)
        return *best;
    return std::nullopt;
}

QMarginsF PageMargins(const QMarginsF& m, int orientation, int angle)
{
    // Margins come as the upright sheet's own; only a turned page needs them rearranged. For
    // example, with margins (l3, t4, r5, b6) at angle 90 the result is (6, 3, 4, 5).
    if (orientation == 1)
        return m;
    // TurnOntoPaper: at 90 the page's left edge lies on the sheet's bottom and
    // its top on the sheet's left; at any other angle its left lies on the
    // sheet's top and its top on the sheet's right.
    if (angle == 90)
        return QMarginsF(m.bottom(), m.left(), m.top(), m.right());
    return QMarginsF(m.top(), m.right(), m.bottom(), m.left());
}

QString ProposedPdfFile(const TZqBPPrtPara& para, const QDateTime& now)
{
    // The name falls back from the bill name, to the template file's base name, to the document
    // title.
    QString name = para.BillName.trimmed();
    if (name.isEmpty())
        name = QFileInfo(para.TemplateFileName).completeBaseName();
    if (name.isEmpty())
        name = para.DocTitle;
    // Path separators, wildcard and quote characters, and control characters each become "_", so
    // "a/b" gives "a_b".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unsafe, QStringLiteral("_"));
    // The remembered folder is used only while it still names an existing directory.
    QString folder = Settings(para.IniFileName).get(settings::PdfFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = documentsFolder(); // a documents folder that does not exist is the home folder
    return QDir(folder).filePath(name + u' ' + now.toString(QStringLiteral("yyyy-MM-dd HHmmss"))
                                 + QStringLiteral(".pdf"));
}

QString AcceptPdfFile(const TZqBPPrtPara& para, const QString& chosen)
{
    QString file = chosen;
    // The check ignores case, so "Bill.PDF" keeps its name.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    // The absolute folder is stored, so a relative choice still gives a usable proposal next time.
    Settings(para.IniFileName).set(settings::PdfFolder, QFileInfo(file).absolutePath());
    return file;
}

QString SchemeProblem(const TZqBPPrtPara& para)
{
    // -1 means "not chosen yet" and passes here; NeedsSettings catches it separately.
    if (para.Orientation != -1 && para.Orientation != 1 && para.Orientation != 2)
        return QStringLiteral("打印方案中的“打印方向”为 %1，应为 1（正向）或 2（侧向），请重新设置打印机")
            .arg(para.Orientation);
    if (para.FeedPosition < -1 || para.FeedPosition > 2)
        return QStringLiteral("打印方案中的“进纸位置”为 %1，应为 0（靠左）、1（居中）或 2（其他），请重新设置打印机")
            .arg(para.FeedPosition);
    return {};
}

TZqPrintSession::TZqPrintSession(TZqBPPrtPara& para) : m_para(para) {}

void TZqPrintSession::Prepare()
{
    TZqTemplate bill;
    try {
        bill.LoadFromFile(m_para.TemplateFileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("打开文件失败：\n%1").arg(e.message()));
    }
    // The styles and the grid reset happen before the stream is saved, so every page starts from
    // the styled bill.
    ApplyCapitalStyles(bill, m_para.DateStyle, m_para.AmountStyle);
    for (int k = 0; k < bill.ItemCount(); ++k)
        if (bill.Item(k)->Kind() == itGrid)
            static_cast<TZQGridEx*>(bill.Item(k))
                ->ResetBodyRows(); // every body row a copy of the first, as in data entry
    // Every page starts from this copy: it holds only what the file held, so
    // the stream loses nothing, while the values are set in memory.
    m_blank = bill.SaveToStream();
    // The saved scheme replaces whatever printer, paper, direction and feed the caller put in the
    // record.
    const PrintScheme s = Settings(m_para.IniFileName).printScheme();
    m_para.PrinterName = s.PrinterName;
    m_para.AutoPaper = s.AutoPaper;
    m_para.PaperCode = s.PaperCode;
    m_para.PaperName = s.PaperName;
    m_para.Orientation = s.Orientation;
    m_para.FeedPosition = s.FeedPosition;
    m_format.clear();
    // A format file that is missing or cannot be opened leaves m_format empty without an error.
    if (!m_para.FormatFileName.isEmpty() && QFileInfo::exists(m_para.FormatFileName)) {
        QFile f(m_para.FormatFileName);
        if (f.open(QIODevice::ReadOnly))
            m_format = f.readAll();
    }
    // The page list is checked only after the template has loaded, so a bad template file is
    // reported first.
    if (m_para.Pages.isEmpty())
        throw Error(QStringLiteral("没有要打印的票据"));
    m_page = 0;
    ShowPage(0);
}

void TZqPrintSession::ShowPage(int i)
{
    if (i < 0 || i >= PageCount())
        throw Error(QStringLiteral("没有第 %1 张票据").arg(i + 1));
    // The page's values go straight into the surface's own copy of the bill,
    // never through a stream: the paper shows exactly what the bill shows.
    auto bill = std::make_unique<TZqTemplate>();
    // A fresh copy from m_blank each time keeps one page's values from leaking into the next.
    bill->LoadFromStream(m_blank);
    bill->SetItemValues(m_para.Pages[i]);
    bill->EvaluateAll();
    m_surface.Load(std::move(bill));
    // The format is applied after the values and evaluation, so it rearranges a filled bill.
    if (!m_format.isEmpty()) {
        m_surface.ApplyFormat(ParsedFormat());
    }
    m_page = i;
}

const TZqTemplate& TZqPrintSession::ParsedFormat()
{
    // The parse is reused while m_format holds the same bytes; after a page change stores a new
    // layout, the next call parses again.
    if (!m_parsedFormat || m_parsedFrom != m_format) {
        auto fmt = std::make_unique<TZqTemplate>();
        try {
            fmt->LoadFromStream(m_format);
        } catch (const Error& e) {
            throw Error(QStringLiteral("打印格式文件已损坏：%1").arg(e.message()));
        }
        m_parsedFormat = std::move(fmt);
        m_parsedFrom = m_format;
    }
    return *m_parsedFormat;
}

QString TZqPrintSession::PriorPage()
{
    if (m_page <= 0)
        return QStringLiteral("已是第一张了！");
    // The surface's current layout is saved before the switch so the adjustments made on this page
    // survive onto the next one.
    m_format = m_surface.SaveToStream();
    ShowPage(m_page - 1);
    return {};
}

QString TZqPrintSession::NextPage()
{
    if (m_page >= PageCount() - 1)
        return QStringLiteral("已是最后一张了！");
    m_format = m_surface.SaveToStream();
    ShowPage(m_page + 1);
    return {};
}

void TZqPrintSession::RestoreDefault()
{
    // With m_format empty, ShowPage applies no format; the format file on disk is untouched.
    m_format.clear();
    ShowPage(m_page);
}

void TZqPrintSession::SaveFormat() { m_surface.SaveToFile(m_para.FormatFileName); }

bool TZqPrintSession::NeedsSettings() const
{
    // A failing lookup, an unchosen field or an out-of-range code each send the user to the
    // settings.
    return !ZqPrinter().FindPrinter(m_para.PrinterName) || m_para.Orientation == -1 || m_para.FeedPosition == -1
           || !SchemeProblem(m_para).isEmpty();
}

QString TZqPrintSession::PrintProblem()
{
    try {
        // PlanJob is not read-only: it copies the calibration into m_para, may record the
        // automatic paper, and on a run of several pages stores the surface's layout in m_format.
        PlanJob();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

void TZqPrintSession::Print()
{
    const Job job = PlanJob();
    m_printedPages = 0;
    m_result = TZqPrintResult();
    // The hook runs after every check and before the job opens; anything it throws leaves
    // m_printedPages at 0.
    if (OnSpooling)
        OnSpooling(m_para.Pages);
    try {
        PrintJob(job);
    } catch (...) {
        m_printedPages = 0; // an aborted job puts nothing on paper
        throw;
    }
    m_printed = true;
    if (OnPrintFinish)
        OnPrintFinish(m_printedPages == PageCount() ? m_para.Pages : m_para.Pages.first(m_printedPages));
}

namespace {

// At most this many names in a refusal; the rest are counted.
QString nameList(const QStringList& names)
{
    constexpr int kShown = 10;
    if (names.size() <= kShown)
        return names.join(u'、');
    // For example, 12 names show the first ten joined by "、" followed by "等 12 项".
    return QStringLiteral("%1 等 %2 项").arg(names.first(kShown).join(u'、')).arg(names.size());
}

} // namespace

TZqForm TZqPrintSession::PlanPaper(const QString& printer)
{
    TZqPrinter& printers = ZqPrinter();
    // With automatic paper off, the scheme's paper must exist on this printer by name.
    if (!m_para.AutoPaper) {
        const std::optional<TZqForm> form = printers.FindForm(printer, m_para.PaperName);
        if (!form)
            throw Error(QStringLiteral("打印机“%1”没有纸张“%2”，未打印").arg(printer, m_para.PaperName));
        return *form;
    }
    const TZqTemplate& t = m_surface.Template();
    const std::optional<TZqForm> form = ChoosePaper(printers.FormsOf(printer), printers.TakesCustomSizes(printer),
                                                    t.TempWidth, t.TempHeight, m_para.Orientation);
    if (!form)
        throw Error(QStringLiteral("打印机“%1”没有能放下这张票据（%2×%3毫米，%4）的纸张，未打印")
                        .arg(printer, formatMm(t.TempWidth * 25.4 / 96), formatMm(t.TempHeight * 25.4 / 96),
                             m_para.Orientation == 1 ? QStringLiteral("正向") : QStringLiteral("侧向")));
    // The automatic choice is written back to the record so the settings and the result show the
    // paper used.
    m_para.PaperName = form->Name;
    m_para.PaperCode = form->Size.windowsId();
    return *form;
}

QString TZqPrintSession::ChosenPaper()
{
    const std::optional<QString> printer = ZqPrinter().FindPrinter(m_para.PrinterName);
    if (!printer || !SchemeProblem(m_para).isEmpty())
        return {};
    const int orientation = m_para.Orientation;
    // The orientation is changed only for the lookup and restored after it. A failed choice yields
    // an empty name, but a successful one still records the paper in m_para.
    if (orientation == -1)
        m_para.Orientation = 1; // not chosen yet: the paper an upright bill would take
    QString name;
    try {
        name = PlanPaper(*printer).Name;
    } catch (const Error&) {
    }
    m_para.Orientation = orientation;
    return name;
}

TZqPrintSession::Job TZqPrintSession::PlanJob()
{
    if (m_para.Pages.isEmpty())
        throw Error(QStringLiteral("没有要打印的票据"));
    if (m_para.Copies < 1 || m_para.Copies > 100)
        throw Error(QStringLiteral("打印份数应为 1 到 100"));
    if (const QString bad = SchemeProblem(m_para); !bad.isEmpty())
        throw Error(bad);
    // The calibration for the named printer is copied into the record before the printer is looked
    // up, so ChosenPaper and the window see the same values.
    const Calibration c = SaneCalibration(Settings(m_para.IniFileName).calibration(m_para.PrinterName));
    m_para.PortraitLeftMargin = c.PortraitLeftMargin;
    m_para.PortraitTopMargin = c.PortraitTopMargin;
    m_para.LandscapeLeftMargin = c.LandscapeLeftMargin;
    m_para.LandscapeTopMargin = c.LandscapeTopMargin;

    TZqPrinter& printers = ZqPrinter();
    const std::optional<QString> printer = printers.FindPrinter(m_para.PrinterName);
    if (!printer)
        throw Error(QStringLiteral("Invalid printer name"));
    const TZqForm form = PlanPaper(*printer);

    const int tw = m_surface.Template().TempWidth, th = m_surface.Template().TempHeight;
    const int angle = printers.GetOrientationAngle(*printer);
    // Paper size in template pixels, rounded to whole pixels.
    const int W = roundToInt(form.WidthUm / 1000.0 * kPixelsPerMm);
    const int H = roundToInt(form.HeightUm / 1000.0 * kPixelsPerMm);
    Calibration margins;
    margins.PortraitLeftMargin = m_para.PortraitLeftMargin;
    margins.PortraitTopMargin = m_para.PortraitTopMargin;
    margins.LandscapeLeftMargin = m_para.LandscapeLeftMargin;
    margins.LandscapeTopMargin = m_para.LandscapeTopMargin;
    // Offsets follow from the direction, feed edge, driver angle and calibration. The unprintable
    // margins are first turned into the drawn page's frame and then scaled from millimetres to
    // pixels.
    Job job{*printer, form, ComputeOffsets(tw, th, W, H, m_para.Orientation, m_para.FeedPosition, angle, margins),
            angle, PageMargins(form.Margins, m_para.Orientation, angle) * kPixelsPerMm};

    // Every page is checked before the first is spooled: a refusal leaves no paper half printed.
    const QSize paper = m_para.Orientation == 1 ? QSize(W, H) : QSize(H, W);
    // With one page the surface already shows it, so neither the format nor the shown page needs
    // saving.
    if (PageCount() == 1) {
        CheckPage(paper, job);
        return job;
    }
    // Checking walks every page through ShowPage, which rebuilds the surface, so the layout must
    // be stored first or the shown page's adjustments would be lost.
    m_format = m_surface.SaveToStream(); // as the run will: the shown page's adjustments apply to every page
    const int shown = m_page;
    try {
        for (int i = 0; i < PageCount(); ++i) {
            ShowPage(i);
            try {
                CheckPage(paper, job);
            } catch (const Error& e) {
                throw Error(QStringLiteral("第 %1 张票据：%2").arg(i + 1).arg(e.message()));
            }
        }
    } catch (...) {
        // The page the user was looking at is shown again whether the check fails or passes.
        ShowPage(shown);
        throw;
    }
    ShowPage(shown);
    return job;
}

void TZqPrintSession::CheckPage(const QSize& paper, const Job& job) const
{
    const QStringList cut = m_surface.Unprintable();
    if (!cut.isEmpty())
        throw Error(QStringLiteral("金额的位数超出了格子数，未打印：%1").arg(nameList(cut)));
    const QString& paperName = job.form.Name;
    const QStringList outside = m_surface.OutsidePaper(paper, job.off.dx, job.off.dy);
    if (!outside.isEmpty())
        throw Error(QStringLiteral("以下项目超出了纸张“%1”的范围（已计入打印方向、进纸位置和打印机校准），未打印：%2")
                        .arg(paperName, nameList(outside)));
    // What the printer cannot put ink on would be missing from the paper without a word.
    const auto inMargins = m_surface.InMargins(paper, job.margins, job.off.dx, job.off.dy);
    if (!inMargins.empty()) {
        // The edge names follow bit order: bit 0 left, bit 1 top, bit 2 right, bit 3 bottom. An
        // edge mask of 0b0101 names 左边 and 右边.
        static const char16_t* const edgeNames[] = {u"左边", u"上边", u"右边", u"下边"};
        const double mm[] = {job.margins.left() / kPixelsPerMm, job.margins.top() / kPixelsPerMm,
                             job.margins.right() / kPixelsPerMm, job.margins.bottom() / kPixelsPerMm};
        QStringList named, widths;
        for (int e = 0; e < 4; ++e)
            widths << QStringLiteral("%1 %2 毫米").arg(QString::fromUtf16(edgeNames[e]), formatFixed(mm[e], 2));
        for (const auto& [name, edges] : inMargins) {
            QStringList at;
            for (int e = 0; e < 4; ++e)
                if (edges & (1 << e))
                    at << QString::fromUtf16(edgeNames[e]);
            named << QStringLiteral("%1（%2）").arg(name, at.join(u'、'));
        }
        throw Error(QStringLiteral(
                        "以下项目落在打印机“%1”不能打印的纸边内（纸张“%2”，%3；已计入打印方向、进纸位置和打印机校准），"
                        "打印出来会缺字，未打印：%4")
                        .arg(job.printer, paperName, widths.join(u'，'), nameList(named)));
    }
    // A value an item holds but cannot put on paper (a barcode its symbology
    // cannot encode, a password wider than its boxes, a negative boxed amount,
    // a character no font can draw).
    const TZqTemplate& t = m_surface.Template();
    // Every item's own printing problem is looked at before any glyph problem, and the first
    // problem found stops the run.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (const QString problem = t.Item(i)->PrintProblem(); !problem.isEmpty())
            throw Error(problem);
    for (int i = 0; i < t.ItemCount(); ++i)
        if (const QString problem = GlyphProblem(*t.Item(i)); !problem.isEmpty())
            throw Error(problem + QStringLiteral("，未打印"));
}

void TZqPrintSession::PrintJob(const Job& job)
{
    // Any direction other than 1 is printed turned.
    TZqPrintJob out(job.printer, job.form, m_para.Orientation != 1, job.angle, m_para.DocTitle, m_para.OutputFile);
    const int tw = m_surface.Template().TempWidth, th = m_surface.Template().TempHeight;
    auto printPage = [&] {
        out.Page(tw, th, [&](Canvas& dc) { m_surface.PrintTo(dc, job.off.dx, job.off.dy, false); });
    };
    // Whether to go on after the page: the hook may stop the run.
    const int total = m_para.Copies * PageCount();
    auto goOn = [&](int copy, int i) {
        // After the first full copy every page is on paper. Within the first copy it is the pages
        // up to i. For example, with 2 copies of 3 pages, stopping at copy 1, page 0 gives 3 pages
        // printed and reports 4 of 6.
        m_printedPages = copy > 0 ? PageCount() : i + 1;
        return !OnPagePrinted || OnPagePrinted(copy * PageCount() + i + 1, total);
    };
    bool stopped = false;
    for (int copy = 0; copy < m_para.Copies && !stopped; ++copy) {
        // Only a run of several pages redraws the surface; a single page is already shown.
        if (PageCount() > 1) {
            for (int i = 0; i < PageCount() && !stopped; ++i) {
                ShowPage(i);
                printPage();
                stopped = !goOn(copy, i);
            }
        } else {
            printPage();
            stopped = !goOn(copy, 0);
        }
    }
    // The job is finished only after the loop, so an exception from any page leaves `out` to be
    // thrown away unfinished by its destructor.
    m_result = out.Finish();
}

} // namespace zqp

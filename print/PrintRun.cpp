#include "PrintRun.h"

#include "Calibration.h"
#include "ZqPrinters.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "base/SysError.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "platform/QtCanvas.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPrinter>

using namespace zq;

namespace zqp {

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
            if (e->OnlyDigit && (e->AutoUpper == 1 || e->AutoUpper == 8 || e->AutoUpper == 9 || e->AutoUpper == 10)) {
                if (amountStyle == 1)
                    e->AutoUpper = 9;
                else if (amountStyle == 2)
                    e->AutoUpper = 1;
            }
        }
    }
}

void ChooseAutoPaper(const QList<TZqPaperName>& papers, int& code, QString& name)
{
    bool a3 = false;
    for (const TZqPaperName& p : papers)
        a3 = a3 || p.Name.compare(u"A3", Qt::CaseInsensitive) == 0;
    code = a3 ? 8 : 9;
    name = a3 ? QStringLiteral("A3") : QStringLiteral("A4");
}

QString SchemeProblem(const TZqBPPrtPara& para)
{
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
    ApplyCapitalStyles(bill, m_para.DateStyle, m_para.AmountStyle);
    for (int k = 0; k < bill.ItemCount(); ++k)
        if (bill.Item(k)->Kind() == itGrid)
            static_cast<TZQGridEx*>(bill.Item(k))
                ->ResetBodyRows(); // every body row a copy of the first, as in data entry
    // Every page starts from this copy: it holds only what the file held, so
    // the stream loses nothing, while the values are set in memory.
    m_blank = bill.SaveToStream();
    const PrintScheme s = Settings(m_para.IniFileName).printScheme();
    m_para.PrinterName = s.PrinterName;
    m_para.AutoPaper = s.AutoPaper;
    m_para.PaperCode = s.PaperCode;
    m_para.PaperName = s.PaperName;
    m_para.Orientation = s.Orientation;
    m_para.FeedPosition = s.FeedPosition;
    m_format.clear();
    if (!m_para.FormatFileName.isEmpty() && QFileInfo::exists(m_para.FormatFileName)) {
        QFile f(m_para.FormatFileName);
        if (f.open(QIODevice::ReadOnly))
            m_format = f.readAll();
    }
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
    bill->LoadFromStream(m_blank);
    bill->SetItemValues(m_para.Pages[i]);
    bill->EvaluateAll();
    m_surface.Load(std::move(bill));
    if (!m_format.isEmpty()) {
        m_surface.ApplyFormat(ParsedFormat());
    }
    m_page = i;
}

const TZqTemplate& TZqPrintSession::ParsedFormat()
{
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
    m_format.clear();
    ShowPage(m_page);
}

void TZqPrintSession::SaveFormat() { m_surface.SaveToFile(m_para.FormatFileName); }

bool TZqPrintSession::NeedsSettings() const
{
    return !ZqPrinter().FindPrinter(m_para.PrinterName) || m_para.Orientation == -1 || m_para.FeedPosition == -1
           || !SchemeProblem(m_para).isEmpty();
}

QString TZqPrintSession::PrintProblem()
{
    try {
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
    return QStringLiteral("%1 等 %2 项").arg(names.first(kShown).join(u'、')).arg(names.size());
}

} // namespace

TZqPrintSession::Job TZqPrintSession::PlanJob()
{
    if (m_para.Pages.isEmpty())
        throw Error(QStringLiteral("没有要打印的票据"));
    if (m_para.Copies < 1 || m_para.Copies > 100)
        throw Error(QStringLiteral("打印份数应为 1 到 100"));
    if (const QString bad = SchemeProblem(m_para); !bad.isEmpty())
        throw Error(bad);
    const Calibration c = SaneCalibration(Settings(m_para.IniFileName).calibration(m_para.PrinterName));
    m_para.PortraitLeftMargin = c.PortraitLeftMargin;
    m_para.PortraitTopMargin = c.PortraitTopMargin;
    m_para.LandscapeLeftMargin = c.LandscapeLeftMargin;
    m_para.LandscapeTopMargin = c.LandscapeTopMargin;
    if (m_para.AutoPaper)
        ChooseAutoPaper(ZqPrinter().GetPaperNames(m_para.PrinterName), m_para.PaperCode, m_para.PaperName);

    TZqPrinter& printers = ZqPrinter();
    const std::optional<QString> printer = printers.FindPrinter(m_para.PrinterName);
    if (!printer)
        throw Error(QStringLiteral("Invalid printer name"));
    const std::optional<TZqForm> form = printers.FindForm(*printer, m_para.PaperName);
    if (!form)
        throw Error(QStringLiteral("打印机“%1”没有纸张“%2”，未打印").arg(*printer, m_para.PaperName));

    const int tw = m_surface.Template().TempWidth, th = m_surface.Template().TempHeight;
    const int angle = printers.GetOrientationAngle(*printer);
    const int W = roundToInt(form->WidthUm / 1000.0 * kPixelsPerMm);
    const int H = roundToInt(form->HeightUm / 1000.0 * kPixelsPerMm);
    Calibration margins;
    margins.PortraitLeftMargin = m_para.PortraitLeftMargin;
    margins.PortraitTopMargin = m_para.PortraitTopMargin;
    margins.LandscapeLeftMargin = m_para.LandscapeLeftMargin;
    margins.LandscapeTopMargin = m_para.LandscapeTopMargin;
    Job job{*printer, *form, ComputeOffsets(tw, th, W, H, m_para.Orientation, m_para.FeedPosition, angle, margins)};

    // Every page is checked before the first is spooled: a refusal leaves no paper half printed.
    const QSize paper = m_para.Orientation == 1 ? QSize(W, H) : QSize(H, W);
    if (PageCount() == 1) {
        CheckPage(paper, job.off, form->Name);
        return job;
    }
    m_format = m_surface.SaveToStream(); // as the run will: the shown page's adjustments apply to every page
    const int shown = m_page;
    try {
        for (int i = 0; i < PageCount(); ++i) {
            ShowPage(i);
            try {
                CheckPage(paper, job.off, form->Name);
            } catch (const Error& e) {
                throw Error(QStringLiteral("第 %1 张票据：%2").arg(i + 1).arg(e.message()));
            }
        }
    } catch (...) {
        ShowPage(shown);
        throw;
    }
    ShowPage(shown);
    return job;
}

void TZqPrintSession::CheckPage(const QSize& paper, const TZqOffsets& off, const QString& paperName) const
{
    const QStringList cut = m_surface.Unprintable();
    if (!cut.isEmpty())
        throw Error(QStringLiteral("金额的位数超出了格子数，未打印：%1").arg(nameList(cut)));
    const QStringList outside = m_surface.OutsidePaper(paper, off.dx, off.dy);
    if (!outside.isEmpty())
        throw Error(QStringLiteral("以下项目超出了纸张“%1”的范围（已计入打印方向、进纸位置和打印机校准），未打印：%2")
                        .arg(paperName, nameList(outside)));
    // A value an item holds but cannot put on paper (a barcode its symbology
    // cannot encode, a password wider than its boxes, a negative boxed amount).
    const TZqTemplate& t = m_surface.Template();
    for (int i = 0; i < t.ItemCount(); ++i)
        if (const QString problem = t.Item(i)->PrintProblem(); !problem.isEmpty())
            throw Error(problem);
}

void TZqPrintSession::PrintJob(const Job& job)
{
    TZqPrinter& printers = ZqPrinter();
    const QString& printer = job.printer;
    // The PDF file is written aside and renamed into place when complete.
    const bool toFile = printer == QString::fromUtf16(kPdfTarget);
    std::unique_ptr<AsideFile> aside;
    if (toFile) {
        if (m_para.OutputFile.isEmpty())
            throw Error(QStringLiteral("没有指定PDF文件名"));
        aside = std::make_unique<AsideFile>(m_para.OutputFile);
    }
    const QString folder = toFile ? QFileInfo(m_para.OutputFile).absolutePath() : QString();
    // What stopped the job: for the file target the disk's own reason when one is seen.
    auto failure = [&](const QString& spooler) {
        if (!toFile)
            return Error(spooler);
        return Error(QStringLiteral("无法写入文件“%1”：%2")
                         .arg(QDir::toNativeSeparators(m_para.OutputFile), writeFailureReason(folder, spooler)));
    };
    std::unique_ptr<QPrinter> dev = printers.CreatePrinterDevice(
        printer, job.form.Size, m_para.Orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape,
        m_para.DocTitle, aside ? aside->path() : QString());
    QPainter p;
    if (!p.begin(dev.get()))
        throw failure(QStringLiteral("无法在打印机“%1”上开始打印").arg(printer));
    bool first = true;
    auto printPage = [&] {
        if (!first && !dev->newPage())
            throw failure(QStringLiteral("打印机“%1”无法换页").arg(printer));
        first = false;
        QtCanvas dc(p);
        Mapping map;
        const int w = m_surface.Template().TempWidth, h = m_surface.Template().TempHeight;
        map.windowExt = QSize(std::max(1, w), std::max(1, h));
        map.viewportExt = QSize(std::max(1, roundToInt(dev->logicalDpiX() / 96.0 * w)),
                                std::max(1, roundToInt(dev->logicalDpiY() / 96.0 * h)));
        dc.setMapping(map);
        m_surface.PrintTo(dc, job.off.dx, job.off.dy, false);
    };
    // Whether to go on after the page: the hook may stop the run.
    const int total = m_para.Copies * PageCount();
    auto goOn = [&](int copy, int i) {
        m_printedPages = copy > 0 ? PageCount() : i + 1;
        return !OnPagePrinted || OnPagePrinted(copy * PageCount() + i + 1, total);
    };
    try {
        bool stopped = false;
        for (int copy = 0; copy < m_para.Copies && !stopped; ++copy) {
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
    } catch (...) {
        dev->abort();
        p.end();
        throw;
    }
    if (!p.end() || dev->printerState() == QPrinter::Error)
        throw failure(QStringLiteral("打印机“%1”未能接收打印任务").arg(printer));
    if (toFile) {
        // The PDF writer does not report failed writes: a file without its
        // trailer was cut short (a full disk, a vanished medium).
        QFile f(aside->path());
        bool whole = f.open(QIODevice::ReadOnly) && f.size() > 0;
        if (whole) {
            f.seek(std::max<qint64>(0, f.size() - 64));
            whole = f.read(64).contains("%%EOF");
        }
        f.close();
        if (!whole)
            throw failure(QStringLiteral("文件没有写完整"));
        aside->commit();
    }
}

} // namespace zqp

/*
 * Converts a print record to the printer settings dialog's choices and back again. InitialChoice
 * or DefaultChoice fills the dialog, FormsFor supplies its form list, CheckChoice vets OK, and
 * StoreChoice writes the record and the settings-file scheme. Every printer lookup goes through
 * the process-wide ZqPrinter() instance, so names match without regard to case and come back in
 * the listed spelling. ProposeDefaults, SchemeSummary and WizardInitialPrinter use the same
 * lookups for the print window and the calibration wizard.
 */
#include "PrintSettings.h"

#include "ZqPrinters.h"
#include "store/Settings.h"

namespace zqp {

TZqPrtSetChoice DefaultChoice()
{
    TZqPrtSetChoice c;
    const QString system = ZqPrinter().GetDefaultPrinterName();
    // A default name that is not in the list, including an empty one, falls back to the PDF
    // target, so the default choice always names a listed printer.
    c.Printer = ZqPrinter().FindPrinter(system).value_or(QString::fromUtf16(kPdfTarget));
    // The codes follow TZqPrtSetChoice: paper 0 is automatic, orientation 1 is upright and feed 1
    // is centred.
    c.Paper = 0;
    c.Orientation = 1;
    c.Feed = 1;
    return c;
}

TZqPrtSetChoice InitialChoice(const TZqBPPrtPara& para)
{
    if (para.PrinterName.isEmpty())
        return DefaultChoice();
    TZqPrtSetChoice c;
    // A saved printer that is no longer listed becomes empty, which CheckChoice later reports as
    // no printer chosen.
    c.Printer = ZqPrinter().FindPrinter(para.PrinterName).value_or(QString());
    c.Paper = para.AutoPaper ? 0 : 1;
    // Form stays empty unless the saved paper name is exactly, case included, one of the printer's
    // form names.
    if (!para.AutoPaper && !c.Printer.isEmpty())
        for (const auto& f : FormsFor(c.Printer))
            if (f.first == para.PaperName)
                c.Form = f.first;
    // A saved value outside the valid codes, for example -1, shows as the default: orientation 1
    // and feed 1.
    c.Orientation = para.Orientation == 1 || para.Orientation == 2 ? para.Orientation : DefaultChoice().Orientation;
    c.Feed = para.FeedPosition == 0 || para.FeedPosition == 1 ? para.FeedPosition : DefaultChoice().Feed;
    return c;
}

QList<std::pair<QString, int>> FormsFor(const QString& printer)
{
    // An empty printer yields no forms without asking ZqPrinter.
    if (printer.isEmpty())
        return {};
    return ZqPrinter().GetFormNames(printer);
}

QString CheckChoice(const TZqPrtSetChoice& c)
{
    QStringList missing;
    // An unlisted name fails here just as an empty one does.
    if (c.Printer.isEmpty() || !ZqPrinter().FindPrinter(c.Printer))
        missing << QStringLiteral("请选择打印机！");
    if (c.Paper == 1) {
        bool found = false;
        if (!c.Form.isEmpty() && !c.Printer.isEmpty())
            for (const auto& f : FormsFor(c.Printer))
                found = found || f.first == c.Form;
        if (c.Form.isEmpty())
            missing << QStringLiteral("请选择自定义纸张！");
        else if (!found && missing.isEmpty())
            missing << QStringLiteral("所选打印机没有“%1”这种纸张，请重新选择自定义纸张！").arg(c.Form);
    }
    // Paper -1 (neither button checked) lands here.
    if (c.Paper != 0 && c.Paper != 1)
        missing << QStringLiteral("请选择打印范围！");
    if (c.Orientation != 1 && c.Orientation != 2)
        missing << QStringLiteral("请选择打印方向！");
    if (c.Feed != 0 && c.Feed != 1)
        missing << QStringLiteral("请选择进纸位置，票据打印机选择靠左、激光或喷墨打印机选择居中！");
    // Each failed check is one line; the result is empty when every check passed.
    return missing.join(u'\n');
}

void StoreChoice(const TZqPrtSetChoice& c, TZqBPPrtPara& para)
{
    // A listed printer is stored in the list's spelling; an unlisted name is kept as given.
    para.PrinterName = ZqPrinter().FindPrinter(c.Printer).value_or(c.Printer);
    para.AutoPaper = c.Paper == 0;
    // When no form matches, PaperCode and PaperName keep their previous values.
    if (c.Paper == 1) {
        for (const auto& f : FormsFor(c.Printer))
            if (f.first == c.Form) {
                para.PaperCode = f.second;
                para.PaperName = f.first;
            }
    }
    para.Orientation = c.Orientation == 1 ? 1 : 2;
    // Any feed other than 0 or 1 is stored as 2, which SchemeSummary shows as no feed chosen.
    para.FeedPosition = c.Feed == 0 ? 0 : c.Feed == 1 ? 1 : 2;
    zq::PrintScheme s;
    s.PrinterName = para.PrinterName;
    s.AutoPaper = para.AutoPaper;
    s.PaperCode = para.PaperCode;
    s.PaperName = para.PaperName;
    s.Orientation = para.Orientation;
    s.FeedPosition = para.FeedPosition;
    // The scheme repeats the record's fields just set; anything the settings write throws reaches
    // the caller with the record already changed.
    zq::Settings(para.IniFileName).setPrintScheme(s);
}

bool ProposeDefaults(TZqBPPrtPara& para)
{
    // Only a record without a printer name is touched, so a saved scheme is never overwritten.
    if (!para.PrinterName.isEmpty())
        return false;
    const TZqPrtSetChoice c = DefaultChoice();
    para.PrinterName = c.Printer;
    // True matches DefaultChoice's paper code 0.
    para.AutoPaper = true;
    para.Orientation = c.Orientation;
    para.FeedPosition = c.Feed;
    return true;
}

QString SchemeSummary(TZqPrintSession& session)
{
    const TZqBPPrtPara& p = session.Para();
    if (!ZqPrinter().FindPrinter(p.PrinterName))
        return QStringLiteral("未选择打印机");
    // An empty paper means the session found none that holds the bill.
    QString paper = session.ChosenPaper();
    if (paper.isEmpty())
        paper = QStringLiteral("（没有能放下票据的纸张）");
    else if (p.AutoPaper)
        paper = QStringLiteral("“%1”（自动选择）").arg(paper);
    else
        paper = QStringLiteral("“%1”").arg(paper);
    return QStringLiteral("打印机“%1”　纸张%2　%3　%4")
        .arg(p.PrinterName, paper,
             p.Orientation == 1   ? QStringLiteral("正向")
             : p.Orientation == 2 ? QStringLiteral("侧向")
                                  : QStringLiteral("未选方向"),
             p.FeedPosition == 0   ? QStringLiteral("靠左")
             : p.FeedPosition == 1 ? QStringLiteral("居中")
                                   : QStringLiteral("未选进纸位置"));
}

QString WizardInitialPrinter(const QString& given)
{
    // A blank or whitespace-only name counts as none; any other given name is used untrimmed.
    const QString name = given.trimmed().isEmpty() ? ZqPrinter().GetDefaultPrinterName() : given;
    if (name.isEmpty())
        return {};
    // A name that is not listed yields empty, as does the lack of a default.
    return ZqPrinter().FindPrinter(name).value_or(QString());
}

} // namespace zqp

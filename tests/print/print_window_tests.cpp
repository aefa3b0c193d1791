// The print settings dialog over a fake spooler: the form list follows the
// printer, OK refuses what cannot be printed and stores the scheme; the print
// window moves a selection by typed millimetres.
#include "model/ZqTemplate.h"
#include "print/PrintSettings.h"
#include "print/ZqPrinters.h"
#include "print/ui/PrintWindows.h"
#include "store/Settings.h"
#include "view/Messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zqp;

namespace {

// A fake spooler with two printers and no default. Laser offers only A4, while any other name,
// even one not listed, gets 241x280 and A4. Sizes are in thousandths of a millimetre, so A4 is
// 210000 x 297000. It reports no paper names or codes and an orientation angle of 90.
class Source : public TZqPrinterSource {
public:
    QStringList PrinterNames() override { return {QStringLiteral("Laser"), QStringLiteral("Dots")}; }
    // An empty default means nothing is preselected: the wizard starts at row -1, and the print
    // window proposes the PDF target.
    QString DefaultPrinterName() override { return {}; }
    QList<TZqForm> Forms(const QString& p) override
    {
        if (p == u"Laser")
            return {TZqForm{QStringLiteral("A4"), 210000, 297000, {}, {}, {}}};
        return {TZqForm{QStringLiteral("241x280"), 241000, 280000, {}, {}, {}},
                TZqForm{QStringLiteral("A4"), 210000, 297000, {}, {}, {}}};
    }
    QStringList PaperNames(const QString&) override { return {}; }
    QList<int> PaperCodes(const QString&) override { return {}; }
    int OrientationAngle(const QString&) override { return 90; }
    // Returned by CustomSizes; stays false unless a test sets it.
    bool custom = false;
    bool CustomSizes(const QString&) override { return custom; }
};

// Returns the first radio button anywhere under w whose label matches exactly, or nullptr when
// none does.
QRadioButton* radio(QWidget& w, const char16_t* text)
{
    for (QRadioButton* r : w.findChildren<QRadioButton*>())
        if (r->text() == QString::fromUtf16(text))
            return r;
    return nullptr;
}

} // namespace

TEST(PrintSettingsDialog, FormsFollowThePrinterAndOkStoresTheScheme)
{
    SetZqPrinterSource(std::make_unique<Source>());
    QStringList messages;
    // Collects message texts instead of showing boxes, so the tests can check which warning came
    // and in what order.
    zqv::SetMessageHook([&](zqv::TZqMsgKind, const QString& t) { messages.append(t); });
    QTemporaryDir dir;
    TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    {
        // First use: the defaults proposed, ready to confirm.
        TfrmZqBPPrtSet d(para);
        // Combo 0 is the printer list; with an empty ini the PDF target is proposed.
        EXPECT_EQ(d.findChildren<QComboBox*>()[0]->currentText(), QString::fromUtf16(kPdfTarget));
        EXPECT_TRUE(radio(d, u"自动选择")->isChecked());
        EXPECT_TRUE(radio(d, u"正向")->isChecked());
        EXPECT_TRUE(radio(d, u"居中")->isChecked());
    }
    // A saved printer that is not in the source's list must leave the printer combo unselected
    // rather than pick another.
    para.PrinterName = QStringLiteral("Unplugged"); // a saved printer that is gone
    para.Orientation = 1;
    para.FeedPosition = 1;
    {
        TfrmZqBPPrtSet d(para);
        const auto combos = d.findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 2);
        QComboBox *printer = combos[0], *forms = combos[1];
        EXPECT_EQ(printer->currentIndex(), -1);
        // The first button of the box is taken as OK.
        auto* ok = d.findChild<QDialogButtonBox*>()->buttons().first();
        ok->click();
        // With no printer chosen, OK warns and the dialog stays open, so the same dialog is reused
        // below.
        EXPECT_EQ(messages.value(0), QStringLiteral("请选择打印机！"));

        printer->setCurrentIndex(printer->findText(QStringLiteral("Dots")));
        // 自定义 turns off automatic paper, so the form combo decides the stored paper and AutoPaper
        // ends false.
        radio(d, u"自定义")->setChecked(true);
        EXPECT_EQ(forms->count(), 2);
        forms->setCurrentIndex(forms->findText(QStringLiteral("241x280")));
        // Another printer: its own forms, the old choice gone.
        printer->setCurrentIndex(printer->findText(QStringLiteral("Laser")));
        // Laser has only A4, so the 241x280 chosen on Dots must be gone.
        EXPECT_EQ(forms->count(), 1);
        EXPECT_EQ(forms->findText(QStringLiteral("241x280")), -1);
        forms->setCurrentIndex(0);
        radio(d, u"正向")->setChecked(true);
        radio(d, u"居中")->setChecked(true);
        ok->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Orientation and FeedPosition read back as 1 after 正向 and 居中 were checked. PaperCode reads 1
    // even though the fake source reports no codes.
    const zq::PrintScheme s = zq::Settings(para.IniFileName).printScheme();
    EXPECT_EQ(s.PrinterName, QStringLiteral("Laser"));
    EXPECT_FALSE(s.AutoPaper);
    EXPECT_EQ(s.PaperName, QStringLiteral("A4"));
    EXPECT_EQ(s.PaperCode, 1);
    EXPECT_EQ(s.Orientation, 1);
    EXPECT_EQ(s.FeedPosition, 1);
    // The hook and the printer source are process-wide, so each test resets them for the next one.
    zqv::SetMessageHook(nullptr);
    SetZqPrinterSource(nullptr);
}

TEST(CalibrationWizard, NoDefaultPrinterThenPagesThenSave)
{
    SetZqPrinterSource(std::make_unique<Source>());
    QStringList messages;
    zqv::SetMessageHook([&](zqv::TZqMsgKind, const QString& t) { messages.append(t); });
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    TfrmPrtAdjWizard w(ini, QString());
    EXPECT_EQ(w.PrinterList()->currentRow(), -1); // no default printer: nothing selected, no error
    w.Next();
    w.Next();
    w.Next();
    // Without a printer the wizard will not leave the printer page, so three presses end on page 2
    // with a single warning.
    EXPECT_EQ(w.PageIndex(), 2);
    EXPECT_EQ(messages.value(0), QStringLiteral("请选择打印机！"));
    // Row 1 is Dots, following the order of PrinterNames, which is why the calibration is read
    // back under that name.
    w.PrinterList()->setCurrentRow(1);
    w.Next();
    w.Next();
    EXPECT_EQ(w.PageIndex(), 4);
    // A comma decimal separator is refused; only "42.5" is accepted.
    w.Margin(0)->setText(QStringLiteral("42,5"));
    w.Margin(1)->setText(QStringLiteral("39"));
    w.Next();
    EXPECT_EQ(messages.value(1), QStringLiteral("正向校准左边距没有输入或输入错误！"));
    w.Margin(0)->setText(QStringLiteral("42.5"));
    w.Next();
    w.Margin(2)->setText(QStringLiteral("40"));
    // 1e999 overflows a double and is refused like unreadable text.
    w.Margin(3)->setText(QStringLiteral("1e999"));
    w.Next();
    EXPECT_EQ(messages.value(2), QStringLiteral("侧向校准上边距没有输入或输入错误！"));
    w.Margin(3)->setText(QStringLiteral("41"));
    w.Next();
    // Margins 0 and 1 are the portrait pair on page 4, and 2 and 3 the landscape pair on page 5;
    // page 6 is the save page.
    EXPECT_EQ(w.PageIndex(), 6);
    w.Save();
    EXPECT_EQ(messages.value(3), QStringLiteral("校准信息已保存！"));
    const zq::Calibration c = zq::Settings(ini).calibration(QStringLiteral("Dots"));
    EXPECT_EQ(c.PortraitLeftMargin, 42.5);
    EXPECT_EQ(c.PortraitTopMargin, 39);
    EXPECT_EQ(c.LandscapeTopMargin, 41);
    zqv::SetMessageHook(nullptr);
    SetZqPrinterSource(nullptr);
}

TEST(PrintWindow, RefusalIsShownBeforeAnyQuestionOrPage)
{
    SetZqPrinterSource(std::make_unique<Source>());
    QStringList messages;
    zqv::SetMessageHook([&](zqv::TZqMsgKind, const QString& t) { messages.append(t); });
    QTemporaryDir dir;
    TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("t.tpl"));
    para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
    zq::PrintScheme s;
    s.PrinterName = QString::fromUtf16(kPdfTarget);
    s.AutoPaper = false;
    s.PaperName = QStringLiteral("A4");
    s.Orientation = 1;
    s.FeedPosition = 0;
    zq::Settings(para.IniFileName).setPrintScheme(s);
    TZqTemplate t;
    t.TempHeight = 2000;
    auto e = CreateItem(itEdit, true);
    e->SetNameRaw(QStringLiteral("页脚"));
    e->XPos = 10;
    // Template units are 96 per inch, so A4's 297 mm is about 1122.5 and the footer at 1900 lies
    // off the page.
    e->YPos = 1900; // A4 ends at 1123
    e->Width = 100;
    e->Height = 20;
    t.AddItem(std::move(e));
    t.SaveToFile(para.TemplateFileName);
    para.Pages = {t.GetItemValues()};
    TfrmZqPrt w(para);
    // Preparing succeeds with an item off the page; the refusal comes only when printing is asked
    // for.
    ASSERT_TRUE(w.Prepare());
    QAction* print = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == u"打印票据")
            print = a;
    ASSERT_TRUE(print);
    // No file dialog opens: the refusal comes first.
    print->trigger();
    // Exactly one message, naming the item. No print is recorded and no file matching *.pdf*
    // exists, which also rules out a partly written file.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("页脚"))) << messages[0].toStdString();
    EXPECT_FALSE(w.Session().Printed());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}).isEmpty());
    zqv::SetMessageHook(nullptr);
    SetZqPrinterSource(nullptr);
}

TEST(PrintWindow, FirstUseShowsTheProposedDefaultsAndTheChosenPaper)
{
    SetZqPrinterSource(std::make_unique<Source>());
    QTemporaryDir dir;
    TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("t.tpl"));
    TZqTemplate t; // a cheque: 240 x 80 mm
    // 907 x 302 units at 96 per inch: 907 × 25.4 / 96 ≈ 240 mm and 302 × 25.4 / 96 ≈ 79.9 mm,
    // matching the size in the scheme text.
    t.TempWidth = 907;
    t.TempHeight = 302;
    t.SaveToFile(para.TemplateFileName);
    para.Pages = {t.GetItemValues()};
    TfrmZqPrt w(para);
    ASSERT_TRUE(w.Prepare());
    // No scheme saved: the PDF target (no default printer), the bill's own size, upright, centred.
    EXPECT_EQ(w.SchemeText(),
              QStringLiteral("将打印到：打印机“PDF文件”　纸张“自定义 240×79.9毫米”（自动选择）　正向　居中"
                             "　（首次打印的默认设置，点“打印票据”时请确认）"));
    // The proposed defaults are only shown; the ini stays empty until the user confirms.
    EXPECT_EQ(zq::Settings(para.IniFileName).printScheme().PrinterName, QString()); // nothing saved yet
    SetZqPrinterSource(nullptr);
}

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so widgets can be built without a display, unless the
    // environment already chooses one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

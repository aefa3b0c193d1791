// The batch-print wizard and the import window over scripted questions.
#include "../TestStore.h"
#include "base/AtomicFile.h"
#include "base/Gbk.h"
#include "batch/ui/BatchPrintWindow.h"
#include "batch/ui/ImportXlsWindow.h"
#include "batch/ui/SheetWidgets.h"
#include "library/ui/LibraryQuestions.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "print/ZqPrinters.h"
#include "print/ui/PrintWindows.h"
#include "store/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Plays the user for the windows: every message is kept in said, each file question answers file,
// yes/no is always yes, text input is always declined, and a dialog runs exec or is rejected when
// none is set.
class Script : public TLibraryQuestions {
public:
    QStringList said;
    QString file;
    std::function<int(QDialog&)> exec;
    void ShowInfo(const QString& text) override { said.append(text); }
    void ShowError(const QString& text) override { said.append(text); }
    bool AskYesNo(const QString&) override { return true; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&) override { return file; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    int Exec(QDialog& d) override { return exec ? exec(d) : QDialog::Rejected; }
};

class Wizard : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        TZqTemplate t;
        ASSERT_FALSE(TemplateFromJson(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json")), t));
        t.SaveToFile(dir.filePath(QStringLiteral("inv.tpl")));
        PrintScheme p;
        p.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
        p.Orientation = 1;
        p.FeedPosition = 0;
        Settings(dir.filePath(QStringLiteral("config.ini"))).setPrintScheme(p);
        // The sheet has two bills under the marker, and only the second has a 备注 value.
        writeFileAtomic(csv(), s("购货单位,合计,备注\n{BEGIN}\n甲公司,10,\n乙公司,20,加急\n").toUtf8());
    }
    QString csv() const { return dir.filePath(QStringLiteral("bills.csv")); }
    Script script;
};

} // namespace

TEST_F(Wizard, TheRuleTableListsTheItemsThatTakeValues)
{
    TfrmBathPrt w(dir.path(), s("销售发票"), QStringLiteral("inv"), s("系统管理员"), script);
    ASSERT_TRUE(w.LoadError().isEmpty());
    EXPECT_EQ(w.Tabs()->tabText(0), s("说明"));
    script.file = csv();
    // The file name comes from script.file, and a sheet that opens moves the window to tab 1.
    w.OpenDataClick();
    EXPECT_EQ(w.Tabs()->currentIndex(), 1);
    const QList<TRule> rules = w.RuleTable()->Rules();
    QStringList captions;
    for (const TRule& r : rules)
        captions.append(r.Caption);
    EXPECT_EQ(captions.first(), s("发票号码"));
    EXPECT_TRUE(captions.contains(s("已收款")));
    EXPECT_TRUE(captions.contains(s("邮编")));
    EXPECT_FALSE(captions.contains(QStringLiteral("Label1")));
    EXPECT_FALSE(captions.contains(QStringLiteral("Line2")));
    // The value cell of a rule is a combo box whose three items are the sheet's three columns as
    // "NN|heading", with none chosen at first.
    auto* box = qobject_cast<QComboBox*>(w.RuleTable()->Table()->cellWidget(0, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), s("01|购货单位"));
    EXPECT_TRUE(box->currentText().isEmpty());

    // Only rules whose caption equals a heading are filled, here 购货单位, 合计 and 备注, each as
    // "NN|caption", which is why every filled value ends with its caption.
    w.MatchHeadingsClick();
    int matched = 0;
    for (const TRule& r : w.RuleTable()->Rules())
        if (!r.Value.isEmpty()) {
            ++matched;
            EXPECT_TRUE(r.Value.endsWith(r.Caption)) << r.Value.toStdString();
        }
    EXPECT_EQ(matched, 3);

    // A file that is not a workbook is named; the sheet stays as it was.
    script.file = dir.filePath(QStringLiteral("page.xls"));
    // An HTML page under an .xls name is refused as a workbook.
    writeFileAtomic(script.file, "<html></html>");
    w.OpenDataClick();
    ASSERT_EQ(script.said.size(), 1);
    EXPECT_TRUE(script.said[0].contains(s("不是有效的 .xls 工作簿")));
    // Four used rows, the heading, the marker and two bills, show the CSV sheet is still the one
    // loaded.
    EXPECT_EQ(w.SheetView()->ActiveSheet().UsedRows(), 4);
}

// "开始批量打印" hands the pages to the print window; printing there records them.
TEST_F(Wizard, StartingPrintsThroughThePrintWindowAndRecords)
{
    ASSERT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toInt(), 0);
    TfrmBathPrt w(dir.path(), s("销售发票"), QStringLiteral("inv"), s("系统管理员"), script);
    // The window needs a database to record the finished pages into.
    w.Db = &*db;
    // With no sheet opened there are no rows, so the only message is the window's own.
    w.StartPrintClick(); // no workbook: no rows
    EXPECT_EQ(script.said, QStringList{s("未发现需要打印的数据！")});
    ASSERT_TRUE(w.OpenData(csv()));
    w.MatchHeadingsClick();
    int pages = -1;
    // Stands in for the user at the print window: it reads the page count, sends the output to a
    // PDF, wires the finish handler, prints and accepts.
    script.exec = [&](QDialog& d) {
        auto& print = static_cast<TfrmZqPrt&>(d);
        pages = print.Session().PageCount();
        print.Session().Para().OutputFile = dir.filePath(QStringLiteral("out.pdf"));
        print.Session().OnPrintFinish = print.OnPrintFinish; // what the window's print button does
        print.Session().Print();
        return QDialog::Accepted;
    };
    w.StartPrintClick();
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    // Two records, one for each bill.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toInt(), 2);
}

TEST_F(Wizard, ImportShowsTheRowThatStoppedIt)
{
    db->createTable(s("客户"), {{s("名称"), QStringLiteral("VARCHAR(20)"), QString()},
                                {s("数量"), QStringLiteral("INTEGER"), QString()}});
    db->exec(QStringLiteral("INSERT INTO CustomTbl (TblName) VALUES (?)"), {s("客户")});
    // 乙 sits on sheet row 4 after the heading, the marker and 甲, and its 两个 cannot go into the
    // INTEGER column.
    writeFileAtomic(csv(), s("名称,数量\n{BEGIN}\n甲,1\n乙,两个\n丙,3\n").toUtf8());
    int reloaded = 0;
    TfImportXls w(*db, s("客户"), script);
    // The reload runs once even though the import stopped, because 甲 was already written.
    w.OnImported = [&] { ++reloaded; };
    script.file = csv();
    w.OpenDataClick();
    // One rule row for each of the table's two columns.
    ASSERT_EQ(w.RuleTable()->Table()->rowCount(), 2);
    w.RuleTable()->SetValue(0, s("01|名称"));
    w.RuleTable()->SetValue(1, s("02|数量"));
    w.ImportClick();
    ASSERT_EQ(script.said.size(), 1);
    EXPECT_TRUE(script.said[0].startsWith(s("错误:\r\n第 4 行“数量”列的“两个”"))) << script.said[0].toStdString();
    // Only 甲 is stored, and 丙, after the bad row, is never written.
    EXPECT_EQ(db->scalar(s("SELECT count(*) FROM [客户]")).toInt(), 1);
    EXPECT_EQ(reloaded, 1);
}

TEST_F(Wizard, TheImportWindowTellsHowATextFileWasRead)
{
    db->createTable(s("客户"), {{s("名称"), QStringLiteral("VARCHAR(20)"), QString()}});
    db->exec(QStringLiteral("INSERT INTO CustomTbl (TblName) VALUES (?)"), {s("客户")});
    TfImportXls w(*db, s("客户"), script);
    // GBK bytes that are valid UTF-8 as well: read as GBK, and said so.
    writeFileAtomic(csv(), toGbk(s("名称\n谢伟\n")));
    script.file = csv();
    w.OpenDataClick();
    EXPECT_EQ(w.SheetView()->ActiveSheet().Cell(1, 0), s("谢伟"));
    EXPECT_FALSE(w.SheetView()->EncodingLabel()->isHidden());
    EXPECT_EQ(w.SheetView()->EncodingLabel()->text(), s("文本编码：GBK"));
    // The same text saved as UTF-8 and opened again changes the label.
    writeFileAtomic(csv(), s("名称\n谢伟\n").toUtf8());
    w.OpenDataClick();
    EXPECT_EQ(w.SheetView()->EncodingLabel()->text(), s("文本编码：UTF-8"));
}

int main(int argc, char** argv)
{
    // Runs offscreen unless a platform is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows are widgets, so this needs a QApplication.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

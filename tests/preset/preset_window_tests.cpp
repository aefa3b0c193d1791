// The preset-data window, the update question and the candidate-list dialog
// under scripted answers (offscreen).
#include "preset/ui/PresetWindows.h"

#include "base/Error.h"
#include "base/IniFile.h"
#include "store/Settings.h"
#include "tests/TestStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <deque>

using namespace zq;

namespace {

// Turns a UTF-8 literal into a QString; every table, column and record name in these tests is
// written this way so it matches what the store holds.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Typing text as an input method hands it over: one key event carrying it.
void typeText(QWidget* w, const QString& text)
{
    // Key code 0 with the text attached delivers the whole string in one KeyPress, where
    // QTest::keyClicks would send one event per character.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Scripted answers for the windows' questions: each message or prompt is appended to asked, so a
// test can check what was shown, and the replies come from yes, inputs and choice as set before
// the call.
class Answers : public TPresetQuestions {
public:
    void ShowInfo(const QString& text) override { asked.append(text); }
    bool AskYesNo(const QString& text) override
    {
        asked.append(text);
        return yes;
    }
    // Each call takes the next queued text in order; once the queue is empty, every call answers
    // nullopt.
    std::optional<QString> InputText(const QString&, const QString& prompt, const QString&) override
    {
        asked.append(prompt);
        if (inputs.empty())
            return std::nullopt;
        QString v = inputs.front();
        inputs.pop_front();
        return v;
    }
    // Gives the same preset index whatever list is offered, and nullopt until a test sets choice.
    std::optional<int> ChooseItem(const QString&, const QString& prompt, const QStringList&) override
    {
        asked.append(prompt);
        return choice;
    }
    std::optional<QString> PickPictureFile() override { return std::nullopt; }
    QStringList asked;
    bool yes = true;
    std::deque<QString> inputs;
    std::optional<int> choice;
};

class PresetWindowTest : public StoreTest {
protected:
    // The base SetUp must run first, because it provides db and dataFolder() used below.
    void SetUp() override
    {
        StoreTest::SetUp();
        CreatePresetTable(*db, s("客户"));
        AddPresetColumn(*db, s("客户"), s("名称"), TPresetColumnType::Text);
        AddPresetColumn(*db, s("客户"), s("信用额度"), TPresetColumnType::Number);
        AddPresetColumn(*db, s("客户"), s("签约"), TPresetColumnType::YesNo);
        // Only 名称 is filled, so 信用额度 and 签约 are left to whatever the store puts in unset columns.
        for (const char* name : {"中央电视台", "中国银行", "北京饭店"})
            db->insert(s("客户"), {{s("名称"), s(name)}});
        // A second table gives the window a second tab, which the tests use for tab locking and
        // per-tab layout.
        CreatePresetTable(*db, s("银行"));
        AddPresetColumn(*db, s("银行"), s("行名"), TPresetColumnType::Text);
    }
    // Reads column 0 of each row the filter currently lets through; the tests expect that column
    // to show 名称.
    QStringList shownNames(TfrmCustomData& w)
    {
        QStringList names;
        for (int r = 0; r < w.Filter().rowCount(); ++r)
            names.append(w.Filter().data(w.Filter().index(r, 0), Qt::DisplayRole).toString());
        return names;
    }
    // One instance serves every window a test makes, so asked keeps growing across the whole test.
    Answers ask;
};

TEST_F(PresetWindowTest, FindEditAndSaveThroughTheRecordEditor)
{
    // With false the select button stays hidden (compare the true passed below); both preset
    // tables get a tab, hence 2.
    TfrmCustomData w(nullptr, *db, dataFolder(), ask, false, s("客户"));
    EXPECT_EQ(w.tabTables->count(), 2);
    EXPECT_EQ(w.CurrentTableName(), s("客户"));
    EXPECT_FALSE(w.btnSelect->isVisibleTo(&w));
    EXPECT_FALSE(w.btnImport->isEnabled()); // no import connected

    // "DST" narrows the three customers to one row, and the editors then show that row.
    QTest::keyClicks(w.edtFind, QStringLiteral("DST"));
    EXPECT_EQ(shownNames(w), QStringList({s("中央电视台")}));
    // EditorOf takes the column in table order: 0 名称, 1 信用额度, 2 签约.
    auto* name = qobject_cast<QLineEdit*>(w.EditorOf(0));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), s("中央电视台"));
    EXPECT_NE(qobject_cast<QCheckBox*>(w.EditorOf(2)), nullptr); // a Yes/No column gets a check box

    // Typing into the editor starts the edit: the rest is locked until saved or cancelled.
    typeText(name, s("总台"));
    EXPECT_EQ(w.Table()->EditState(), TPresetTable::State::Edit);
    EXPECT_TRUE(w.btnSave->isEnabled());
    EXPECT_FALSE(w.btnAdd->isEnabled());
    EXPECT_FALSE(w.edtFind->isEnabled());
    EXPECT_FALSE(w.tabTables->isEnabled());
    // The tab bar is disabled during the edit, so this switch is refused and the current table
    // stays 客户.
    w.tabTables->setCurrentIndex(1);
    EXPECT_EQ(w.CurrentTableName(), s("客户"));
    // A figure the number column cannot take: the store's message, still editing.
    auto* credit = qobject_cast<QLineEdit*>(w.EditorOf(1));
    // "很多" is not a figure: the save fails, the store's error is shown with the 出错了: prefix, and
    // the row stays in Edit, so the typed name is kept.
    typeText(credit, s("很多"));
    w.btnSaveClick();
    ASSERT_EQ(ask.asked.size(), 1);
    EXPECT_TRUE(ask.asked[0].startsWith(s("出错了:"))) << ask.asked[0].toStdString();
    EXPECT_EQ(w.Table()->EditState(), TPresetTable::State::Edit);
    credit->clear();
    QTest::keyClicks(credit, QStringLiteral("500"));
    // With 500 the save goes through; the typed text was added after the old name, so the stored
    // name becomes 中央电视台总台.
    w.btnSaveClick();
    EXPECT_EQ(w.Table()->EditState(), TPresetTable::State::Browse);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                             .arg(Database::quoteName(s("客户")), Database::quoteName(s("名称"))),
                         {s("中央电视台总台")})
                  .toInt(),
              1);

    // "增加" then "取消" leaves nothing; "删除" asks first.
    w.btnAddClick();
    EXPECT_FALSE(w.btnDelete->isEnabled());
    w.btnCancelClick();
    // Clearing the search shows all rows again, and three means the cancelled add left nothing
    // behind.
    w.edtFind->clear();
    EXPECT_EQ(shownNames(w).size(), 3);
    // A no answer still shows the question but keeps all three rows; the yes that follows removes
    // one.
    ask.yes = false;
    w.btnDeleteClick();
    EXPECT_EQ(ask.asked.last(), s("确实删除当前记录？"));
    EXPECT_EQ(w.Table()->rowCount(), 3);
    ask.yes = true;
    w.btnDeleteClick();
    EXPECT_EQ(w.Table()->rowCount(), 2);
}

TEST_F(PresetWindowTest, SelectionModeHandsBackTheChosenRecord)
{
    // true puts the window in selection mode, which shows btnSelect.
    TfrmCustomData w(nullptr, *db, dataFolder(), ask, true, s("客户"));
    EXPECT_TRUE(w.btnSelect->isVisibleTo(&w));
    // A clerk without the right to edit still finds and chooses.
    w.SetCanEdit(false);
    EXPECT_FALSE(w.btnAdd->isEnabled());
    EXPECT_FALSE(w.btnDelete->isEnabled());
    EXPECT_FALSE(w.EditorOf(0)->isEnabled());
    QTest::keyClicks(w.edtFind, QStringLiteral("zg"));
    // Checked again after the search moves the current row, so the lock holds across navigation.
    EXPECT_FALSE(w.EditorOf(0)->isEnabled());
    w.btnSelectClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const TPresetRecord r = w.SelectedRecord();
    // Five fields: sys_id first, one more field, then the three preset columns in order, so 名称 is
    // at 2 and 签约 at 4; the unset check box reads "0".
    ASSERT_EQ(r.size(), 5);
    EXPECT_EQ(r[0].first, QStringLiteral("sys_id"));
    EXPECT_EQ(r[2], std::make_pair(s("名称"), s("中国银行")));
    EXPECT_EQ(r[4], std::make_pair(s("签约"), QStringLiteral("0")));
}

TEST_F(PresetWindowTest, LayoutIsKeptPerTable)
{
    {
        TfrmCustomData w(nullptr, *db, dataFolder(), ask, false, s("客户"));
        w.grdData->horizontalHeader()->resizeSection(0, 150);
        w.grdData->horizontalHeader()->moveSection(2, 0);
        w.tabTables->setCurrentIndex(1); // leaving the tab saves its layout
        EXPECT_EQ(w.CurrentTableName(), s("银行"));
        w.close();
    }
    // The keys follow 1-based visual order: after the move the order is 签约, 名称, 信用额度, so Col1 is
    // 签约 and 名称's 150 px lands in Width2.
    const IniDocument ini = IniDocument::load(QDir(dataFolder()).filePath(s("客户.ini")));
    EXPECT_EQ(ini.readString(s("客户"), u"Col1"), s("签约"));
    EXPECT_EQ(ini.readInt(s("客户"), u"Width2", 0), 150);
    TfrmCustomData again(nullptr, *db, dataFolder(), ask, false, s("客户"));
    // Reloading restores the order (logical 2 at visual 0) and the width of logical section 0.
    EXPECT_EQ(again.grdData->horizontalHeader()->logicalIndex(0), 2);
    EXPECT_EQ(again.grdData->horizontalHeader()->sectionSize(0), 150);
}

TEST_F(PresetWindowTest, TablesAndColumnsAreManagedFromTheWindow)
{
    TfrmCustomData w(nullptr, *db, dataFolder(), ask, false, s("客户"));
    // AddColumn asks for a name, then a type; choice 0 takes the first type offered.
    ask.inputs = {s("电话")};
    ask.choice = 0;
    w.AddColumn();
    EXPECT_EQ(w.Table()->columnCount(), 4);
    // A name that cannot be one is refused with the reason; nothing is made.
    ask.inputs = {s("x\"y")};
    w.NewTable();
    EXPECT_TRUE(ask.asked.last().contains(s("不能有字符"))) << ask.asked.last().toStdString();
    EXPECT_EQ(w.tabTables->count(), 2);
    ask.inputs = {s("供应商")};
    w.NewTable();
    EXPECT_EQ(w.tabTables->count(), 3);
    EXPECT_EQ(w.CurrentTableName(), s("供应商"));
    // A table without rows has no current column: the column is picked.
    ask.inputs = {s("名称")};
    ask.choice = 0;
    w.AddColumn();
    ask.inputs = {s("单位名称")};
    w.RenameColumn();
    EXPECT_EQ(w.Table()->Columns().value(0).name, s("单位名称"));
    w.DropColumn();
    EXPECT_EQ(w.Table()->columnCount(), 0);
    ask.inputs = {s("供货单位")};
    w.RenameTable();
    EXPECT_EQ(w.CurrentTableName(), s("供货单位"));
    // ask.yes is still true, so any confirmation here is answered yes.
    w.DropTable();
    EXPECT_EQ(w.tabTables->count(), 2);
    EXPECT_EQ(PresetTableNames(*db), QStringList({s("客户"), s("银行")}));
}

TEST_F(PresetWindowTest, UpdateQuestionWritesTheSettingAtOnce)
{
    Settings settings(QDir(dataFolder()).filePath(QStringLiteral("config.ini")));
    TfrmUpdateCustomData w(nullptr, s("在【客户】里增加以下内容:"), settings);
    EXPECT_EQ(w.windowTitle(), s("提示"));
    EXPECT_EQ(w.memMessage->toPlainText(), s("在【客户】里增加以下内容:"));
    // Each click writes AutoUpdCstmD straight into settings without any OK; two clicks turn it on,
    // then off.
    w.ckbAlways->click();
    EXPECT_TRUE(settings.get(settings::AutoUpdCstmD));
    w.ckbAlways->click();
    EXPECT_FALSE(settings.get(settings::AutoUpdCstmD));
}

TEST_F(PresetWindowTest, CandidateListDialog)
{
    {
        // The fresh data folder holds no list T1, so the dialog starts empty, and OK with nothing
        // selected only shows a message.
        TfrmSelItemFromList w(nullptr, dataFolder(), QStringLiteral("T1"), s("默认"), ask);
        EXPECT_EQ(w.lstItems->count(), 0);
        w.btnOkClick();
        EXPECT_EQ(ask.asked, QStringList({s("请选择一行数据！")}));
        w.btnEditClick();
        // The empty lines are dropped: four lines with one blank give three items.
        w.memLines->setPlainText(s("中央电视台\n中国银行\n北京\n\n"));
        w.btnSaveLinesClick();
        EXPECT_EQ(w.lstItems->count(), 3);
        // "zg" leaves one item and makes it current, so OK returns it.
        QTest::keyClicks(w.edtFilter, QStringLiteral("zg"));
        ASSERT_EQ(w.lstItems->count(), 1);
        EXPECT_EQ(w.lstItems->currentItem()->text(), s("中国银行"));
        w.btnOkClick();
        EXPECT_EQ(w.Selected(), s("中国银行"));
    }
    // Written when the dialog closed after the change.
    const QList<TDS> lists = ReadCandidateLists(CandidateListFile(dataFolder(), QStringLiteral("T1")));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].Lines.size(), 3);
}

} // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is built; a value already set by the
    // caller is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

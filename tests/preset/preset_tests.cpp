/*
 * Tests for the preset-data layer, covering several areas: creating, renaming and dropping preset
 * tables and columns under name checks; the TPresetTable model's edit states and quick find;
 * adding new bound values after a print; filling a template group from a chosen record; and the
 * window's action and column-layout helpers. PresetTest is instantiated through ZQ_BOTH_STORES,
 * and each case starts with a 客户 table of four typed columns. Answers stands in for the user by
 * recording each question's text and replaying queued yes/no answers and picture paths in order.
 * GroupFill builds its template and a fixed record in memory, so SelectFromPreset and
 * FillFromPreset run with no database.
 */
#include "preset/PresetData.h"
#include "preset/PresetUse.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"
#include "store/Settings.h"
#include "tests/TestStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <deque>

// Declared in Qt's namespace so gtest finds it by argument lookup and failures show QString text
// rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace zq {
// Shows a layout in failures as name:width.
inline void PrintTo(const TPresetColumnLayout& l, std::ostream* os) { *os << l.Name.toStdString() << ':' << l.Width; }
} // namespace zq

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Scripted answers; every question asked is kept.
class Answers : public TPresetQuestions {
public:
    void ShowInfo(const QString& text) override { asked.append(text); }
    // Each call takes the next queued answer; an empty queue answers no, so a case that queues
    // nothing sees every question declined.
    bool AskYesNo(const QString& text) override
    {
        asked.append(text);
        if (yes.empty())
            return false;
        const bool y = yes.front();
        yes.pop_front();
        return y;
    }
    // InputText and ChooseItem record only the prompt and always cancel.
    std::optional<QString> InputText(const QString&, const QString& prompt, const QString&) override
    {
        asked.append(prompt);
        return std::nullopt;
    }
    std::optional<int> ChooseItem(const QString&, const QString& prompt, const QStringList&) override
    {
        asked.append(prompt);
        return std::nullopt;
    }
    // Hands out queued paths in order and nothing once they run out. Picking a file is not
    // recorded in asked.
    std::optional<QString> PickPictureFile() override
    {
        if (pictures.empty())
            return std::nullopt;
        QString f = pictures.front();
        pictures.pop_front();
        return f;
    }
    void answerYes(bool v) { yes.push_back(v); }
    QStringList asked;
    std::deque<bool> yes;
    std::deque<QString> pictures;
};

class PresetTest : public StoreTest {
protected:
    // Each case starts with 客户 holding a Text, Text, Number and YesNo column, besides the hidden
    // sys_id and sys_category the model test counts.
    void SetUp() override
    {
        StoreTest::SetUp();
        // When the store is unavailable the case is skipped, and no table is made on a missing db.
        if (IsSkipped())
            return;
        CreatePresetTable(*db, s("客户"));
        AddPresetColumn(*db, s("客户"), s("名称"), TPresetColumnType::Text);
        AddPresetColumn(*db, s("客户"), s("地址"), TPresetColumnType::Text);
        AddPresetColumn(*db, s("客户"), s("信用额度"), TPresetColumnType::Number);
        AddPresetColumn(*db, s("客户"), s("签约"), TPresetColumnType::YesNo);
    }
    // Fills only name and address; 信用额度 and 签约 are left unset.
    void addCustomer(const char* name, const char* address)
    {
        db->insert(s("客户"), {{s("名称"), s(name)}, {s("地址"), s(address)}});
    }
    qint64 count(const QString& table)
    {
        // quoteName is needed because the table names are Chinese text.
        return db->scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteName(table)).toLongLong();
    }
};

TEST_P(PresetTest, TablesAreListedOnceInIdOrder)
{
    // 客户 was listed by SetUp before 银行, which fixes the expected id order.
    CreatePresetTable(*db, s("银行"));
    // Hand-made entries: blanks around a name, a name listed twice.
    db->insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), s(" 客户 ")}});
    EXPECT_EQ(PresetTableNames(*db), QStringList({s("客户"), s("银行")}));
    // The name being looked up is trimmed as well.
    EXPECT_TRUE(IsPresetTable(*db, s(" 银行")));
    EXPECT_FALSE(IsPresetTable(*db, QStringLiteral("PrtInfo")));
}

TEST_P(PresetTest, UnsafeOrTakenNamesAreRefusedAndNothingChanges)
{
    // column picks AddPresetColumn on 客户 instead of CreatePresetTable. message is a piece the
    // error text must contain.
    struct Case {
        QString name;
        bool column;
        const char* message;
    } cases[] = {
        {QString(), false, "不能为空"},
        {s(" 客户"), false, "前后不能有空格"},
        {s("a\"; DROP TABLE PrtInfo; --"), false, "不能有字符"},
        {s("x]y"), false, "不能有字符"},
        {s("a'b"), true, "不能有字符"},
        {s("a.b"), true, "不能有字符"},
        {s("新\n表"), false, "不能有字符"},
        {QString(51, u'表'), false, "太长"},
        {QStringLiteral("customtbl"), false, "系统表"},
        {QStringLiteral("User"), false, "系统表"},
        {QStringLiteral("sys_extra"), true, "系统保留"},
    };
    // Every case must throw; reaching ADD_FAILURE means the name was accepted.
    for (const Case& c : cases) {
        try {
            if (c.column)
                AddPresetColumn(*db, s("客户"), c.name, TPresetColumnType::Text);
            else
                CreatePresetTable(*db, c.name);
            ADD_FAILURE() << c.name.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s(c.message))) << e.message().toStdString();
        }
    }
    // After all refusals, only 客户 is listed and PrtInfo still exists.
    EXPECT_EQ(PresetTableNames(*db), QStringList({s("客户")}));
    EXPECT_TRUE(db->tableExists(QStringLiteral("PrtInfo")));
    // Names in use, in any letter case, and tables that are not preset data.
    EXPECT_THROW(CreatePresetTable(*db, s("客户")), Error);
    EXPECT_THROW(AddPresetColumn(*db, s("客户"), s("名称"), TPresetColumnType::Text), Error);
    CreatePresetTable(*db, QStringLiteral("Bank"));
    // Bank exists, so BANK is refused: names are compared without ASCII case.
    EXPECT_THROW(CreatePresetTable(*db, QStringLiteral("BANK")), Error);
    EXPECT_THROW(DropPresetTable(*db, QStringLiteral("PrtInfo")), Error);
    EXPECT_THROW(RenamePresetTable(*db, QStringLiteral("User"), QStringLiteral("Users2")), Error);
    EXPECT_THROW(AddPresetColumn(*db, QStringLiteral("Account"), s("新列"), TPresetColumnType::Text), Error);
    EXPECT_THROW(DropPresetColumn(*db, s("客户"), QStringLiteral("sys_id")), Error);
    EXPECT_THROW(RenamePresetColumn(*db, s("客户"), s("名称"), s("地址")), Error);
    // Account keeps its six columns, because the add at 363 was refused.
    EXPECT_EQ(db->columns(QStringLiteral("Account")).size(), 6);
}

TEST_P(PresetTest, HandMadeListEntriesAreReadSafelyOrRefused)
{
    // A table made outside the program under a name with quotes and brackets
    // is read through the quoting, never as SQL text.
    const QString odd = s("odd\"] name'");
    // A table made directly, with a name containing quotes and brackets, and registered in
    // CustomTbl by hand.
    db->createTable(odd,
                    {{QStringLiteral("sys_id"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT")},
                     {s("名称"), QStringLiteral("TEXT"), {}}});
    db->insert(odd, {{s("名称"), s("中央电视台")}});
    db->insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), odd}});
    TPresetTable t(*db, odd);
    ASSERT_EQ(t.rowCount(), 1);
    // The row is found by the initials "zy" of 中央电视台.
    EXPECT_TRUE(t.RowMatches(0, QStringLiteral("zy")));
    // Listed but missing, or without the sys_id the rows are kept apart by: a clear error.
    db->insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), s("已删除")}});
    db->createTable(s("无编号"), {{s("名称"), QStringLiteral("TEXT"), {}}});
    db->insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), s("无编号")}});
    // A name listed in CustomTbl with no table behind it throws when the model is built.
    EXPECT_THROW(TPresetTable(*db, s("已删除")), Error);
    try {
        // A table without sys_id throws, and the message names sys_id.
        TPresetTable bad(*db, s("无编号"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("sys_id"))) << e.message().toStdString();
    }
    // The odd name is dropped as it is named, and only it.
    DropPresetTable(*db, odd);
    EXPECT_FALSE(db->tableExists(odd));
    EXPECT_TRUE(db->tableExists(s("客户")));
}

TEST_P(PresetTest, TablesAndColumnsAreRenamedAndDroppedWithTheirRows)
{
    addCustomer("中央电视台", "复兴路11号");
    RenamePresetColumn(*db, s("客户"), s("地址"), s("通讯地址"));
    RenamePresetTable(*db, s("客户"), s("往来单位"));
    EXPECT_EQ(PresetTableNames(*db), QStringList({s("往来单位")}));
    EXPECT_FALSE(db->tableExists(s("客户")));
    TPresetTable t(*db, s("往来单位"));
    ASSERT_EQ(t.rowCount(), 1);
    // The fourth entry of the record texts carries the new column name and the value stored before
    // the rename.
    EXPECT_EQ(t.RecordTexts(0).value(3), std::make_pair(s("通讯地址"), s("复兴路11号")));
    DropPresetColumn(*db, s("往来单位"), s("信用额度"));
    // The four visible columns less 信用额度 leaves three.
    EXPECT_EQ(TPresetTable(*db, s("往来单位")).columnCount(), 3);
    DropPresetTable(*db, s("往来单位"));
    EXPECT_TRUE(PresetTableNames(*db).isEmpty());
    EXPECT_FALSE(db->tableExists(s("往来单位")));
}

TEST_P(PresetTest, RowsAreAddedEditedAndDeleted)
{
    TPresetTable t(*db, s("客户"));
    ASSERT_EQ(t.columnCount(), 4); // sys_id and sys_category hidden
    EXPECT_EQ(t.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), s("名称"));
    // BeginInsert returns the new row's index, and Post returns that same row.
    const int row = t.BeginInsert();
    EXPECT_EQ(t.EditState(), TPresetTable::State::Insert);
    t.SetField(0, s("O'Brien 公司")); // a quote is data, not SQL
    // A number given as text is stored as a number and read back as 1200.5 under EditRole.
    t.SetField(2, QStringLiteral("1200.5"));
    // A YesNo value of true shows as Qt::Checked.
    t.SetField(3, true);
    EXPECT_EQ(t.Post(), row);
    EXPECT_EQ(t.EditState(), TPresetTable::State::Browse);
    EXPECT_EQ(t.data(t.index(0, 0), Qt::DisplayRole).toString(), s("O'Brien 公司"));
    EXPECT_EQ(t.data(t.index(0, 2), Qt::EditRole).toDouble(), 1200.5);
    EXPECT_EQ(t.data(t.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Checked);

    // A value the column cannot take: the message, the record still being edited.
    t.BeginEdit(0);
    // 很多 is not a number, so Post throws a message starting 出错了: and the record stays in Edit,
    // where it can be corrected or cancelled.
    t.SetField(2, s("很多"));
    try {
        t.Post();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(s("出错了:"))) << e.message().toStdString();
    }
    EXPECT_EQ(t.EditState(), TPresetTable::State::Edit);
    // Cancel brings back the stored 1200.5.
    t.Cancel();
    EXPECT_EQ(t.data(t.index(0, 2), Qt::EditRole).toDouble(), 1200.5);
    t.BeginEdit(0);
    t.SetField(1, s("复兴路11号"));
    t.Post();
    // A posted edit is written to the table itself, read here with plain SQL.
    EXPECT_EQ(
        db->scalar(
              QStringLiteral("SELECT %1 FROM %2").arg(Database::quoteName(s("地址")), Database::quoteName(s("客户"))))
            .toString(),
        s("复兴路11号"));

    // An insert cancelled leaves nothing behind.
    t.BeginInsert();
    EXPECT_EQ(t.rowCount(), 2);
    t.Cancel();
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(count(s("客户")), 1);

    // Deleting removes the row from the model and from the table.
    t.DeleteRow(0);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(count(s("客户")), 0);
}

TEST_P(PresetTest, QuickFindByTextOrPinyinInitials)
{
    addCustomer("中央电视台", "复兴路11号");
    addCustomer("中国银行", "复兴门内大街1号");
    addCustomer("Acme Ltd", "上海");
    TPresetTable t(*db, s("客户"));
    // The filter is a proxy over the model; its rows are the matches.
    TPresetFilter f;
    f.setSourceModel(&t);
    struct Case {
        const char* find;
        QStringList names;
    } cases[] = {
        {"dst", {s("中央电视台")}},
        {"DST", {s("中央电视台")}},
        {"中央", {s("中央电视台")}},
        {"  z ", {s("中央电视台"), s("中国银行")}},
        {"fxl", {s("中央电视台")}}, // another text column
        {"acme", {s("Acme Ltd")}},  // ASCII case ignored
        {"11", {s("中央电视台")}},
        {"", {s("中央电视台"), s("中国银行"), s("Acme Ltd")}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        f.SetFindText(s(c.find));
        QStringList names;
        for (int r = 0; r < f.rowCount(); ++r)
            names.append(f.data(f.index(r, 0), Qt::DisplayRole).toString());
        EXPECT_EQ(names, c.names) << c.find;
    }
    // A changed record is found by its new text once posted, by its old one after a cancel.
    auto found = [&](const char* find) {
        f.SetFindText(s(find));
        return f.rowCount();
    };
    ASSERT_EQ(found("dst"), 1);
    t.BeginEdit(0);
    t.SetField(0, s("北京饭店"));
    // After Cancel the row is still found by its old initials and not by those of 北京饭店.
    t.Cancel();
    EXPECT_EQ(found("dst"), 1);
    EXPECT_EQ(found("bjfd"), 0);
    t.BeginEdit(0);
    t.SetField(0, s("北京饭店"));
    // Once posted, only the new text finds the row.
    t.Post();
    EXPECT_EQ(found("dst"), 0);
    EXPECT_EQ(found("bjfd"), 1);
    // A record being inserted stays in sight under a find it does not match.
    f.SetFindText(QStringLiteral("bjfd"));
    // The row being inserted stays visible beside the one "bjfd" match, so two rows show.
    t.BeginInsert();
    EXPECT_EQ(f.rowCount(), 2);
}

TEST_P(PresetTest, AutoUpdateAsksOnlyForNewValues)
{
    addCustomer("中央电视台", "复兴路11号");
    TZqTemplate t;
    // Adds an item bound to a table, field and group; the callers below build two groups on 客户.
    auto bound = [&](int kind, const char* name, const char* table, const char* field, const char* group) {
        TZqItem* item = t.AddItem(CreateItem(kind, true));
        item->SetNameRaw(s(name));
        item->DataSourceTable = s(table);
        item->DataSourceField = s(field);
        item->Group = s(group);
        return item;
    };
    TZqItem* name = bound(itEdit, "收款人", "客户", "名称", "1");
    TZqItem* address = bound(itEdit, "地址", "客户", "地址", "1");
    TZqItem* name2 = bound(itEdit, "付款人", "客户", "名称", "2");
    auto* signedOn = static_cast<TZqCheck*>(bound(itCheck, "签约", "客户", "签约", "2"));
    // Unchecked matches the stored row, where 签约 was never set.
    signedOn->SetChecked(false); // as the stored record has it
    // An item with no field and one bound to a missing table carry values, yet never appear in any
    // question.
    bound(itEdit, "未绑定", "客户", "", "1")->SetValueText(s("x"));
    bound(itEdit, "无表", "没有这个表", "名称", "1")->SetValueText(s("x"));

    Settings settings(dir.filePath(QStringLiteral("config.ini")));
    int asked = 0;
    QString message;
    // Builds a confirm callback that counts questions, keeps the last message and returns the
    // given answer.
    auto confirm = [&](bool answer) {
        return [&, answer](const QString& m) {
            ++asked;
            message = m;
            return answer;
        };
    };
    // All values present: nothing asked, nothing added.
    name->SetValueText(s("中央电视台"));
    // Blanks round the address still match the stored value, so group 1 counts as present.
    address->SetValueText(s(" 复兴路11号 "));
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, confirm(true)), 0);
    EXPECT_EQ(asked, 0);

    // Group 2 is new (a quote in it), group 1 present: one block, "否" adds nothing.
    name2->SetValueText(s("O'Neil"));
    signedOn->SetChecked(true);
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, confirm(false)), 0);
    EXPECT_EQ(asked, 1);
    const QString rule(36, u'-');
    // Layout: a newline, the table heading, a 36-dash rule, one field=value line per bound field
    // (the check as -1), the rule again, then a blank line.
    EXPECT_EQ(message,
              u'\n' + s("在【客户】里增加以下内容:\n") + rule + s("\n名称=O'Neil\n签约=-1\n") + rule + s("\n\n"));
    EXPECT_EQ(count(s("客户")), 1);

    // "是" adds it; the next print finds it and asks nothing.
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, confirm(true)), 1);
    EXPECT_EQ(count(s("客户")), 2);
    // The stored row holds O'Neil with 签约 true, read back through bound parameters.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                             .arg(Database::quoteName(s("客户")), Database::quoteName(s("名称")),
                                  Database::quoteName(s("签约"))),
                         {s("O'Neil"), true})
                  .toInt(),
              1);
    // The row is now present, so nothing is asked and asked stays at 2.
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, confirm(true)), 0);
    EXPECT_EQ(asked, 2);

    // With the setting on, a new value goes in without a question; without
    // the window (headless) only the setting decides.
    name2->SetValueText(s("北京分公司"));
    // With no confirm callback and the setting off, the new value is not added.
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, nullptr), 0);
    settings.set(settings::AutoUpdCstmD, true);
    // With the setting on, the value is added without calling anything, so asked is still 2.
    EXPECT_EQ(AutoUpdatePreset(*db, t, settings, nullptr), 1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(count(s("客户")), 3);
}

TEST_P(PresetTest, AutoUpdateLeavesOutWhatTheTableCannotTake)
{
    // Each entry holds table, group and field=value lines. bad has a non-number for 信用额度, unknown
    // names a missing column, and twice repeats one pair.
    TCustomData bad{s("客户"), s("1"), {s("名称=甲"), s("信用额度=很多")}};
    TCustomData unknown{s("客户"), s("1"), {s("没有的列=乙")}};
    TCustomData twice{s("客户"), s("1"), {s("名称=丙"), s("名称=丙")}};
    // Only twice is left, so it counts as one missing record and one insert.
    EXPECT_EQ(MissingCustomData(*db, {bad, unknown, twice}).size(), 1);
    EXPECT_EQ(InsertCustomData(*db, {bad, unknown, twice}), 1);
    EXPECT_EQ(count(s("客户")), 1);
}

ZQ_BOTH_STORES(PresetTest);

// ---------------------------------------------------------------- selection and group fill

class GroupFill : public ::testing::Test {
protected:
    // Same helper as in PresetTest, here on the fixture's in-memory template.
    TZqItem* bound(int kind, const char* name, const char* table, const char* field, const char* group)
    {
        TZqItem* item = t.AddItem(CreateItem(kind, true));
        item->SetNameRaw(s(name));
        item->DataSourceTable = s(table);
        item->DataSourceField = s(field);
        item->Group = s(group);
        return item;
    }
    TZqTemplate t;
    Answers answers;
    QTemporaryDir dir;
    // A chosen record as field/text pairs. 标志 at index 4 is replaced in the picture cases, and Tel
    // differs in case from the TEL binding at 626.
    const TPresetRecord record{{QStringLiteral("sys_id"), QStringLiteral("7")},
                               {s("名称"), s("中央电视台")},
                               {s("地址"), s("复兴路11号")},
                               {s("邮编"), QStringLiteral("100859")},
                               {s("标志"), QString()},
                               {QStringLiteral("Tel"), QStringLiteral("010-1")}};
};

TEST_F(GroupFill, PickingARecordFillsTheSameTableAndGroup)
{
    // The requester: a combobox on 客户.名称 in group 1.
    TZqItem* combo = bound(itCombobox, "单位", "客户", "名称", "1");
    TZqItem* address = bound(itEdit, "地址1", "客户", "地址", "1");
    TZqItem* other = bound(itEdit, "地址2", "客户", "地址", "2");
    TZqItem* postal = bound(itPostalCode, "邮编", "客户", "邮编", "1");
    TZqItem* casing = bound(itEdit, "电话", "客户", "TEL", "1"); // field names without ASCII case
    // 备注 is absent from the record; an item bound to it keeps 保留.
    TZqItem* absent = bound(itEdit, "备注", "客户", "备注", "1");
    absent->SetValueText(s("保留"));
    auto* grid = static_cast<TZQGridEx*>(t.AddItem(CreateItem(itGrid, true)));
    grid->SetNameRaw(QStringLiteral("明细"));
    grid->InitGrid(3, 3);
    auto bindCell = [&](int c, int r, const char* field, const char* group) {
        TZqGridCell* cell = grid->Cell(c, r);
        cell->DataSourceTable = s("客户");
        cell->DataSourceField = s(field);
        cell->Group = s(group);
        return cell;
    };
    TZqGridCell* cellName = bindCell(0, 1, "名称", "1");
    // A grid cell bound to a field the record lacks is emptied, unlike the item at 627.
    TZqGridCell* cellMissing = bindCell(1, 1, "备注", "1");
    grid->SetCellText(cellMissing, s("旧"));
    TZqGridCell* cellOther = bindCell(2, 1, "名称", "2");

    QString value = s("旧值");
    const TPresetRequester who{combo};
    // Takes the preset tables, the template, the requester, its binding, the value to set, a
    // chooser returning the picked record, the data folder and the question object.
    const bool changed = SelectFromPreset(
        {s("客户")}, t, who, s("客户"), s("名称"), s("1"), value,
        [&](const QString& table) {
            EXPECT_EQ(table, s("客户"));
            return std::optional(record);
        },
        dir.path(), answers);
    // Returns true and puts the picked 名称 into value. Group 2 entries and the requester itself
    // stay untouched.
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, s("中央电视台"));
    EXPECT_EQ(combo->GetValueText(), QString()); // the caller sets the requester
    EXPECT_EQ(address->GetValueText(), s("复兴路11号"));
    EXPECT_EQ(other->GetValueText(), QString());
    EXPECT_EQ(postal->GetValueText(), QStringLiteral("100859"));
    EXPECT_EQ(absent->GetValueText(), s("保留"));
    EXPECT_EQ(casing->GetValueText(), QStringLiteral("010-1"));
    EXPECT_EQ(grid->CellText(cellName), s("中央电视台"));
    EXPECT_EQ(grid->CellText(cellMissing), QString()); // a field the record lacks empties the cell
    EXPECT_EQ(grid->CellText(cellOther), QString());
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(GroupFill, NothingHappensForAnotherTableOrACancel)
{
    TZqItem* address = bound(itEdit, "地址", "客户", "地址", "1");
    QString value = s("旧值");
    int opened = 0;
    auto choose = [&](const QString&) -> std::optional<TPresetRecord> {
        ++opened;
        return std::nullopt;
    };
    // 供应商 is not among the preset tables, so the call returns false without opening the chooser.
    EXPECT_FALSE(
        SelectFromPreset({s("客户")}, t, {}, s("供应商"), s("名称"), s("1"), value, choose, dir.path(), answers));
    EXPECT_EQ(opened, 0);
    // A chooser returning nothing acts as a cancel: value and the bound address keep their old
    // state.
    EXPECT_FALSE(
        SelectFromPreset({s("客户")}, t, {}, s("客户"), s("名称"), s("1"), value, choose, dir.path(), answers));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(value, s("旧值"));
    EXPECT_EQ(address->GetValueText(), QString());
    // A failing window is reported, not thrown through the event loop.
    EXPECT_FALSE(SelectFromPreset(
        {s("客户")}, t, {}, s("客户"), s("名称"), s("1"), value,
        [](const QString&) -> std::optional<TPresetRecord> { throw Error(s("库坏了")); }, dir.path(), answers));
    EXPECT_EQ(answers.asked, QStringList({s("出现错误：\n库坏了")}));
}

TEST_F(GroupFill, PicturesComeFromTheirFilesOrAreLeftEmpty)
{
    auto* picture = static_cast<TZqPicture*>(bound(itPicture, "标志", "客户", "标志", "1"));
    // A real 4×4 JPEG, and note.jpg, which has the extension but holds HTML.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("logo.jpg")), "JPG"));
    QFile notJpeg(dir.filePath(QStringLiteral("note.jpg")));
    ASSERT_TRUE(notJpeg.open(QIODevice::WriteOnly));
    notJpeg.write("<html>not a picture</html>");
    notJpeg.close();

    // Each case gives the 标志 file name, queued yes answers, queued picked files, whether a picture
    // must be loaded, and the questions expected.
    struct Case {
        const char* file;
        std::vector<bool> yes;
        std::vector<QString> picked;
        bool loaded;
        QStringList asked;
    } cases[] = {
        {"logo.jpg", {}, {}, true, {}},
        {"", {}, {}, false, {}},
        {"gone.jpg", {false}, {}, false, {s("图片文件[gone.jpg]不存在，查找吗？")}},
        {"gone.jpg",
         {true},
         {dir.filePath(QStringLiteral("logo.jpg"))},
         true,
         {s("图片文件[gone.jpg]不存在，查找吗？")}},
        {"gone.jpg", {true}, {}, false, {s("图片文件[gone.jpg]不存在，查找吗？")}},
        {"note.jpg", {}, {}, false, {s("打开图片文件[note.jpg]失败!")}},
    };
    for (const Case& c : cases) {
        // A fresh Answers for each case, so queues and recorded questions do not carry over.
        answers = Answers();
        for (bool y : c.yes)
            answers.answerYes(y);
        for (const QString& p : c.picked)
            answers.pictures.push_back(p);
        // Starts each case from stale data; every case that loads nothing must leave PicData
        // empty.
        picture->SetPicture(false, QByteArray("old"));
        TPresetRecord r = record;
        r[4].second = s(c.file);
        // Relative picture names are looked up in the data folder given here.
        FillFromPreset(t, {}, s("客户"), s("名称"), s("1"), r, dir.path(), answers);
        EXPECT_EQ(!picture->Picture().isNull(), c.loaded) << c.file;
        if (!c.loaded)
            EXPECT_TRUE(picture->PicData.isEmpty()) << c.file;
        EXPECT_EQ(answers.asked, c.asked) << c.file;
    }
}

// ---------------------------------------------------------------- window state and layouts

TEST(PresetWindow, ActionsFollowTheEditState)
{
    using S = TPresetTable::State;
    // Browse-state actions: Delete needs rows, and Select needs rows and a selection.
    auto browse = [](bool del, bool select) {
        TPresetActions a;
        a.Add = a.Find = a.Navigate = a.Import = a.Export = a.Grid = a.Tabs = a.Manage = true;
        a.Delete = del;
        a.Select = select;
        return a;
    };
    // While editing or inserting, only Save and Cancel are on.
    TPresetActions editing;
    editing.Save = editing.Cancel = true;
    // Without the right to edit, Add, Import, Manage and Delete are off; Find, Select, Export and
    // the others stay on.
    TPresetActions lookOnly = browse(false, true);
    lookOnly.Add = lookOnly.Import = lookOnly.Manage = false;
    struct Case {
        S state;
        int rows;
        bool selection, canEdit;
        TPresetActions expected;
    } cases[] = {
        {S::Browse, 0, false, true, browse(false, false)},
        {S::Browse, 3, false, true, browse(true, false)},
        {S::Browse, 0, true, true, browse(false, false)},
        {S::Browse, 3, true, true, browse(true, true)},
        {S::Edit, 3, true, true, editing},
        {S::Insert, 1, false, true, editing},
        {S::Browse, 3, true, false, lookOnly}, // no right to edit: find, choose, export
    };
    for (const Case& c : cases)
        EXPECT_EQ(PresetActions(c.state, c.rows, c.selection, c.canEdit), c.expected)
            << int(c.state) << c.rows << c.selection << c.canEdit;
}

TEST(PresetWindow, ColumnLayoutRoundTripAndHostileFiles)
{
    QTemporaryDir dir;
    const QStringList cols = {s("名称"), s("地址"), s("电话")};
    // With no saved file, each column comes back at width 80 in the order given.
    EXPECT_EQ(LoadPresetLayout(dir.path(), s("客户"), cols),
              (QList<TPresetColumnLayout>{{s("名称"), 80}, {s("地址"), 80}, {s("电话"), 80}}));
    SavePresetLayout(dir.path(), s("客户"), {{s("地址"), 150}, {s("名称"), 500}});
    // Saved order first, a column saved too wide capped, an unsaved one after.
    EXPECT_EQ(LoadPresetLayout(dir.path(), s("客户"), cols),
              (QList<TPresetColumnLayout>{{s("地址"), 150}, {s("名称"), 200}, {s("电话"), 80}}));
    // A dropped column is forgotten.
    EXPECT_EQ(LoadPresetLayout(dir.path(), s("客户"), {s("名称")}), (QList<TPresetColumnLayout>{{s("名称"), 200}}));

    // Damage: a huge count, names twice, widths that are not numbers.
    QFile f(dir.filePath(s("客户.ini")));
    // The layout file is named after the table, GBK-encoded, with a section of the same name.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(toGbk(s("[客户]\nCount=99999999\nCol1=电话\nWidth1=abc\nCol2=电话\nWidth2=-40\n")));
    f.close();
    // The huge Count does no harm; 电话 listed twice is taken once; widths abc and -40 fall back to
    // 80; the rest follow in the given order.
    EXPECT_EQ(LoadPresetLayout(dir.path(), s("客户"), cols),
              (QList<TPresetColumnLayout>{{s("电话"), 80}, {s("名称"), 80}, {s("地址"), 80}}));

    // A table name that would leave the data folder is no file name.
    for (const char* name : {"../outside", "a/b", "..", "c\\d"}) {
        // Each of these names gets no layout file name, and saving under it writes nothing; 798
        // checks that nothing appeared above the folder.
        EXPECT_FALSE(PresetLayoutFile(dir.path(), s(name))) << name;
        SavePresetLayout(dir.path(), s(name), {{s("名称"), 90}});
    }
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../outside.ini"))));
}

} // namespace

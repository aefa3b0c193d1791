// Saved bills (.sth), related bills (.rlt) and the sub-table options, without windows.
#include "base/AtomicFile.h"
#include "base/Base64.h"
#include "base/ByteStream.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "bills/RelatedBills.h"
#include "bills/SavedBills.h"
#include "bills/SubTableOptions.h"
#include "library/TemplateLibrary.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <limits>

using namespace zq;

namespace {

// Converts the UTF-8 literals of names and expected texts into QString.
QString u8(const char* s) { return QString::fromUtf8(s); }

// AddItem takes ownership and returns the stored item, so the pointer stays usable for as long as
// the template lives.
TZqItem* add(TZqTemplate& t, int kind, const char* name)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    return t.AddItem(std::move(item));
}

TZQGridEx* addGrid(TZqTemplate& t, const char* name, int cols, int rows)
{
    // The cast holds only if an itGrid item is a TZQGridEx. InitGrid(cols, rows) then names the
    // cells grid_column_row, such as 清单_2_3 for column 2, row 3 of the 3 by 4 list.
    auto* g = static_cast<TZQGridEx*>(add(t, itGrid, name));
    g->InitGrid(cols, rows);
    return g;
}

// A bill of a payer, a payee, an amount, two grouped checks and a list.
void buildBill(TZqTemplate& t)
{
    add(t, itEdit, "付款人");
    add(t, itEdit, "收款人");
    add(t, itCurrency, "金额");
    static_cast<TZqCheck*>(add(t, itCheck, "现金"))->CheckGroup = u8("方式");
    static_cast<TZqCheck*>(add(t, itCheck, "转账"))->CheckGroup = u8("方式");
    add(t, itLabel, "标题");
    addGrid(t, "清单", 3, 4);
}

QByteArray fileBytes(const QString& path)
{
    // A missing file reads as empty bytes rather than failing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    // Truncate lets shorter contents replace a longer file. The ASSERT only returns from this
    // helper, so after a failed open the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// The clock is fixed so save times are known in advance. TearDown restores the real clock and
// clears the before-rename hook, so a test that sets either cannot affect the next.
class SavedBills : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The first version of each test is stamped 2026-03-01 09:30:15, the time checked against
    // docs[0] below.
    FixedClock clockNow{encodeDateTime({2026, 3, 1, 9, 30, 15, 0})};
    TZqTemplate bill;
    QString file = dir.filePath(QStringLiteral("bill.sth"));

    void SetUp() override
    {
        setClock(&clockNow);
        buildBill(bill);
    }
    void TearDown() override
    {
        setClock(nullptr);
        setBeforeRenameHook({});
    }
};

TEST_F(SavedBills, TwoSavesKeepBothVersionsInSaveOrder)
{
    bill.SetNameValues({u8("付款人=甲公司"), u8("金额=12.50"), u8("清单_1_2=螺丝")});
    // SaveBill returns how many versions the file holds after the save.
    EXPECT_EQ(SaveBill(bill, file), 1);
    // Moving the fixed clock stamps the second version 2026-03-02 18:00:01.
    clockNow.set(encodeDateTime({2026, 3, 2, 18, 0, 1, 0}));
    bill.SetNameValues({u8("付款人=乙公司"), u8("转账=是")});
    EXPECT_EQ(SaveBill(bill, file), 2);

    const QByteArray bytes = fileBytes(file);
    ByteReader r(bytes);
    // The file starts with the version count as a 32-bit integer.
    EXPECT_EQ(r.i32(), 2);
    const std::vector<TZqBillDoc> docs = LoadBillFile(file);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(BillSaveTimeText(docs[0].SaveTime), u8("2026-03-01 09:30:15"));
    EXPECT_EQ(BillSaveTimeText(docs[1].SaveTime), u8("2026-03-02 18:00:01"));
    EXPECT_TRUE(docs[0].Reserved.isEmpty());
    // The values text is MIME Base64 of the records.
    EXPECT_TRUE(mimeBase64Decode(docs[0].Values.toLatin1()).has_value());

    TZqTemplate fresh;
    buildBill(fresh);
    // The versions are applied to a template built the same way, not to bill, so only the saved
    // versions can supply the values.
    ApplyBillDoc(fresh, docs[0]);
    EXPECT_EQ(NameValueLookup(fresh.GetNameValues(), u8("付款人")), u8("甲公司"));
    EXPECT_EQ(NameValueLookup(fresh.GetNameValues(), u8("清单_1_2")), u8("螺丝"));
    ApplyBillDoc(fresh, docs[1]);
    EXPECT_EQ(NameValueLookup(fresh.GetNameValues(), u8("付款人")), u8("乙公司"));
    EXPECT_EQ(NameValueLookup(fresh.GetNameValues(), u8("清单_1_2")), QString()); // the version replaces every value
    // The check saved as 转账=是 comes back checked, with Checked equal to 1.
    EXPECT_EQ(static_cast<TZqCheck*>(fresh.GetItemByName(u8("转账")))->Checked, 1);
    // Writing the loaded versions again reproduces the file byte for byte, so loading loses
    // nothing.
    EXPECT_EQ(WriteBillDocs(docs), bytes);
}

// Processes saving into one bill file at once take turns and read it anew,
// so every save reported is a version in the file; a writer that died
// holding the turn does not hold up the next one; versions deleted in the
// records window go without taking along those others saved meanwhile.
TEST_F(SavedBills, WritersOfOneFileTakeTurnsAndLoseNoVersion)
{
    // Four processes each save 25 times, so 100 versions must end up in the file.
    constexpr int kWriters = 4, kEach = 25;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        // Each child is a copy of this process, with the same fixture and the same bill file path.
        const pid_t pid = fork();
        if (pid == 0) {
            int saved = 0;
            for (int i = 0; i < kEach; ++i) {
                // A save that throws is not counted. The child exits with 1 unless all 25 saves
                // succeeded, which the parent checks through waitpid.
                try {
                    bill.SetNameValues({u8("付款人=writer %1 save %2").arg(w).arg(i)});
                    SaveBill(bill, file);
                    ++saved;
                } catch (...) {
                }
            }
            // _exit leaves without atexit handlers or static destructors, so the test framework's
            // shutdown and Qt's shutdown run only in the parent.
            _exit(saved == kEach ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(LoadBillFile(file).size(), static_cast<size_t>(kWriters * kEach));
    // The lock file used for taking turns is gone once all writers are done.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".lock")));

    // A writer killed while it held the turn.
    const pid_t dead = fork();
    if (dead == 0) {
        QLockFile held(file + QStringLiteral(".lock"));
        // _exit skips the destructor of held, so the lock file is left behind as after a killed
        // process, which the next assert confirms.
        _exit(held.tryLock(0) ? 0 : 1); // no unlock: as a kill -9
    }
    int status = 0;
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".lock")));
    QElapsedTimer took;
    took.start();
    // The save goes ahead past the left-over lock, adding version 101, and must take less than
    // five seconds.
    EXPECT_EQ(SaveBill(bill, file), kWriters * kEach + 1);
    EXPECT_LT(took.elapsed(), 5000);

    // The records window deletes the first two versions it listed; another
    // writer saved one since it read the file.
    const std::vector<TZqBillDoc> listed = LoadBillFile(file);
    bill.SetNameValues({u8("付款人=saved meanwhile")});
    SaveBill(bill, file);
    // Removal is by value. The file holds the 101 listed versions plus one saved after the
    // listing, 102 in all; removing two leaves 100, which is listed.size() - 1, so the version
    // saved meanwhile stays.
    const std::vector<TZqBillDoc> left = RemoveBillDocs(file, {listed[0], listed[1]});
    EXPECT_EQ(left.size(), listed.size() - 1);
    // The returned list is exactly what the file now holds.
    EXPECT_EQ(LoadBillFile(file), left);
    EXPECT_NE(std::find(left.begin(), left.end(), listed[2]), left.end());
}

TEST_F(SavedBills, DamagedFilesAreRefusedAndLeftUntouched)
{
    SaveBill(bill, file);
    const QByteArray good = fileBytes(file);
    ByteWriter trailing;
    // The good file with one extra zero byte at its end.
    trailing.bytes(good);
    trailing.u8(0);
    ByteWriter negative;
    negative.i32(-1);
    ByteWriter huge;
    // The largest 32-bit count, more versions than the file's bytes could hold.
    huge.i32(0x7fffffff);
    ByteWriter longString;
    // One version whose save time is present but whose string claims 1000 bytes that never follow.
    longString.i32(1);
    longString.f64(1);
    longString.i32(1000);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() - 3)},  {"trailing byte", trailing.data()},
        {"negative count", negative.data()},        {"impossible count", huge.data()},
        {"string past the end", longString.data()}, {"three bytes", QByteArray("\x01\x00\x00", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, c.bytes);
        try {
            // Each damaged file must throw an Error whose message includes 已损坏 and the file's
            // path.
            LoadBillFile(file);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(u8("已损坏"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(file));
        }
        // Saving onto a damaged file is refused too, and the bytes stay as they were rather than
        // the file being started over.
        EXPECT_THROW(SaveBill(bill, file), Error);
        EXPECT_EQ(fileBytes(file), c.bytes);
    }
}

TEST_F(SavedBills, MissingOrEmptyFileHasNoVersions)
{
    // Neither a missing file nor a zero-length one is damaged: both hold no versions, and the
    // first save onto the empty file is version 1.
    EXPECT_TRUE(LoadBillFile(file).empty());
    writeBytes(file, {});
    EXPECT_TRUE(LoadBillFile(file).empty());
    EXPECT_EQ(SaveBill(bill, file), 1);
}

TEST(BillSaveTime, ShownToTheSecondOrMarkedInvalid)
{
    const struct {
        double serial;
        const char* text;
    } cases[] = {
        {encodeDateTime({2026, 3, 1, 9, 30, 15, 400}), "2026-03-01 09:30:15"},
        {0, "1899-12-30 00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "(时间无效)"},
        {1e300, "(时间无效)"},
        {-1e9, "(时间无效)"},
    };
    // The milliseconds of the first case are not shown. Serial 0 is 1899-12-30 at midnight. NaN, a
    // huge serial and a large negative one have no date and show (时间无效).
    for (const auto& c : cases)
        EXPECT_EQ(BillSaveTimeText(c.serial), u8(c.text)) << c.serial;
}

TEST_F(SavedBills, AFailedWriteKeepsTheEarlierVersions)
{
    SaveBill(bill, file);
    const QByteArray before = fileBytes(file);
    // A hook that returns false makes the write fail before its temporary file is renamed over the
    // bill file.
    setBeforeRenameHook([](const QString&) { return false; });
    EXPECT_THROW(SaveBill(bill, file), Error);
    setBeforeRenameHook({});
    EXPECT_EQ(fileBytes(file), before);
    // The failed write leaves no temporary file behind: bill.sth is the only file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bill.sth")});
}

TEST_F(SavedBills, AValueGbkCannotHoldIsNotSaved)
{
    // The third argument of SaveBill is the version's name, stored as Reserved. An emoji has no
    // GBK form, so both the name and the value are refused and no file is created.
    EXPECT_THROW(SaveBill(bill, file, u8("名称😀")), Error);
    bill.SetNameValues({u8("付款人=😀")});
    EXPECT_THROW(SaveBill(bill, file), Error);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SavedBills, AnOlderVersionsNameGbkCannotDecodeIsKeptAsItWas)
{
    SaveBill(bill, file, u8("旧"));
    QByteArray bytes = fileBytes(file);
    const QByteArray odd("\x81\x20\xff", 3); // no GBK text
    // The first version's name is stored as a length-prefixed GBK string. It is swapped for three
    // bytes that do not decode, with the length set to 3 to match.
    bytes.replace(QByteArray("\x02\x00\x00\x00", 4) + toGbk(u8("旧")), QByteArray("\x03\x00\x00\x00", 4) + odd);
    writeBytes(file, bytes);
    SaveBill(bill, file, u8("新"));
    const QByteArray after = fileBytes(file);
    // After the second save, the file starts with count 2 and then every byte of the edited file
    // after its old count, so the undecodable first version was written back unchanged rather than
    // re-encoded.
    EXPECT_TRUE(after.startsWith(QByteArray("\x02\x00\x00\x00", 4) + bytes.mid(4))) << "the older version changed";
    EXPECT_EQ(LoadBillFile(file).at(1).Reserved, u8("新"));
}

TEST_F(SavedBills, ABadVersionSetsNothingAndSaysWhy)
{
    // A cell that takes only digits refuses a stored text: the records decode, the template refuses.
    TZQGridEx* g = static_cast<TZQGridEx*>(bill.GetItemByName(u8("清单")));
    // Cell(0, 1) is 清单_0_1; making it digits-only lets a well-formed record still be refused by
    // the template.
    g->Cell(0, 1)->OnlyDigit = 1;
    TZqItemValue refused{static_cast<quint8>(itGrid), u8("清单_0_1"), u8("abc"), {}, {}, {}};
    ByteWriter w;
    // Two well-formed records: 付款人=丙, which the template accepts, and the refused cell after it.
    TZqTemplate::WriteItemValueRecords(
        w, {TZqItemValue{static_cast<quint8>(itEdit), u8("付款人"), u8("丙"), {}, {}, {}}, refused});
    ByteWriter shortRecords;
    // A count of 3 followed by a single byte, so the records end early.
    shortRecords.i32(3);
    shortRecords.u8(3);
    const struct {
        const char* what;
        QString values;
        const char* says;
    } cases[] = {
        {"not Base64", u8("@@@@"), "Base64"},
        {"records cut short", QString::fromLatin1(mimeBase64Encode(shortRecords.data())), "已损坏"},
        {"bytes after the records", QString::fromLatin1(mimeBase64Encode(w.data() + "x")), "已损坏"},
        {"a value the item refuses", QString::fromLatin1(mimeBase64Encode(w.data())), "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bill.SetNameValues({u8("付款人=原值")});
        const TZqBillDoc doc{1, c.values, {}};
        // BillDocProblem returns the reason as text. ApplyBillDoc throws and sets nothing, so 付款人
        // keeps 原值 even in the last case, where its own record was fine.
        const QString problem = BillDocProblem(bill, doc);
        EXPECT_TRUE(problem.contains(u8(c.says))) << problem.toStdString();
        EXPECT_THROW(ApplyBillDoc(bill, doc), Error);
        EXPECT_EQ(NameValueLookup(bill.GetNameValues(), u8("付款人")), u8("原值"));
    }
}

TEST(PreFilledMarks, FollowTheKindsRules)
{
    TZqTemplate t;
    buildBill(t);
    // Two checks with no group, added after buildBill's grouped pair.
    static_cast<TZqCheck*>(add(t, itCheck, "加急"))->CheckGroup.clear();
    static_cast<TZqCheck*>(add(t, itCheck, "平邮"))->CheckGroup.clear();
    add(t, itDate, "日期");
    const struct {
        const char* what;
        QStringList lines;
        QSet<QString> marked;
    } cases[] = {
        {"empty bill", {}, {}},
        {"blanks only", {u8("付款人=   "), u8("清单_0_0= ")}, {}},
        {"texts and cells",
         {u8("付款人=甲"), u8("金额=3"), u8("清单_2_3=x")},
         {u8("付款人"), u8("金额"), u8("清单_2_3")}},
        {"a checked member marks its group", {u8("转账=是")}, {u8("现金"), u8("转账")}},
        {"checks without a group stand alone", {u8("加急=是")}, {u8("加急")}},
        {"a date with a value", {u8("日期=2026-03-01")}, {u8("日期")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share t, so each relies on SetNameValues dropping the previous case's values.
        // Only text that is not blank counts, and a checked member of the 方式 group marks both 现金
        // and 转账.
        t.SetNameValues(c.lines);
        EXPECT_EQ(PreFilledNames(t), c.marked);
    }
}

// ---------------------------------------------------------------- related bills

TEST(RuleLines, BehaveAsNameValueLines)
{
    // Rule lines are name=value lines whose keys compare without case, so PAYEE finds Payee.
    QStringList rules{u8("Payee=付款人"), u8("备注=")};
    EXPECT_EQ(RuleValue(rules, u8("PAYEE")), u8("付款人"));
    EXPECT_EQ(RuleValue(rules, u8("none")), std::nullopt);
    // Setting an existing key rewrites its line in place, with the key as passed (payee).
    SetRuleValue(rules, u8("payee"), u8("收款人"));
    EXPECT_EQ(rules, (QStringList{u8("payee=收款人"), u8("备注=")}));
    SetRuleValue(rules, u8("PAYEE"), QString()); // empty removes the line
    EXPECT_EQ(rules, QStringList{u8("备注=")});
    SetRuleValue(rules, u8("无"), QString()); // nothing to remove, nothing added
    EXPECT_EQ(rules, QStringList{u8("备注=")});

    // The editor's rows: a new key gets its line even when empty; the next empty store removes it.
    StoreRuleRow(rules, u8("金额"), QString());
    EXPECT_EQ(rules, (QStringList{u8("备注="), u8("金额=")}));
    StoreRuleRow(rules, u8("金额"), QString());
    // Worked through: 金额= exists, so the empty store removes it; 备注= exists and the value is not
    // empty, so it becomes 备注=摘要.
    StoreRuleRow(rules, u8("备注"), u8("摘要"));
    EXPECT_EQ(rules, QStringList{u8("备注=摘要")});
}

TEST(RelatedBillFile, RoundTripsAndDropsEmptySlots)
{
    QTemporaryDir dir;
    TRelatedBillList list;
    list.TemplateId = QStringLiteral("__SRC__");
    // The empty middle entry is dropped on save, so two bills come back: the first and the third.
    list.Bills = {{u8("收据"), QStringLiteral("__A__"), {u8("收款人=付款人"), u8("明细_0_0=清单_1_2"), u8("备注=")}},
                  {},
                  {u8("空规则"), QStringLiteral("__B__"), {}}};
    SaveRelatedBills(list, dir.path());
    TRelatedBillList back;
    back.TemplateId = list.TemplateId;
    // This stale entry shows that loading replaces the list rather than appending to it.
    back.Bills.push_back({u8("旧"), {}, {}}); // loading clears first
    LoadRelatedBills(back, dir.path());
    ASSERT_EQ(back.Bills.size(), 2u);
    EXPECT_EQ(back.Bills[0], list.Bills[0]);
    EXPECT_EQ(back.Bills[1], list.Bills[2]);

    const QString path = RelatedBillFile(dir.path(), list.TemplateId);
    const QByteArray good = fileBytes(path);
    // A write that fails before its rename leaves the earlier file whole.
    setBeforeRenameHook([](const QString&) { return false; });
    // The list is changed before the failing save, so a file still equal to good proves the change
    // was not written.
    list.Bills.pop_back();
    EXPECT_THROW(SaveRelatedBills(list, dir.path()), Error);
    setBeforeRenameHook({});
    EXPECT_EQ(fileBytes(path), good);
    // A rule GBK cannot hold is refused, not written as "?".
    list.Bills[0].Rules.append(u8("备注=😀"));
    EXPECT_THROW(SaveRelatedBills(list, dir.path()), Error);
    EXPECT_EQ(fileBytes(path), good);
    // A file one byte short, one with a byte extra, and one of four 0xff bytes are all refused on
    // load.
    for (const QByteArray& bad : {good.left(good.size() - 1), good + "z", QByteArray("\xff\xff\xff\xff", 4)}) {
        writeBytes(path, bad);
        EXPECT_THROW(LoadRelatedBills(back, dir.path()), Error);
    }
    TRelatedBillList none;
    none.TemplateId = QStringLiteral("__NONE__");
    // A template with no related file has no related bills.
    LoadRelatedBills(none, dir.path());
    EXPECT_TRUE(none.Bills.empty());
    // No file name from an id leaves the data folder: neither the list's own
    // nor one read from the file.
    TRelatedBillList outside;
    // An id with a parent-folder part is refused on both save and load.
    outside.TemplateId = QStringLiteral("../outside");
    EXPECT_THROW(SaveRelatedBills(outside, dir.path()), Error);
    EXPECT_THROW(LoadRelatedBills(outside, dir.path()), Error);
    list.Bills = {{u8("收据"), QStringLiteral("../../x"), {}}};
    // The file written here holds a target id with parent-folder parts, which loading refuses as
    // well.
    writeBytes(path, WriteRelatedBills(list.Bills));
    EXPECT_THROW(LoadRelatedBills(back, dir.path()), Error);
}

TEST(RelatedBillValues, CarrySourceValuesToTargetNames)
{
    TZqTemplate source;
    buildBill(source);
    source.SetNameValues({u8("付款人=甲公司"), u8("清单_1_2=螺丝"), u8("清单_2_1=旁格")});
    // For each rule target=source, the target gets the source's value: 收款人 gets 甲公司, 明细_0_0 gets
    // 螺丝, and 大小写 reuses 付款人. 备注= and the line 无等号 give no line, and 清单_2_1 has no rule, so it is
    // not carried.
    const TRelatedBill bill{u8("收据"),
                            QStringLiteral("__T__"),
                            {u8("收款人=付款人"), u8("明细_0_0=清单_1_2"), u8("备注="), u8("金额=已删除的项"),
                             u8("大小写=付款人"), u8("无等号")}};
    // Rules with an empty source give no line; a source that is gone gives an empty value.
    EXPECT_EQ(RelatedBillLines(bill, source.GetNameValues()),
              (QStringList{u8("收款人=甲公司"), u8("明细_0_0=螺丝"), u8("金额="), u8("大小写=甲公司")}));
    // Source names compare without ASCII case.
    const TRelatedBill upper{u8("x"), u8("y"), {u8("t=ABC")}};
    EXPECT_EQ(RelatedBillLines(upper, {u8("abc=1")}), QStringList{u8("t=1")});
}

TEST(RelatedBillRows, GridsGroupByColumnThenRow)
{
    TZqTemplate t;
    add(t, itEdit, "收款人");
    add(t, itLabel, "标题");
    static_cast<TZqCheck*>(add(t, itCheck, "现金"));
    TZQGridEx* g = addGrid(t, "明细", 2, 2);
    g->Cell(1, 0)->Alias = u8("品名");
    add(t, itDate, "日期");
    // RuleItemNames lists edits, dates and grid cells in template order, leaving out the label 标题
    // and the check 现金. A cell with an alias is named by it, as 明细_品名 for Cell(1, 0), column 1 row
    // 0.
    EXPECT_EQ(RuleItemNames(t),
              (QStringList{u8("收款人"), u8("明细_0_0"), u8("明细_0_1"), u8("明细_品名"), u8("明细_1_1"), u8("日期")}));
    // A grid becomes one row with an empty key. Its children are its columns, 第1列 and 第2列, and
    // each column holds its cells as 第1行 and 第2行.
    const std::vector<TRuleRow> rows = TargetRuleRows(t);
    const std::vector<TRuleRow> expected = {
        {u8("收款人"), u8("收款人"), {}},
        {u8("明细"),
         {},
         {{u8("第1列"), {}, {{u8("第1行"), u8("明细_0_0"), {}}, {u8("第2行"), u8("明细_0_1"), {}}}},
          {u8("第2列"), {}, {{u8("第1行"), u8("明细_品名"), {}}, {u8("第2行"), u8("明细_1_1"), {}}}}}},
        {u8("日期"), u8("日期"), {}},
    };
    EXPECT_EQ(rows, expected);
}

// Three templates, each holding only 付款人. The source's related file links 收据 and 发票, so tests can
// rename and delete the targets.
class RelatedLibrary : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TZqLibrary lib{dir.path()};
    QString source, target, other;

    void SetUp() override
    {
        lib.Load();
        auto make = [&](const char* name) {
            const QString id = NewTemplateId();
            TZqTemplate t;
            add(t, itEdit, "付款人");
            t.SaveToFile(lib.TemplatePath(id));
            lib.AddTemplate(lib.Root(), u8(name), id, false);
            return id;
        };
        source = make("付款单");
        target = make("收据");
        other = make("发票");
        TRelatedBillList list{source, {{u8("收据"), target, {u8("收款人=付款人")}}, {u8("发票"), other, {}}}};
        SaveRelatedBills(list, dir.path());
    }
    QString rltOf(const QString& id) const { return RelatedBillFile(dir.path(), id); }
};

TEST_F(RelatedLibrary, ARenameRewritesTheFileAndADeleteDropsTheBill)
{
    const QByteArray before = fileBytes(rltOf(source));
    // Building the menu list checks the bills against the library and rewrites the file only when
    // something changed.
    TRelatedBillList list = RelatedBillsForMenu(lib, source);
    EXPECT_EQ(RelatedBillMenuTexts(list), (QStringList{u8("生成 -> 收据"), u8("生成 -> 发票")}));
    EXPECT_EQ(fileBytes(rltOf(source)), before); // nothing changed, nothing written

    // After the target is renamed, the menu shows the new name and the file is rewritten with it,
    // keeping the rules.
    lib.SetProperties(lib.FindById(target), u8("收款收据"), false);
    list = RelatedBillsForMenu(lib, source);
    EXPECT_EQ(RelatedBillMenuTexts(list), (QStringList{u8("生成 -> 收款收据"), u8("生成 -> 发票")}));
    TRelatedBillList reread{source, {}};
    LoadRelatedBills(reread, dir.path());
    EXPECT_EQ(reread.Bills[0].Name, u8("收款收据"));
    EXPECT_EQ(reread.Bills[0].Rules, QStringList{u8("收款人=付款人")});

    lib.RemoveTemplate(lib.FindById(other));
    // With 发票 deleted, a sync of every related file reports no problems and drops the bill for it.
    EXPECT_EQ(SyncAllRelatedBills(lib), QStringList());
    LoadRelatedBills(reread, dir.path());
    ASSERT_EQ(reread.Bills.size(), 1u);
    EXPECT_EQ(reread.Bills[0].TemplateId, target);

    TZqTemplate src;
    add(src, itEdit, "付款人");
    src.SetNameValues({u8("付款人=甲")});
    // MakeRelatedBill maps src's values through the rules. Once the target is deleted, it throws
    // the message the menu shows.
    EXPECT_EQ(MakeRelatedBill(reread.Bills[0], lib, src), QStringList{u8("收款人=甲")});
    lib.RemoveTemplate(lib.FindById(target));
    try {
        MakeRelatedBill(reread.Bills[0], lib, src);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u8("无法生成关联票据，关联票据模板或许已被删除！"));
    }
}

TEST_F(RelatedLibrary, ADamagedFileIsReportedAndLeftAlone)
{
    // A related file for an id the library does not have, with contents that are not a valid file.
    const QString bad = rltOf(QStringLiteral("__BAD__"));
    writeBytes(bad, "\x05\x00\x00\x00junk");
    lib.SetProperties(lib.FindById(target), u8("收款收据"), false);
    // The sync reports the damaged file once and does not rewrite it, yet still renames 收据 in the
    // source's own file.
    const QStringList problems = SyncAllRelatedBills(lib);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u8("已损坏")));
    EXPECT_EQ(fileBytes(bad), QByteArray("\x05\x00\x00\x00junk"));
    TRelatedBillList list{source, {}};
    LoadRelatedBills(list, dir.path());
    EXPECT_EQ(list.Bills[0].Name, u8("收款收据")); // the good file was still brought in step
}

// ---------------------------------------------------------------- sub-table options

TEST(SubTableOptions, SetOnValueItemsAndUncoveredCells)
{
    TZqTemplate t;
    TZqItem* edit = add(t, itEdit, "付款人");
    TZqItem* label = add(t, itLabel, "标题");
    TZQGridEx* g = addGrid(t, "清单", 3, 3);
    // Cells (0,0) and (1,0) are merged. The selection then spans (0,0) to (2,0): three cells, of
    // which (1,0) is covered by the merge.
    g->SelectRange(0, 0, 1, 0, false);
    ASSERT_TRUE(g->MergeCells());
    g->SelectRange(0, 0, 2, 0, false);
    const std::vector<TZqItem*> sel{edit, label, g};

    // A blank name is refused: the call returns false and nothing is set.
    EXPECT_FALSE(SetSubTableOption(sel, TSubTblField::Name, u8("  ")));
    EXPECT_TRUE(edit->SubTblName.isEmpty());
    // Names are trimmed, so " 明细 " is stored as 明细.
    EXPECT_TRUE(SetSubTableOption(sel, TSubTblField::Name, u8(" 明细 ")));
    EXPECT_TRUE(SetSubTableOption(sel, TSubTblField::Field, u8("品名")));
    const struct {
        const char* text;
        int row;
    } rows[] = {{"12", 12}, {"x", -1}, {"-3", -3}, {"1.5", -1}, {"99999999999", -1}};
    // Row numbers take whole integers, negative ones too; 1.5, x and a number past the int range
    // all store -1.
    for (const auto& r : rows) {
        SetSubTableOption(sel, TSubTblField::Row, u8(r.text));
        EXPECT_EQ(edit->SubTblRowNo, r.row) << r.text;
    }
    EXPECT_EQ(edit->SubTblName, u8("明细"));
    EXPECT_EQ(edit->SubTblFldName, u8("品名"));
    // The label gets no sub-table name, and neither does the merged-away cell or a cell outside
    // the selection.
    EXPECT_TRUE(label->SubTblName.isEmpty());
    EXPECT_EQ(g->Cell(0, 0)->SubTblName, u8("明细"));
    EXPECT_TRUE(g->Cell(1, 0)->SubTblName.isEmpty()); // covered by the merge
    EXPECT_EQ(g->Cell(2, 0)->SubTblName, u8("明细"));
    EXPECT_TRUE(g->Cell(0, 1)->SubTblName.isEmpty()); // outside the range

    // A summary is shown only for a single item, or for a grid with one block selected.
    EXPECT_TRUE(SubTableSummary(sel).isEmpty()); // several items
    EXPECT_EQ(SubTableSummary({edit}), (QStringList{u8("子表名:明细"), u8("子表列:品名"), u8("子表行:-1")}));
    EXPECT_TRUE(SubTableSummary({g}).isEmpty()); // two blocks selected
    // Selecting (0,0) alone covers the whole merged block, which counts as one block, so the
    // summary appears.
    g->SelectRange(0, 0, 0, 0, false);           // grows to the merged block
    EXPECT_EQ(SubTableSummary({g}).value(0), u8("子表名:明细"));

    g->SelectRange(0, 0, 2, 0, false);
    // Clearing empties the names and sets the row back to -1, and an item with nothing set
    // summarizes as 未设置子表参数.
    ClearSubTableOptions(sel);
    EXPECT_EQ(SubTableSummary({edit}), QStringList{u8("未设置子表参数")});
    EXPECT_EQ(edit->SubTblRowNo, -1);
    EXPECT_TRUE(g->Cell(2, 0)->SubTblName.isEmpty());
}

} // namespace

// Serial-number counters in the database, on both stores: the numbers a bill
// shows and takes, the counters of the old "<id>.ini" moving over on first
// use, and clerks taking numbers of one template at once.
#include "BillFixture.h"

#include "app/BillLogic.h"
#include "app/SerialCounters.h"
#include "base/AtomicFile.h"
#include "base/IniFile.h"
#include "tests/TestStore.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace zq;
using namespace apptest;

namespace {

class SerialTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        writeBill(dir.filePath(QStringLiteral("b.tpl")));
        tpl.LoadFromFile(dir.filePath(QStringLiteral("b.tpl")));
        sn = static_cast<TZqSNEdit*>(tpl.GetItemByName(QStringLiteral("单号")));
        counters.emplace(*db, iniFile());
    }
    QString iniFile() const { return dir.filePath(QStringLiteral("b.ini")); }
    // The counter as earlier versions kept it.
    void oldCounter(const QString& value, const QString& date)
    {
        IniFile ini(iniFile());
        if (!value.isNull())
            ini.writeString(QStringLiteral("单号"), QStringLiteral("Value"), value);
        if (!date.isNull())
            ini.writeString(QStringLiteral("单号"), QStringLiteral("Date"), date);
        if (value.isNull() && date.isNull())
            ini.writeString(QStringLiteral("单号"), QStringLiteral("Other"), QStringLiteral("x"));
    }
    void rowCounter(const QString& value, const QString& date)
    {
        db->exec(QStringLiteral("INSERT INTO SerialCounter (TmpName, ItemName, [Value], PrtDate) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("b"), QStringLiteral("单号"), value.toLongLong(), date.isNull() ? QVariant() : date});
    }
    // The row's value and day, "-" when there is none.
    std::pair<std::string, std::string> row() const
    {
        Rows r = db->query(
            QStringLiteral("SELECT [Value], PrtDate FROM SerialCounter WHERE TmpName = ? AND ItemName = ?"),
            {QStringLiteral("b"), QStringLiteral("单号")});
        if (!r.next())
            return {"-", "-"};
        return {std::to_string(r.integer(u"Value")), str(r.text(u"PrtDate"))};
    }

    const QDate today{2024, 5, 10};
    TZqTemplate tpl;
    TZqSNEdit* sn = nullptr;
    std::optional<SerialCounters> counters;
};

ZQ_BOTH_STORES(SerialTest);

} // namespace

// The counter kept in the database or, not moved over yet, in the old file.
TEST_P(SerialTest, NextNumberAndCounterAfterPrint)
{
    struct Case {
        const char* what;
        bool daily;
        int step;
        const char *value, *date; // the counter before (null: none)
        const char* next;         // what a fresh bill shows
        const char* printed;      // the number printed
        const char *afterValue, *afterDate;
        bool fileOnly = false;
    };
    const char* yesterday = "2024-05-09";
    const char* todayText = "2024-05-10";
    const Case cases[] = {
        {"daily, dated yesterday, restarts at 1", true, 1, "7", yesterday, "1", "1", "1", todayText},
        {"daily, dated today, counts on", true, 1, "7", todayText, "8", "8", "8", todayText},
        {"daily, no date: today", true, 1, "7", nullptr, "8", "8", "8", todayText},
        {"counter at 5 printed with 5 stays 5", false, 1, "5", yesterday, "6", "5", "5", yesterday},
        {"a higher number moves it on", false, 1, "5", yesterday, "6", "9", "9", todayText},
        {"step 10", false, 10, "20", todayText, "30", "30", "30", todayText},
        {"a lower number never moves it back", false, 1, "12", todayText, "13", "3", "12", todayText},
        {"a word as counter counts as 0", false, 1, "abc", todayText, "1", "1", "1", todayText, true},
        {"a section without a value", false, 1, nullptr, nullptr, "1", "1", "1", todayText, true},
    };
    auto q = [](const char* s) { return s ? QString::fromUtf8(s) : QString(); };
    for (const bool inFile : {true, false})
        for (const Case& c : cases) {
            if (c.fileOnly && !inFile)
                continue;
            SCOPED_TRACE(std::string(c.what) + (inFile ? " (old file)" : " (database)"));
            QFile::remove(iniFile());
            db->exec(QStringLiteral("DELETE FROM SerialCounter"));
            if (inFile)
                oldCounter(q(c.value), q(c.date));
            else
                rowCounter(q(c.value), q(c.date));
            sn->NewForDay = c.daily;
            sn->Step = c.step;
            EXPECT_EQ(str(counters->NextNumber(*sn, today)), c.next);
            sn->SetValue(q(c.printed));
            counters->RecordPrinted(tpl, today);
            EXPECT_EQ(row(), std::make_pair(std::string(c.afterValue), std::string(c.afterDate)));
        }
}

// Taking numbers: each call hands out the next one and moves the counter;
// the old file's counter moves over once and is not read again.
TEST_P(SerialTest, TakeNextHandsOutEachNumberOnce)
{
    oldCounter(QStringLiteral("41"), QStringLiteral("2024-05-10"));
    EXPECT_EQ(row().first, "-");
    EXPECT_EQ(str(counters->TakeNext(*sn, today)), "42");
    EXPECT_EQ(str(counters->TakeNext(*sn, today)), "43");
    oldCounter(QStringLiteral("5"), QStringLiteral("2024-05-10")); // written by an old copy afterwards: ignored
    EXPECT_EQ(str(counters->NextNumber(*sn, today)), "44");
    sn->Step = 5;
    EXPECT_EQ(str(counters->TakeNext(*sn, today)), "48");
    // A daily item starts at 1 on the next day, and counts on from there.
    sn->NewForDay = true;
    sn->Step = 1;
    EXPECT_EQ(str(counters->TakeNext(*sn, today.addDays(1))), "1");
    EXPECT_EQ(str(counters->TakeNext(*sn, today.addDays(1))), "2");
    EXPECT_EQ(row(), std::make_pair(std::string("2"), std::string("2024-05-11")));
    // Another template, and an id with quotes, keep counters of their own.
    SerialCounters other(*db, dir.filePath(QStringLiteral("o'b\"[x].ini")));
    EXPECT_EQ(str(other.TakeNext(*sn, today)), "1");
    EXPECT_EQ(row().first, "2");
}

// A damaged old counter file never stops a number: it counts as no counter.
TEST_P(SerialTest, DamagedOldFileCountsAsNoCounter)
{
    writeFileAtomic(iniFile(), QByteArray("\xff\xfe[\x00\x01\xd5\n=\n[单号\nValue=9\x80", 20));
    const QString first = counters->TakeNext(*sn, today);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(str(counters->TakeNext(*sn, today)), std::to_string(first.toLongLong() + 1));
}

// Two bills of one template opened at once show the same number; printing
// takes it for the first, the second gets the next one. A cancelled print
// keeps the bill's number for its next try; a typed number is left as typed.
TEST_P(SerialTest, TwoBillsOfOneTemplateNeverShareANumber)
{
    rowCounter(QStringLiteral("5"), QStringLiteral("2024-05-10"));
    TZqTemplate other;
    other.LoadFromFile(dir.filePath(QStringLiteral("b.tpl")));
    const QDateTime now(today, QTime(9, 30));
    auto issuedA = ResetBill(tpl, *counters, now);
    auto issuedB = ResetBill(other, *counters, now);
    EXPECT_EQ(str(issuedA.value(QStringLiteral("单号"))), "6");
    EXPECT_EQ(str(issuedB.value(QStringLiteral("单号"))), "6");

    EXPECT_TRUE(RenumberTakenSerials(tpl, *counters, issuedA, today).isEmpty());
    EXPECT_TRUE(RenumberTakenSerials(tpl, *counters, issuedA, today).isEmpty()); // its print was cancelled
    EXPECT_EQ(str(sn->Value), "6");
    EXPECT_EQ(RenumberTakenSerials(other, *counters, issuedB, today), QStringList{QStringLiteral("单号")});
    auto* snB = static_cast<TZqSNEdit*>(other.GetItemByName(QStringLiteral("单号")));
    EXPECT_EQ(str(snB->Value), "7");
    EXPECT_TRUE(RenumberTakenSerials(other, *counters, issuedB, today).isEmpty());
    EXPECT_EQ(str(snB->Value), "7");
    counters->RecordPrinted(other, today);
    counters->RecordPrinted(tpl, today);
    EXPECT_EQ(row().first, "7");

    TZqTemplate third;
    third.LoadFromFile(dir.filePath(QStringLiteral("b.tpl")));
    auto issuedC = ResetBill(third, *counters, now);
    auto* snC = static_cast<TZqSNEdit*>(third.GetItemByName(QStringLiteral("单号")));
    snC->SetValue(QStringLiteral("3"));
    EXPECT_TRUE(RenumberTakenSerials(third, *counters, issuedC, today).isEmpty());
    EXPECT_EQ(str(snC->Value), "3");
    EXPECT_EQ(row().first, "7");
}

// Clerks taking numbers of one template at the same moment, each over a
// connection of its own, with the counter still in the old file: every
// number is handed out once, and together they form one run.
TEST_P(SerialTest, ClerksTakingNumbersAtOnceNeverShareOne)
{
    oldCounter(QStringLiteral("100"), QStringLiteral("2024-05-10"));
    constexpr int kClerks = 4, kEach = 40;
    std::vector<std::vector<qint64>> taken(kClerks);
    std::atomic<int> failures = 0;
    std::vector<std::thread> clerks;
    for (int c = 0; c < kClerks; ++c)
        clerks.emplace_back([&, c] {
            try {
                auto own = server ? std::make_unique<Database>(*server) : std::make_unique<Database>(file());
                const SerialCounters mine(*own, iniFile());
                for (int i = 0; i < kEach; ++i)
                    taken[c].push_back(mine.TakeNext(*sn, today).toLongLong());
            } catch (const Error& e) {
                ADD_FAILURE() << e.message().toStdString();
                ++failures;
            }
        });
    for (std::thread& t : clerks)
        t.join();
    ASSERT_EQ(failures, 0);
    std::vector<qint64> all;
    for (const auto& t : taken) {
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
        all.insert(all.end(), t.begin(), t.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(kClerks * kEach));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], qint64(101 + i));
}

/*
 * Tests pinyin spelling and initials, then the candidate lists kept in a per-template .ds file.
 * THzSpell and PyHeadOf turn text into space-separated readings and first letters. TCandidateLists
 * reads one named list from the file, takes saved lines, filters what it shows by initials and
 * writes back on Close, while ReadCandidateLists parses the whole file. Damaged bytes must either
 * read or be refused with an Error that names the file.
 */
#include "preset/CandidateLists.h"
#include "preset/Pinyin.h"

#include "base/AtomicFile.h"
#include "base/ByteStream.h"
#include "base/Error.h"
#include "base/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// A character from its GBK code.
QString gbk(quint8 lead, quint8 trail)
{
    // Builds one character from its two GBK bytes, for symbols that are awkward to type in source.
    const char code[2] = {char(lead), char(trail)};
    return fromGbk(QByteArrayView(code, 2));
}

} // namespace

TEST(Pinyin, SpellAndInitials)
{
    struct Case {
        QString text;
        const char* spell;
        const char* head;
    } cases[] = {
        {s("中央电视台"), "zhong yang dian shi tai", "zydst"},
        {s("票据"), "piao ju", "pj"},
        {s("啊"), "a", "a"},
        {s("绿"), "lv", "l"},
        // ASCII stands for itself (letters keep their case); controls give nothing.
        {s("ABC-1"), "A B C - 1", "ABC-1"},
        {s("a\tb"), "a b", "ab"},
        // Mixed text.
        {s("1号楼A座"), "1 hao lou A zuo", "1hlAz"},
        // Full-width ASCII: parentheses, digits, capitals, closing bracket, small letters.
        {gbk(0xA3, 0xA8) + gbk(0xA3, 0xB0) + gbk(0xA3, 0xB9) + gbk(0xA3, 0xC1) + gbk(0xA3, 0xDD) + gbk(0xA3, 0xE1)
             + gbk(0xA3, 0xA9),
         "( 0 9 A ] a )", "(09A]a)"},
        // A full-width character outside the listed ranges (！) gives nothing.
        {gbk(0xA3, 0xA1), "", ""},
        // Numbered symbols: the first of each run, the 20th of a run of 20, a gap.
        {gbk(0xA2, 0xA1), "1", "1"},
        {gbk(0xA2, 0xAA), "10", "1"},
        {gbk(0xA2, 0xB1), "1", "1"},
        {gbk(0xA2, 0xC4), "20", "2"},
        {gbk(0xA2, 0xF1), "1", "1"},
        {gbk(0xA2, 0xFC), "12", "1"},
        {gbk(0xA2, 0xAB), "", ""},
        // Greek capitals and small letters both give the transcription.
        {gbk(0xA6, 0xA1) + gbk(0xA6, 0xA8) + gbk(0xA6, 0xD6) + gbk(0xA6, 0xD8), "a th kh o", "atko"},
        {gbk(0xA6, 0xB9), "", ""},
        // Characters without a reading or outside GBK give nothing.
        {s("、。"), "", ""},
        {s("😀中"), "zhong", "z"},
        {QString(), "", ""},
    };
    // HzSpell joins one reading per character with spaces, and PyHead takes the first character of
    // each reading, so "10" gives "1". The free PyHeadOf must agree with the component.
    for (const Case& c : cases) {
        THzSpell sp;
        sp.SetHzText(c.text);
        EXPECT_EQ(sp.HzSpell(), s(c.spell)) << c.text.toStdString();
        EXPECT_EQ(sp.PyHead(), s(c.head)) << c.text.toStdString();
        EXPECT_EQ(PyHeadOf(c.text), s(c.head)) << c.text.toStdString();
    }
}

TEST(Pinyin, ComponentRecomputesAfterTextChanges)
{
    THzSpell sp;
    sp.SetHzText(s("中央"));
    EXPECT_EQ(sp.PyHead(), QStringLiteral("zy"));
    // New text replaces the earlier results instead of adding to them.
    sp.SetHzText(s("电视台"));
    EXPECT_EQ(sp.PyHead(), QStringLiteral("dst"));
    EXPECT_EQ(sp.HzSpell(), QStringLiteral("dian shi tai"));
}

// ---------------------------------------------------------------- candidate lists

TEST(CandidateLists, RoundTripAndFilter)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    {
        // A new file shows nothing; saving three lines and then closing writes the list under its
        // name.
        TCandidateLists lists(file, s("默认"));
        EXPECT_TRUE(lists.Shown().isEmpty());
        lists.SaveLines({s("中央电视台"), s("中国银行"), s("北京")});
        EXPECT_TRUE(lists.Close());
    }
    {
        // A second name adds a second list after the first one in the same file.
        TCandidateLists lists(file, s("银行"));
        lists.SaveLines({s("工商银行")});
        EXPECT_TRUE(lists.Close());
    }
    const QList<TDS> read = ReadCandidateLists(file);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].Name, s("默认"));
    EXPECT_EQ(read[0].Lines, QStringList({s("中央电视台"), s("中国银行"), s("北京")}));
    // Each line comes back with its initials.
    EXPECT_EQ(read[0].Initials, QStringList({s("zydst"), s("zgyh"), s("bj")}));
    EXPECT_EQ(read[1].Lines, QStringList({s("工商银行")}));
    // The file holds exactly the documented layout.
    const QByteArray bytes = readWholeFile(file);
    ByteReader r(bytes);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.str(), s("默认"));
    EXPECT_EQ(r.i32(), 3);

    struct Case {
        const char* filter;
        QStringList shown;
    } cases[] = {
        {"", {s("中央电视台"), s("中国银行"), s("北京")}},
        {"z", {s("中央电视台"), s("中国银行")}},
        {"dst", {s("中央电视台")}},
        {"DST", {}}, // exact case: Chinese initials are lower case
        {"q", {}},
    };
    // The filter matches anywhere in the initials and is case-sensitive: "dst" finds zydst, while
    // "DST" finds nothing.
    TCandidateLists lists(file, s("默认"));
    for (const Case& c : cases) {
        lists.SetFilter(s(c.filter));
        EXPECT_EQ(lists.Shown(), c.shown) << c.filter;
    }
    // Nothing changed: closing leaves the file alone.
    QFile::remove(file);
    // The file is removed before Close, so its absence afterwards shows that an unchanged list is
    // not written back.
    EXPECT_TRUE(lists.Close());
    EXPECT_FALSE(QFile::exists(file));
}

// A combo box's own choices are offered first, with the clerk's list after
// them (a line both hold shows once), filtered alike; they are never written
// into the list's file.
TEST(CandidateLists, TheComboBoxChoicesComeFirst)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    // The fixed choices hold a duplicate and an empty string, and neither is shown twice or at
    // all.
    const QStringList fixed = {s("货款"), s("服务费"), s("工资"), s("差旅费"), s("货款"), {}};
    {
        TCandidateLists none(file, s("默认"), fixed);
        EXPECT_EQ(none.Shown(), (QStringList{s("货款"), s("服务费"), s("工资"), s("差旅费")}));
        EXPECT_TRUE(none.Lines().isEmpty()) << "the editor edits the list only";
        none.SaveLines({s("房租"), s("工资")});
        EXPECT_TRUE(none.Close());
    }
    // Only the saved lines reach the file. 工资 is stored even though a fixed choice repeats it, and
    // it is shown once below.
    EXPECT_EQ(ReadCandidateLists(file).value(0).Lines, (QStringList{s("房租"), s("工资")}));
    struct Case {
        const char* filter;
        QStringList shown;
    } cases[] = {
        {"", {s("货款"), s("服务费"), s("工资"), s("差旅费"), s("房租")}},
        {"f", {s("服务费"), s("差旅费"), s("房租")}},
        {"gz", {s("工资")}},
    };
    // With "f", 服务费, 差旅费 and 房租 each have an f in their initials.
    TCandidateLists lists(file, s("默认"), fixed);
    for (const Case& c : cases) {
        lists.SetFilter(s(c.filter));
        EXPECT_EQ(lists.Shown(), c.shown) << c.filter;
    }
}

TEST(CandidateLists, SavingAnEmptyListRemovesIt)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    {
        TCandidateLists a(file, s("默认"));
        a.SaveLines({s("甲")});
        a.Close();
        TCandidateLists b(file, s("乙表"));
        b.SaveLines({s("乙")});
        b.Close();
    }
    TCandidateLists lists(file, s("默认"));
    // Saving no lines removes 默认 from the file and leaves the other list in place.
    lists.SaveLines({});
    lists.Close();
    const QList<TDS> read = ReadCandidateLists(file);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].Name, s("乙表"));
}

TEST(CandidateLists, DamagedFileIsRefusedNamingIt)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    ByteWriter good;
    good.i32(1);
    good.str(s("默认"));
    good.i32(2);
    good.str(s("甲"));
    good.str(s("乙"));
    const QByteArray whole = good.data();
    ByteWriter huge;
    huge.i32(0x7FFFFFFF);
    ByteWriter negative;
    negative.i32(-5);
    // A file cut short by one byte or after six bytes, a huge or negative list count, and a file
    // too short to hold the count.
    const QByteArray damaged[] = {whole.left(whole.size() - 1), whole.left(6), huge.data(), negative.data(),
                                  QByteArray("\x01\x00", 2)};
    for (const QByteArray& bytes : damaged) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        try {
            ReadCandidateLists(file);
            ADD_FAILURE() << bytes.toHex().toStdString();
        } catch (const Error& e) {
            // The message names the file, so the damaged one can be found.
            EXPECT_TRUE(e.message().contains(QStringLiteral("T1.ds"))) << e.message().toStdString();
        }
    }
}

TEST(CandidateLists, EveryCutOrFlippedByteReadsOrIsRefused)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    TCandidateLists lists(file, s("默认"));
    lists.SaveLines({s("中央电视台"), s("中国银行")});
    lists.Close();
    const QByteArray whole = readWholeFile(file);
    auto readsOrRefuses = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        try {
            ReadCandidateLists(file);
        } catch (const Error&) {
        }
    };
    // Every prefix, and every byte with its top bit or all of its bits flipped, must either parse
    // or throw Error. Any other failure ends the test.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        readsOrRefuses(whole.left(n));
        for (const char flip : {'\x80', '\xFF'}) {
            QByteArray b = whole;
            b[n] = static_cast<char>(b[n] ^ flip);
            readsOrRefuses(b);
        }
    }
}

TEST(CandidateLists, CharacterOutsideGbkIsReported)
{
    QTemporaryDir dir;
    const QString file = CandidateListFile(dir.path(), QStringLiteral("T1"));
    TCandidateLists lists(file, s("默认"));
    lists.SaveLines({s("笑😀")});
    // Close reports false when a line will not encode in GBK, and the character is stored as '?'.
    EXPECT_FALSE(lists.Close());
    EXPECT_EQ(ReadCandidateLists(file)[0].Lines, QStringList({s("笑?")}));
}

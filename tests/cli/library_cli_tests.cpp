// zqbp-batch library: the library of a data folder from scripts.
#include "base/AtomicFile.h"
#include "model/ZqTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Each test gets an empty Data folder. run prefixes every command with the library verb and points
// ZQBP_DATA at that folder.
class LibraryCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(data())); }
    QString data() const { return dir.filePath(QStringLiteral("Data")); }

    struct Result {
        int status;
        QString out, err;
    };
    Result run(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQBP_DATA"), data());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZQBP_BATCH), QStringList{QStringLiteral("library")} + args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // A template file with the cheque fields.
    QString chequeFile()
    {
        TZqTemplate t;
        const std::pair<int, const char*> fields[] = {{itCombobox, "支票号码"}, {itDate, "出票日期"},
                                                      {itCombobox, "收款人"},   {itEdit, "金额大写"},
                                                      {itCurrency, "金额小写"}, {itCombobox, "用途"}};
        for (const auto& [kind, name] : fields) {
            auto item = CreateItem(kind, true);
            item->SetNameRaw(u8(name));
            t.AddItem(std::move(item));
        }
        const QString f = dir.filePath(QStringLiteral("cheque.tpl"));
        t.SaveToFile(f);
        return f;
    }
    QTemporaryDir dir;
};

TEST_F(LibraryCli, GroupsTemplatesSearchAndTheFileRoundTrip)
{
    // An empty parent names the top level, so 银行 is added there and 对公 beneath it, reached as
    // 银行/对公.
    EXPECT_EQ(run({u8("group"), u8("add"), u8(""), u8("银行")}).status, 0);
    EXPECT_EQ(run({u8("group"), u8("add"), u8("银行"), u8("对公")}).status, 0);
    const Result added = run({u8("add"), u8("银行"), chequeFile(), u8("--name"), u8("转账支票"), u8("--cheque")});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    // add prints the new template's id, which must be 36 characters long.
    const QString id = added.out.trimmed();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(run({u8("add"), u8("银行/对公"), chequeFile(), u8("--name"), u8("ZY电汇")}).status, 0);

    // Each hit prints as parent group->template name, one per line.
    EXPECT_EQ(run({u8("find"), u8("中"), u8("zy")}).out, u8("对公->ZY电汇\n"));
    EXPECT_EQ(run({u8("find"), u8("银行")}).out, u8("银行->转账支票\n"));

    // dump, then build: the same bytes.
    const Result dumped = run({u8("dump")});
    ASSERT_EQ(dumped.status, 0);
    EXPECT_TRUE(dumped.out.contains(u8("\"IsChequeTemplate\": true")));
    const QString json = dir.filePath(QStringLiteral("lib.json")), rebuilt = dir.filePath(QStringLiteral("T.dat"));
    zq::writeFileAtomic(json, dumped.out.toUtf8());
    EXPECT_EQ(run({u8("build"), json, u8("-o"), rebuilt}).status, 0);
    // A library dumped to JSON and rebuilt must reproduce Templates.dat byte for byte.
    EXPECT_EQ(zq::readWholeFile(rebuilt), zq::readWholeFile(data() + u8("/Templates.dat")));

    // A group into its own subgroup is refused.
    const Result refused = run({u8("move"), u8("银行"), u8("银行/对公")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    EXPECT_EQ(run({u8("move"), u8("银行/对公"), u8("")}).status, 0);

    // Other verbs take a library template by its path or id.
    for (const QString& name : {u8("银行/转账支票"), id}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQBP_DATA"), data());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZQBP_BATCH), {u8("eval"), name});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(u8("收款人="))) << name.toStdString();
    }

    const QString exported = dir.filePath(QStringLiteral("out.tpl"));
    EXPECT_EQ(run({u8("export"), id, u8("-o"), exported}).status, 0);
    EXPECT_TRUE(QFileInfo::exists(exported));
    // Removing by path deletes Data/<id>.tpl, so removing again by id fails with status 1.
    EXPECT_EQ(run({u8("remove"), u8("银行/转账支票")}).status, 0);
    EXPECT_FALSE(QFileInfo::exists(data() + u8("/") + id + u8(".tpl")));
    EXPECT_EQ(run({u8("remove"), id}).status, 1); // gone
}

TEST_F(LibraryCli, ChequeCheckTidyAndADamagedLibrary)
{
    TZqTemplate plain;
    const QString plainFile = dir.filePath(QStringLiteral("plain.tpl"));
    plain.SaveToFile(plainFile);
    // --cheque requires a cheque-number item, and the empty template has none, so the exact
    // refusal text is checked.
    const Result r = run({u8("add"), u8(""), plainFile, u8("--name"), u8("支票"), u8("--cheque")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, u8("缺少支票号码部件，无法导入！\n"));

    zq::writeFileAtomic(data() + u8("/loose.tpl"), "x");
    zq::writeFileAtomic(data() + u8("/loose.sch"), "x");
    // Without Templates.dat every template file would look unused: refused.
    const Result noLibrary = run({u8("tidy")});
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_TRUE(noLibrary.err.contains(u8("Templates.dat"))) << noLibrary.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data() + u8("/loose.tpl")));
    ASSERT_EQ(run({u8("group"), u8("add"), u8(""), u8("甲")}).status, 0);
    // Once a group add has created Templates.dat, tidy lists loose.tpl with native separators,
    // while loose.sch is kept.
    EXPECT_EQ(run({u8("tidy")}).out, QDir::toNativeSeparators(data() + u8("/loose.tpl")) + u'\n');
    EXPECT_TRUE(QFileInfo::exists(data() + u8("/loose.sch")));

    // Over damaged library bytes, a group add must fail, name Templates.dat and leave those bytes
    // exactly as they were.
    zq::writeFileAtomic(data() + u8("/Templates.dat"), QByteArray("\x05\x00\x00\x00", 4));
    const Result damaged = run({u8("group"), u8("add"), u8(""), u8("新")});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.err.contains(u8("Templates.dat"))) << damaged.err.toStdString();
    EXPECT_EQ(zq::readWholeFile(data() + u8("/Templates.dat")), QByteArray("\x05\x00\x00\x00", 4));
}

// A template entry whose FileName steps out of Data with ../ is refused by build, which writes no
// Templates.dat at all.
TEST_F(LibraryCli, AnIdReachingOutsideTheDataFolderIsRefused)
{
    const QString victim = dir.filePath(QStringLiteral("victim"));
    zq::writeFileAtomic(victim + u8(".tpl"), "keep");
    const QString json = dir.filePath(QStringLiteral("lib.json"));
    zq::writeFileAtomic(json, R"({"Kind": "root", "Name": "r", "Children": [
        {"Kind": "template", "Name": "t", "FileName": "../victim"}]})");
    const Result built = run({u8("build"), json, u8("-o"), data() + u8("/Templates.dat")});
    EXPECT_EQ(built.status, 1);
    EXPECT_FALSE(QFileInfo::exists(data() + u8("/Templates.dat")));

    // The same library written byte by byte: no command takes the id.
    QByteArray bytes;
    // Appends v as four bytes, least significant first; for example 1 becomes 01 00 00 00.
    auto i32 = [&](qint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    };
    // Writes a 32-bit length followed by the bytes, so an empty text is four zero bytes.
    auto text = [&](const QByteArray& t) {
        i32(qint32(t.size()));
        bytes.append(t);
    };
    // Writes one node in this order: name, kind byte, file name, a zero byte, two zero integers, a
    // zero byte, an empty text and the child count.
    auto node = [&](const QByteArray& name, char kind, const QByteArray& file, qint32 children) {
        text(name);
        bytes.append(kind);
        text(file);
        bytes.append('\0');
        i32(0);
        i32(0);
        bytes.append('\0');
        text({});
        i32(children);
    };
    // A root node r with one child, then the entry t pointing at ../victim.
    node("r", 0, {}, 1);
    node("t", 2, "../victim", 0);
    zq::writeFileAtomic(data() + u8("/Templates.dat"), bytes);
    // Removing by that id or by name, exporting and tidying must each fail naming Templates.dat.
    for (const QStringList& args :
         {QStringList{u8("remove"), u8("../victim")}, QStringList{u8("remove"), u8("t")},
          QStringList{u8("export"), u8("t"), u8("-o"), dir.filePath(u8("out.tpl"))}, QStringList{u8("tidy")}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u8("Templates.dat"))) << r.err.toStdString();
    }
    // victim.tpl outside Data still holds its original bytes, and no export was written.
    EXPECT_EQ(zq::readWholeFile(victim + u8(".tpl")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u8("out.tpl"))));
}

} // namespace

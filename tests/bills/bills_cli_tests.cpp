// zqbp-batch bill and related, run as scripts run them: real processes on a
// data folder of their own.
#include "base/AtomicFile.h"
#include "bills/RelatedBills.h"
#include "bills/SavedBills.h"
#include "library/TemplateLibrary.h"
#include "model/ZqGrid.h"
#include "tests/TestBatch.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

// Every name, verb and expected output in these tests is a UTF-8 literal, and it becomes a QString
// here so the Chinese item names reach the tool unchanged.
QString u8(const char* s) { return QString::fromUtf8(s); }

using Result = zqtest::BatchResult;

// Builds one item of the given kind and moves it into the template, which owns it from then on.
// The template is later saved to the library, so the tool finds the item by this name.
void add(TZqTemplate& t, int kind, const char* name)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    t.AddItem(std::move(item));
}

void addGrid(TZqTemplate& t, const char* name, int cols, int rows)
{
    auto item = CreateItem(itGrid, true);
    item->SetNameRaw(u8(name));
    // The cast relies on CreateItem(itGrid, ...) producing a TZQGridEx. InitGrid(cols, rows) names
    // the cells grid_column_row, so the 3 by 4 清单 below has 清单_1_2 (column 1, row 2), and the 1 by
    // 2 明细 has only 明细_0_0 and 明细_0_1.
    static_cast<TZQGridEx*>(item.get())->InitGrid(cols, rows);
    t.AddItem(std::move(item));
}

// Each test gets its own temporary data folder holding a library of two templates, source 付款单 and
// target 收据, and runs the batch tool as a child process against that folder.
class BillsCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString sourceId = NewTemplateId(), targetId = NewTemplateId();
    // This initializer uses dir, which works only because dir is declared above it: members are
    // initialized in declaration order.
    QString sth = dir.filePath(QStringLiteral("bill.sth"));

    void SetUp() override
    {
        // Load runs first, on the still empty folder. Each template file is then written at
        // lib.TemplatePath(id) before AddTemplate lists it under the root with its display name.
        TZqLibrary lib(dir.path());
        lib.Load();
        TZqTemplate source;
        add(source, itEdit, "付款人");
        addGrid(source, "清单", 3, 4);
        source.SaveToFile(lib.TemplatePath(sourceId));
        lib.AddTemplate(lib.Root(), u8("付款单"), sourceId, false);
        TZqTemplate target;
        add(target, itEdit, "收款人");
        addGrid(target, "明细", 1, 2);
        target.SaveToFile(lib.TemplatePath(targetId));
        lib.AddTemplate(lib.Root(), u8("收据"), targetId, false);
    }
    QString values(const char* text)
    {
        // Each call writes a new file (values1.txt, values2.txt and so on), so a test can pass
        // several value files without one overwriting another. The returned path is what follows
        // -v.
        const QString path = dir.filePath(QStringLiteral("values%1.txt").arg(++m_values));
        writeFileAtomic(path, QByteArray(text));
        return path;
    }
    Result batch(const QStringList& args) { return zqtest::runBatch(args, dir.path()); }
    QByteArray bytes(const QString& path)
    {
        // A missing or unreadable file reads as empty bytes, so a comparison fails instead of
        // throwing.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    int m_values = 0;
};

TEST_F(BillsCli, SaveDumpAndValues)
{
    const QStringList save{u8("bill"), u8("save"), sourceId, u8("--to"), sth, u8("-v")};
    // bill save prints how many versions the file now holds: 1 after the first save, 2 after the
    // second.
    Result r = batch(save + QStringList{values("付款人=甲公司\n清单_1_2=螺丝\n")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u8("1\n"));
    // --name gives the version a name, which dump shows as Reserved. The first save had none, so
    // its Reserved is empty.
    r = batch(save + QStringList{values("付款人=乙公司\n"), u8("--name"), u8("第二稿")});
    EXPECT_EQ(r.out, u8("2\n"));

    r = batch({u8("bill"), u8("dump"), sth});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray versions = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].toObject()[QStringLiteral("Reserved")].toString(), QString());
    EXPECT_EQ(versions[1].toObject()[QStringLiteral("Reserved")].toString(), u8("第二稿"));
    // The first record of version 1 is 付款人, which was added to the template first. It carries the
    // value from the first values file and its item kind as a number.
    const QJsonObject first = versions[0].toObject()[QStringLiteral("Values")].toArray()[0].toObject();
    EXPECT_EQ(first[QStringLiteral("Name")].toString(), u8("付款人"));
    EXPECT_EQ(first[QStringLiteral("Value")].toString(), u8("甲公司"));
    EXPECT_EQ(first[QStringLiteral("Kind")].toInt(), int(itEdit));

    r = batch({u8("bill"), u8("values"), sth, u8("1")});
    EXPECT_TRUE(r.out.startsWith(u8("付款人=甲公司\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u8("\n清单_1_2=螺丝\n")));
    r = batch({u8("bill"), u8("values"), sth, u8("2")});
    EXPECT_TRUE(r.out.startsWith(u8("付款人=乙公司\n")));
    // With two versions, only 1 and 2 are valid: 0 and 3 are out of range and x is no number. Each
    // fails with a message that names the count.
    for (const char* n : {"0", "3", "x"}) {
        r = batch({u8("bill"), u8("values"), sth, u8(n)});
        EXPECT_EQ(r.status, 1) << n;
        EXPECT_TRUE(r.err.contains(u8("共 2 个"))) << r.err.toStdString();
    }
}

TEST_F(BillsCli, HostileInputIsRefusedAndNothingWritten)
{
    // A name the template does not have: no file.
    Result r = batch({u8("bill"), u8("save"), sourceId, u8("--to"), sth, u8("-v"), values("无此项=1\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(sth));

    // A damaged file is refused by every verb and left as it is.
    writeFileAtomic(sth, QByteArray("\x03\x00\x00\x00garbage"));
    for (const QStringList& args : {QStringList{u8("bill"), u8("dump"), sth},
                                    {u8("bill"), u8("values"), sth, u8("1")},
                                    {u8("bill"), u8("save"), sourceId, u8("--to"), sth}}) {
        // Save is among the verbs here: it must not replace the unreadable file with a fresh one,
        // which the byte comparison after the loop checks.
        r = batch(args);
        EXPECT_EQ(r.status, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u8("已损坏"))) << r.err.toStdString();
    }
    EXPECT_EQ(bytes(sth), QByteArray("\x03\x00\x00\x00garbage"));

    // A bad version dumps with its reason; the others dump whole.
    const TZqTemplate none;
    std::vector<TZqBillDoc> docs{{1, QStringLiteral("%%%"), {}}, {2, none.ItemValuesToText(), {}}};
    // SaveBillFile writes the versions as given, so version 1 can carry %%% as values, which is no
    // Base64. Version 2 holds the values of an empty template.
    SaveBillFile(sth, docs);
    // dump still succeeds and reports the bad version's reason in its Error field, while values
    // for that version fails with nothing printed.
    r = batch({u8("bill"), u8("dump"), sth});
    ASSERT_EQ(r.status, 0);
    const QJsonArray versions = QJsonDocument::fromJson(r.out.toUtf8()).array();
    EXPECT_TRUE(versions[0].toObject()[QStringLiteral("Error")].toString().contains(u8("Base64")));
    EXPECT_FALSE(versions[1].toObject().contains(u8("Error")));
    r = batch({u8("bill"), u8("values"), sth, u8("1")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(BillsCli, RelatedListAndMake)
{
    // Rules read target=source. 明细_0_1 has an empty source, so make prints no line for it.
    SaveRelatedBills(
        {sourceId, {{u8("收据"), targetId, {u8("收款人=付款人"), u8("明细_0_0=清单_1_2"), u8("明细_0_1=")}}}},
        dir.path());
    Result r = batch({u8("related"), u8("list"), sourceId});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // list prints a header row, then one row per rule with bill name, template id, target item and
    // source item, separated by commas.
    EXPECT_TRUE(r.out.contains(u8("关联票据,模板,关联票据打印项,本票据打印项")));
    EXPECT_TRUE(r.out.contains(u8("收据,") + targetId + u8(",收款人,付款人")));

    r = batch({u8("related"), u8("make"), sourceId, targetId, u8("-v"), values("付款人=甲公司\n清单_1_2=螺丝\n")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Each target name takes the value its source name had in the values file: 收款人 gets 甲公司 from
    // 付款人, and 明细_0_0 gets 螺丝 from 清单_1_2.
    EXPECT_EQ(r.out, u8("收款人=甲公司\n明细_0_0=螺丝\n"));

    // With the ids swapped, the target has no related bill pointing at the source, so make is
    // refused.
    r = batch({u8("related"), u8("make"), targetId, sourceId});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(u8("没有关联到")));
    r = batch({u8("related"), u8("list"), u8("__NO_SUCH__")});
    EXPECT_EQ(r.status, 1);

    // The target deleted from the library: refused as the menu refuses it.
    TZqLibrary lib(dir.path());
    lib.Load();
    lib.RemoveTemplate(lib.FindById(targetId));
    r = batch({u8("related"), u8("make"), sourceId, targetId});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(u8("无法生成关联票据，关联票据模板或许已被删除！")));
}

} // namespace

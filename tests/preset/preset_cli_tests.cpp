// zqbp-batch pinyin and preset, and the preset update of zqbp-batch print,
// driven as scripts drive them: real processes on a data folder of their own.
#include "base/AtomicFile.h"
#include "preset/PresetData.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "tests/TestBatch.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

// Turns the UTF-8 literals used throughout into QString, so the Chinese table and column names
// compare as text.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Result = zqtest::BatchResult;

// Each test gets a fresh temporary folder, a data folder made by the batch tool itself, and a 客户
// preset table with two text columns and three rows.
class PresetCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder sits inside the temporary directory, so it goes away with the fixture.
        data = dir.filePath(QStringLiteral("Data"));
        // ASSERT stops SetUp here: if `db init` fails there is no Data.db for the Database opened
        // next.
        ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("init"), data}).status, 0);
        // This handle lives only until SetUp returns, so it is closed before any test starts a
        // batch process on the same file.
        Database db(data + QStringLiteral("/Data.db"));
        CreatePresetTable(db, s("客户"));
        AddPresetColumn(db, s("客户"), s("名称"), TPresetColumnType::Text);
        AddPresetColumn(db, s("客户"), s("地址"), TPresetColumnType::Text);
        // The third row holds a comma and quotes, which forces CSV quoting in `preset list`: the
        // test at 67 expects "Acme, ""Ltd""" with inner quotes doubled.
        for (const auto& [name, address] : {std::pair{"中央电视台", "复兴路11号"}, std::pair{"中国银行", "复兴门内"},
                                            std::pair{"Acme, \"Ltd\"", "上海"}})
            db.insert(s("客户"), {{s("名称"), s(name)}, {s("地址"), s(address)}});
    }
    // Every run is pointed at this test's own data folder by runBatch.
    Result batch(const QStringList& args) { return zqtest::runBatch(args, data); }
    // Opens a new Database for each count, so the result shows what the separate batch processes
    // committed.
    qint64 customers()
    {
        Database db(data + QStringLiteral("/Data.db"));
        return db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteName(s("客户"))).toLongLong();
    }
    QTemporaryDir dir;
    QString data;
};

} // namespace

// Initials and spaced spelling are separated by a tab. Letters and digits pass through unchanged,
// so "A1" appears as "A1" in the initials and as "A 1" in the spelling.
TEST_F(PresetCli, PinyinPrintsInitialsAndSpelling)
{
    const Result r = batch({QStringLiteral("pinyin"), s("中央电视台A1")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, s("zydstA1\tzhong yang dian shi tai A 1\n"));
    // With no text to convert, the command exits with status 1.
    EXPECT_EQ(batch({QStringLiteral("pinyin")}).status, 1);
}

TEST_F(PresetCli, TablesAndRowsWithTheQuickFind)
{
    Result r = batch({QStringLiteral("preset"), QStringLiteral("tables")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, s("TblName\n客户\n"));
    // The header lists the visible columns; rows follow in the order SetUp inserted them.
    r = batch({QStringLiteral("preset"), QStringLiteral("list"), s("客户")});
    EXPECT_EQ(r.out, s("名称,地址\n中央电视台,复兴路11号\n中国银行,复兴门内\n\"Acme, \"\"Ltd\"\"\",上海\n"));
    // "DST" is found inside the initials "zydst" of 中央电视台 with letter case ignored, so only that
    // row is printed.
    r = batch(
        {QStringLiteral("preset"), QStringLiteral("list"), s("客户"), QStringLiteral("--find"), QStringLiteral("DST")});
    EXPECT_EQ(r.out, s("名称,地址\n中央电视台,复兴路11号\n"));
    // Only preset tables are read, whatever the name holds.
    for (const char* table : {"User", "没有的表", "客户\"; DROP TABLE PrtInfo; --"}) {
        r = batch({QStringLiteral("preset"), QStringLiteral("list"), s(table)});
        EXPECT_EQ(r.status, 1) << table;
        EXPECT_TRUE(r.err.contains(s("不是预置数据表"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(batch({QStringLiteral("preset"), QStringLiteral("list")}).status, 1);
    // `preset drop` is expected to exit 1 here.
    EXPECT_EQ(batch({QStringLiteral("preset"), QStringLiteral("drop"), s("客户")}).status, 1);
}

// Binds two items of the sample invoice to 客户 group 1, builds and files the template in the
// library, then prints it with the auto-update setting off, with a failing printer, and twice with
// the setting on.
TEST_F(PresetCli, PrintOfALibraryTemplateAddsNewBoundValuesWhenTheSettingIsOn)
{
    // The sample invoice with its buyer and address bound to 客户, group 1.
    QJsonObject json =
        QJsonDocument::fromJson(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"))).object();
    // toArray gives a copy, so the edited items are written back into json at 98.
    QJsonArray items = json[QStringLiteral("Items")].toArray();
    for (QJsonValueRef v : items) {
        QJsonObject item = v.toObject();
        const QString name = item[QStringLiteral("Name")].toString();
        if (name == s("购货单位") || name == s("地址")) {
            item[QStringLiteral("DataSourceTable")] = s("客户");
            // The 购货单位 item takes the 名称 column; the 地址 item takes the column of the same name.
            item[QStringLiteral("DataSourceField")] = name == s("地址") ? s("地址") : s("名称");
            item[QStringLiteral("Group")] = QStringLiteral("1");
            // item is a copy of the array entry; assigning through the reference stores the change
            // in the array.
            v = item;
        }
    }
    json[QStringLiteral("Items")] = items;
    const QString jsonFile = dir.filePath(QStringLiteral("bound.json"));
    writeFileAtomic(jsonFile, QJsonDocument(json).toJson());
    const QString tpl = dir.filePath(QStringLiteral("bound.tpl"));
    // `build` reads the JSON file written above and writes the template that `library add` then
    // files.
    ASSERT_EQ(batch({QStringLiteral("build"), jsonFile, QStringLiteral("-o"), tpl}).status, 0);
    ASSERT_EQ(
        batch({QStringLiteral("library"), QStringLiteral("group"), QStringLiteral("add"), QString(), s("发票")}).status,
        0);
    // Filed as 销售发票 in group 发票, so later prints address it as 发票/销售发票.
    const Result added = batch(
        {QStringLiteral("library"), QStringLiteral("add"), s("发票"), tpl, QStringLiteral("--name"), s("销售发票")});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const QString values = QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values");
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));

    // Setting off: nothing added, nothing asked.
    Result r = batch(
        {QStringLiteral("print"), s("发票/销售发票"), QStringLiteral("-v"), values, QStringLiteral("-o"), pdf});
    // The setting is off by default, so a successful print leaves 客户 at its three rows.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(customers(), 3);

    // A print that is refused adds nothing either.
    Settings settings(data + QStringLiteral("/config.ini"));
    settings.set(settings::AutoUpdCstmD, true);
    // The printer name matches no printer, so the print exits 1 and the count must stay at 3.
    r = batch({QStringLiteral("print"), s("发票/销售发票"), QStringLiteral("-v"), values, QStringLiteral("--printer"),
               QStringLiteral("没有这台打印机")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(customers(), 3);

    // Setting on: the buyer is new and goes in once, however often it prints.
    for (int i = 0; i < 2; ++i) {
        r = batch(
            {QStringLiteral("print"), s("发票/销售发票"), QStringLiteral("-v"), values, QStringLiteral("-o"), pdf});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.contains(s("已在预置数据中增加 1 条记录")), i == 0) << r.out.toStdString();
        EXPECT_EQ(customers(), 4);
    }
    // "hzxh" are the initials of the new buyer 杭州西湖…. The single matching row shows that both
    // bound fields, name and address, were stored.
    r = batch({QStringLiteral("preset"), QStringLiteral("list"), s("客户"), QStringLiteral("--find"),
               QStringLiteral("hzxh")});
    EXPECT_EQ(r.out, s("名称,地址\n杭州西湖文具有限公司,杭州市西湖区文三路 388 号\n"));
}

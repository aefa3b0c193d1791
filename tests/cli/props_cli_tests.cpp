// zqbp-batch props on the built samples: every row of every item printed and
// set back through the same rows without changing a byte, and edits and
// refusals through the whole path.
#include "base/AtomicFile.h"
#include "model/ZqTemplate.h"
#include "tests/TestBatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using BatchRun = zqtest::BatchResult;

BatchRun batch(const QStringList& args) { return zqtest::runBatch(args); }

QString u8(const char* s) { return QString::fromUtf8(s); }

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class PropsCli : public ::testing::Test {
protected:
    // Runs the batch build command on samples/<stem>.json and writes the template into the
    // temporary directory. A failed build is only recorded with EXPECT, so the path is returned
    // even if no file was written.
    QString build(const QString& stem)
    {
        const QString out = dir.filePath(stem + QStringLiteral(".tpl"));
        const BatchRun r = batch({QStringLiteral("build"),
                                  QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + stem + QStringLiteral(".json"),
                                  QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return out;
    }
    // Removed with the fixture, so every template and output a test writes is gone after the test.
    QTemporaryDir dir;
};

} // namespace

// For each item of each template, the props output is fed back unchanged as --set rows. Both the
// echoed rows and the written bytes must equal the originals.
TEST_F(PropsCli, EveryRowOfEveryItemRoundTripsUnchanged)
{
    // The samples hold every item kind but the capital-amount box, which a
    // template of its own brings.
    const QString capitalJson = dir.filePath(QStringLiteral("capital.json"));
    zq::writeFileAtomic(
        capitalJson, QByteArrayLiteral(R"({"TempWidth":400,"TempHeight":100,"Items":[{"Kind":"itUpperCurrency","Name":)"
                                       R"("大写金额","XPos":10,"YPos":10,"Width":336,"Height":46,"High":8}]})"));
    const QString capitalTpl = dir.filePath(QStringLiteral("capital.tpl"));
    // ASSERT rather than EXPECT, because the loop below loads this template.
    ASSERT_EQ(batch({QStringLiteral("build"), capitalJson, QStringLiteral("-o"), capitalTpl}).status, 0);
    // A set, so a kind found in several templates counts once toward the total of 15 checked at
    // the end.
    QSet<int> kinds;
    for (const char* stem : {"invoice", "detail-invoice", "cheque", "label", "waybill", "receipt", "capital"}) {
        const QString tpl = qstrcmp(stem, "capital") == 0 ? capitalTpl : build(QString::fromLatin1(stem));
        TZqTemplate t;
        t.LoadFromFile(tpl);
        for (int i = 0; i < t.ItemCount(); ++i) {
            const QString name = t.Item(i)->Name();
            kinds.insert(t.Item(i)->Kind());
            // With no --set, props prints the item's rows, one "row=value" per line.
            const BatchRun shown = batch({QStringLiteral("props"), tpl, name});
            ASSERT_EQ(shown.status, 0) << name.toStdString() << ": " << shown.err.toStdString();
            QStringList args = {QStringLiteral("props"), tpl, name};
            // Each printed line becomes one --set argument. SkipEmptyParts drops the empty piece
            // after the final newline.
            for (const QString& line : shown.out.split(u'\n', Qt::SkipEmptyParts))
                args << QStringLiteral("--set") << line;
            // Every item overwrites the same output path; it is compared before the next item
            // writes it.
            const QString out = dir.filePath(QStringLiteral("back.tpl"));
            args << QStringLiteral("-o") << out;
            const BatchRun back = batch(args);
            ASSERT_EQ(back.status, 0) << name.toStdString() << ": " << back.err.toStdString();
            EXPECT_EQ(back.out, shown.out) << name.toStdString();
            // The byte comparison is the real test: any row that parses back to a different value
            // changes the file.
            EXPECT_EQ(bytesOf(out), bytesOf(tpl)) << stem << " " << name.toStdString();
        }
    }
    EXPECT_EQ(kinds.size(), 15); // the samples hold every item kind
}

TEST_F(PropsCli, SetsEditThroughTheRowsAndRefusalsWriteNothing)
{
    // The cheque sample is used for its currency item; the loop below keeps the first one it
    // finds.
    const QString tpl = build(QStringLiteral("cheque"));
    const QString out = dir.filePath(QStringLiteral("out.tpl"));
    TZqTemplate t;
    t.LoadFromFile(tpl);
    TZqItem* amount = nullptr;
    for (int i = 0; i < t.ItemCount() && !amount; ++i)
        if (t.Item(i)->Kind() == itCurrency)
            amount = t.Item(i);
    ASSERT_TRUE(amount);
    const QString name = amount->Name();

    // Two edits in one run, so both rows must apply and be echoed together.
    BatchRun r = batch({QStringLiteral("props"), tpl, name, QStringLiteral("--set"), u8("左边距=10"),
                        QStringLiteral("--set"), u8("显示/货币符号=全零"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The echo reads 10.05, not the 10 that was given: the value is rounded to what the template
    // stores, and it reads back as XPos 38.
    EXPECT_TRUE(r.out.contains(u8("位置(mm)/左边距=10.05\n")));
    EXPECT_TRUE(r.out.contains(u8("显示/货币符号=全零\n")));
    TZqTemplate back;
    back.LoadFromFile(out);
    EXPECT_EQ(back.GetItemByName(name)->XPos, 38);

    // Each case gives the arguments after the template path and a piece of text the error output
    // must contain.
    const struct {
        QStringList args;
        const char* message;
    } refused[] = {
        {{u8("没有这个")}, "没有名为"},
        {{name, QStringLiteral("--set"), u8("颜色=#000000")}, "没有属性"},
        {{name, QStringLiteral("--set"), u8("最高位=十"), QStringLiteral("--set"), u8("最低位=万")},
         "最高位不能低于最低位"},
        {{name, QStringLiteral("--set"), u8("左边距=99999")}, "XPos"},
        {{name, QStringLiteral("--set"), u8("字体=宋体")}, "字体"},
        {{name, QStringLiteral("--set"), u8("单元格微调=1")}, "对话框"},
        {{name, QStringLiteral("--set")}, "--set"},
    };
    // A damaged template is refused before anything is shown or written.
    QFile damaged(dir.filePath(QStringLiteral("damaged.tpl")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A valid template cut to its first 300 bytes.
    damaged.write(bytesOf(tpl).left(300));
    damaged.close();
    // Status 1 and empty stdout show the template is refused before any row is printed.
    r = batch({QStringLiteral("props"), damaged.fileName(), name, QStringLiteral("-o"), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());

    for (const auto& c : refused) {
        // Removed first, so the exists check below can only see a file this run wrote.
        QFile::remove(out);
        r = batch(QStringList{QStringLiteral("props"), tpl} + c.args + QStringList{QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(r.err.contains(u8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.message;
    }
}

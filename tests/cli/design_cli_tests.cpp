// zqbp-batch order, clip and paste, run as processes on built samples.
#include "base/AtomicFile.h"
#include "model/ZqTemplate.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

// Like Result in the other CLI tests, but both streams are decoded from UTF-8.
struct BatchRun {
    int status;
    QString out, err;
};

// Runs the batch executable with standard input closed and a two-minute wait; a crash or signal
// gives status -1.
BatchRun batch(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZQBP_BATCH), args);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Turns the UTF-8 bytes of a source literal into a QString, used for the Chinese item names.
QString u8(const char* s) { return QString::fromUtf8(s); }

} // namespace

class DesignCli : public ::testing::Test {
protected:
    // Every test starts from cheque.tpl built from the cheque sample. A failed build aborts the
    // test before its body runs.
    void SetUp() override
    {
        ASSERT_EQ(batch({QStringLiteral("build"), QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json"),
                         QStringLiteral("-o"), path("cheque.tpl")})
                      .status,
                  0);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

// order prints one "name(class)" line per input item, nine for the cheque, in input order.
TEST_F(DesignCli, OrderListsAndArranges)
{
    const BatchRun r = batch({QStringLiteral("order"), path("cheque.tpl")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], u8("支票号码(TZqComboBox)"));
    EXPECT_EQ(lines[1], u8("出票日期(TZqDate)"));
    EXPECT_EQ(lines[3], u8("收款人(TZqComboBox)"));
    EXPECT_EQ(lines[5], u8("金额大写(TZqEdit)"));

    // A template tabbing backwards is arranged by position and written back 0, 1, 2, ...
    TZqTemplate t;
    t.LoadFromFile(path("cheque.tpl"));
    // Orders of 100, 99, 98 and so on reverse the tab sequence, so the item last in the original
    // order, 密码, now comes first.
    for (int i = 0; i < t.ItemCount(); ++i)
        t.Item(i)->SetInputOrder(100 - i);
    t.SaveToFile(path("flat.tpl"));
    const BatchRun flat = batch({QStringLiteral("order"), path("flat.tpl")});
    EXPECT_TRUE(flat.out.startsWith(u8("密码(TZqPassword)\n"))) << flat.out.toStdString();
    // --auto orders the items by position and writes the result to arranged.tpl. Its listing must
    // equal the original one, both as printed and when the written file is listed again.
    const BatchRun arranged = batch({QStringLiteral("order"), path("flat.tpl"), QStringLiteral("--auto"),
                                     QStringLiteral("-o"), path("arranged.tpl")});
    ASSERT_EQ(arranged.status, 0) << arranged.err.toStdString();
    EXPECT_EQ(arranged.out, r.out);
    EXPECT_EQ(batch({QStringLiteral("order"), path("arranged.tpl")}).out, r.out);
    TZqTemplate back;
    back.LoadFromFile(path("arranged.tpl"));
    // Orders are written back from 0, so the ninth item, 密码, gets 8.
    EXPECT_EQ(back.GetItemByName(u8("密码"))->InputOrder(), 8);
}

// Two clipped items pasted at 20,250 get new names, printed one per line. The first lands exactly
// on the --at point and the second keeps its horizontal distance, 474 − 130 = 344 px, from it.
TEST_F(DesignCli, ClipAndPasteGiveFreshNames)
{
    const BatchRun clip = batch({QStringLiteral("clip"), path("cheque.tpl"), u8("收款人"), u8("金额小写"),
                                 QStringLiteral("-o"), path("block.bin")});
    ASSERT_EQ(clip.status, 0) << clip.err.toStdString();
    const BatchRun paste = batch({QStringLiteral("paste"), path("cheque.tpl"), path("block.bin"),
                                  QStringLiteral("--at"), QStringLiteral("20,250"), QStringLiteral("-o"),
                                  path("pasted.tpl")});
    ASSERT_EQ(paste.status, 0) << paste.err.toStdString();
    EXPECT_EQ(paste.out, u8("选择框1\n金额明细1\n"));
    TZqTemplate t;
    t.LoadFromFile(path("pasted.tpl"));
    const TZqItem* e = t.GetItemByName(u8("选择框1"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(QPoint(e->XPos, e->YPos), QPoint(20, 250));
    EXPECT_EQ(t.GetItemByName(u8("金额明细1"))->XPos, 20 + 474 - 130);
    // The cheque's input items hold orders 0 to 8, so the first pasted item takes 9.
    EXPECT_EQ(e->InputOrder(), 9); // after the cheque's nine input items

    // Refusals: one line on standard error, status 1, no output file.
    writeFileAtomic(path("bad.bin"), QByteArray("\x01\x00\x00\x00\x03\x40\x00\x00\x00", 9));
    // The refusals are invalid block data, a non-numeric x, a position past what a template may
    // hold, a large negative x, an unknown item name and the same item named twice.
    const BatchRun cases[] = {
        batch({QStringLiteral("paste"), path("cheque.tpl"), path("bad.bin"), QStringLiteral("-o"), path("no.tpl")}),
        batch({QStringLiteral("paste"), path("cheque.tpl"), path("block.bin"), QStringLiteral("--at"),
               QStringLiteral("x,1"), QStringLiteral("-o"), path("no.tpl")}),
        // Beyond the positions a template may hold: the file would never open again.
        batch({QStringLiteral("paste"), path("cheque.tpl"), path("block.bin"), QStringLiteral("--at"),
               QStringLiteral("191999,191999"), QStringLiteral("-o"), path("no.tpl")}),
        batch({QStringLiteral("paste"), path("cheque.tpl"), path("block.bin"), QStringLiteral("--at"),
               QStringLiteral("-999999999,0"), QStringLiteral("-o"), path("no.tpl")}),
        batch({QStringLiteral("clip"), path("cheque.tpl"), u8("没有"), QStringLiteral("-o"), path("no.bin")}),
        batch({QStringLiteral("clip"), path("cheque.tpl"), u8("金额小写"), u8("金额小写"), QStringLiteral("-o"),
               path("no.bin")}),
    };
    for (const BatchRun& r : cases) {
        EXPECT_EQ(r.status, 1);
        // Exactly one newline means the message is a single line ending in a line break.
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
    // Only the first and third refusals are checked for their message text; the rest are held to
    // status and line count.
    EXPECT_TRUE(cases[0].err.startsWith(u8("剪贴板中的数据无效"))) << cases[0].err.toStdString();
    EXPECT_TRUE(cases[2].err.startsWith(u8("粘贴的位置超出模板范围"))) << cases[2].err.toStdString();
    EXPECT_FALSE(QFile::exists(path("no.tpl")));
    EXPECT_FALSE(QFile::exists(path("no.bin")));
}

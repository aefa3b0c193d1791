// zqbp-batch scan as scripts use it: an image file to a template, a page from
// SANE's own test scanner, and refusals (a scanner that jams, a device that is
// not there, bad options) with status 1, a message and no file written.
#include "FormPainter.h"
#include "GuiApp.h"
#include "TestBatch.h"
#include "base/Rounding.h"
#include "model/ZqTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq::testforms;
using zqtest::runBatch;

namespace {

// A SANE configuration with only the test backend, its picture plain white
// (a blank sheet of 80 x 100 mm) and `readStatus` returned by every read.
QString saneConfig(const QTemporaryDir& dir, const QString& readStatus = QStringLiteral("Default"))
{
    // dll.conf names the backends SANE loads, and listing only "test" means --list-devices shows
    // just the test scanner, so its line starts with test:0.
    QFile dll(dir.filePath(QStringLiteral("dll.conf")));
    dll.open(QIODevice::WriteOnly);
    dll.write("test\n");
    QFile conf(dir.filePath(QStringLiteral("test.conf")));
    conf.open(QIODevice::WriteOnly);
    // The scan area of 0–80 mm by 0–100 mm here sets the 80 x 100 mm page that
    // APageFromSanesTestScanner checks.
    conf.write(
        "number_of_devices 1\nmode Color\ndepth 8\ntest-picture \"Solid white\"\n"
        "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
    // Every read returns this status: "Default" reads normally, while SANE_STATUS_JAMMED makes the
    // scan fail as a paper jam.
    conf.write(QStringLiteral("read-status-code \"%1\"\n").arg(readStatus).toUtf8());
    // Returns the folder for SANE_CONFIG_DIR, so the QTemporaryDir passed in must outlive every
    // run that uses it.
    return dir.path();
}

} // namespace

TEST(ScanCli, AnImageBecomesATemplateAndIsExplained)
{
    QTemporaryDir dir;
    const QString scan = dir.filePath(QStringLiteral("invoice.png")), out = dir.filePath(QStringLiteral("invoice.tpl"));
    QFile f(scan);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The image is a simulated clean scan of the "invoice" description, and the page size and item
    // count checked below are those of that description.
    f.write(SimulateScan(LoadDescription(QStringLiteral("invoice")), ScanKind::Clean));
    f.close();
    // --explain prints the page line and one tab-separated line per recognized item to standard
    // output, and -o writes the template file.
    const auto r = runBatch({QStringLiteral("scan"), scan, QStringLiteral("--explain"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("itGrid\t销售明细\t15.0,38.0,180.0,"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("itUpperCurrency\t金额大写"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("页面：210.0×148.0 mm，300 dpi（来自文件）"))) << r.out.toStdString();
    TZqTemplate t;
    t.LoadFromFile(out);
    EXPECT_EQ(t.TempWidth, zq::mmToPixels(210));
    EXPECT_EQ(t.TempHeight, zq::mmToPixels(148));
    EXPECT_TRUE(t.HasBkPic());
    EXPECT_EQ(t.ItemCount(), 7);
}

TEST(ScanCli, APageFromSanesTestScanner)
{
    QTemporaryDir dir, conf;
    // The variable must be set before runBatch so the scan finds the test backend, and it is unset
    // at the end so later tests see no SANE configuration.
    qputenv("SANE_CONFIG_DIR", saneConfig(conf).toLocal8Bit());
    const auto list = runBatch({QStringLiteral("scan"), QStringLiteral("--list-devices")});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("test:0\t"))) << list.out.toStdString();
    const QString out = dir.filePath(QStringLiteral("blank.tpl"));
    const auto r = runBatch({QStringLiteral("scan"), QStringLiteral("--device"), QStringLiteral("test:0"),
                             QStringLiteral("--dpi"), QStringLiteral("200"), QStringLiteral("--explain"),
                             QStringLiteral("-o"), out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("200 dpi"))) << r.out.toStdString();
    TZqTemplate t;
    t.LoadFromFile(out);
    // The 4-pixel tolerance allows for how the 80 x 100 mm area is rounded to whole pixels at 200
    // dpi.
    EXPECT_NEAR(t.TempWidth, zq::mmToPixels(80), 4);
    EXPECT_NEAR(t.TempHeight, zq::mmToPixels(100), 4);
    EXPECT_TRUE(t.HasBkPic());
    EXPECT_EQ(t.ItemCount(), 0) << "a blank sheet has no places to fill";
    qunsetenv("SANE_CONFIG_DIR");
}

TEST(ScanCli, RefusalsSayWhyAndWriteNothing)
{
    // dir holds the output and image files; jammed holds a SANE configuration whose reads all jam.
    QTemporaryDir dir, jammed;
    const QString out = dir.filePath(QStringLiteral("out.tpl"));
    const QString missing = dir.filePath(QStringLiteral("none.png"));
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    junk.open(QIODevice::WriteOnly);
    // The bytes begin with the PNG signature but are not a PNG, so the refusal must come from
    // decoding and not from the file type.
    junk.write("\x89PNG\r\n\x1a\n not really");
    junk.close();
    struct Case {
        const char* what;
        QStringList args;
        QString saneDir;
        const char* message;
    };
    // Both device cases share this configuration: test:0 exists but jams, and nosuch:0 is not in
    // it, so it cannot be opened.
    const QString jammedDir = saneConfig(jammed, QStringLiteral("SANE_STATUS_JAMMED"));
    // The option cases name a missing file, so their messages prove the options are checked before
    // the file is opened.
    const Case cases[] = {
        {"scanner jams", {QStringLiteral("--device"), QStringLiteral("test:0")}, jammedDir, "卡纸"},
        {"no such scanner", {QStringLiteral("--device"), QStringLiteral("nosuch:0")}, jammedDir, "无法打开扫描仪"},
        {"missing file", {missing}, {}, "无法打开文件"},
        {"damaged file", {junk.fileName()}, {}, "已损坏"},
        {"file and device", {missing, QStringLiteral("--device"), QStringLiteral("test:0")}, {}, "用法"},
        {"bad paper", {missing, QStringLiteral("--paper"), QStringLiteral("A4")}, {}, "--paper"},
        {"bad resolution", {missing, QStringLiteral("--dpi"), QStringLiteral("20")}, {}, "--dpi"},
        {"unknown option", {missing, QStringLiteral("--fast")}, {}, "未知的选项"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable is reset on every case so one case's scanner configuration never carries
        // into the next.
        if (c.saneDir.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", c.saneDir.toLocal8Bit());
        QStringList args{QStringLiteral("scan")};
        // All cases write to the same out path, so a file left by one case would also fail every
        // later case at the exists check.
        args << c.args << QStringLiteral("-o") << out;
        const auto r = runBatch(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    qunsetenv("SANE_CONFIG_DIR");
}

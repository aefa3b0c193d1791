// zqbp-batch driven as a user would: real files, real processes.
#include "base/AtomicFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

using namespace zq;

namespace {

// Holds the exit code of a normal exit, or -1 when the process ended by a crash or signal,
// together with the raw bytes of both output streams.
struct Result {
    int status;
    QByteArray out, err;
};

// Runs the batch executable named by the ZQBP_BATCH build definition with the given arguments and
// waits up to two minutes. The result of the wait is not checked, so the status comes from
// exitStatus and exitCode alone.
Result batch(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZQBP_BATCH), args);
    // Closing standard input gives the child an immediate end of file, so a command that reads
    // input cannot hold the test until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // A crashed or killed run maps to -1, so it can never satisfy a check for status 0 or 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Resolves a file under the source tree's samples folder, whose root comes from ZQBP_SOURCE_DIR at
// compile time.
QString sample(const char* name) { return QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + QLatin1String(name); }

} // namespace

// Each test gets its own fresh temporary directory, which QTemporaryDir removes with the fixture;
// path names a file inside it.
class Cli : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

// Each sample JSON is built to a.tpl, dumped back to JSON and rebuilt to b.tpl, and the two
// templates must match byte for byte, so dump keeps everything build reads. The same four file
// names are overwritten for every sample.
TEST_F(Cli, SamplesBuildDumpBuildByteForByte)
{
    // Only *.json files in the samples folder are taken. An empty list fails the test at once
    // rather than letting the loop pass with nothing checked.
    const QStringList samples = QDir(QStringLiteral(ZQBP_SOURCE_DIR "/samples")).entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(samples.isEmpty());
    for (const QString& s : samples) {
        // Every failure inside the loop is tagged with the sample's file name.
        SCOPED_TRACE(s.toStdString());
        const QString src = QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + s;
        Result b = batch({QStringLiteral("build"), src, QStringLiteral("-o"), path("a.tpl")});
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        Result d = batch({QStringLiteral("dump"), path("a.tpl")});
        ASSERT_EQ(d.status, 0) << d.err.toStdString();
        // Without -o, dump writes its JSON to standard output; those bytes become the input of the
        // second build.
        writeFileAtomic(path("a.json"), d.out);
        ASSERT_EQ(batch({QStringLiteral("build"), path("a.json"), QStringLiteral("-o"), path("b.tpl")}).status, 0);
        EXPECT_EQ(readWholeFile(path("a.tpl")), readWholeFile(path("b.tpl")));
    }
}

// Every invocation here must exit with status 1 and write something to standard error. Except for
// the unknown verb and the empty argument list, that message must be a single line once trimmed.
TEST_F(Cli, BadInputIsOneLineAndStatusOne)
{
    // The length 9 is given because the literal starts with a NUL byte, which would otherwise end
    // the array at the first byte.
    writeFileAtomic(path("bad.tpl"), QByteArray("\x00\x10garbage", 9));
    writeFileAtomic(path("kind.json"), R"({"Items":[{"Kind":"itNoSuch"}]})");
    // The cases are a corrupt template, a missing file, an item kind build does not know,
    // rendering the corrupt template, rendering the receipt JSON to a .gif path, an unknown verb
    // and no arguments at all.
    const QList<QStringList> cases = {
        {QStringLiteral("dump"), path("bad.tpl")},
        {QStringLiteral("dump"), path("missing.tpl")},
        {QStringLiteral("build"), path("kind.json"), QStringLiteral("-o"), path("x.tpl")},
        {QStringLiteral("render"), path("bad.tpl"), QStringLiteral("-o"), path("x.png")},
        {QStringLiteral("render"), sample("receipt.json"), QStringLiteral("-o"), path("x.gif")},
        {QStringLiteral("nosuchverb")},
        {},
    };
    for (const QStringList& args : cases) {
        const Result r = batch(args);
        EXPECT_EQ(r.status, 1) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        if (!args.isEmpty() && args[0] != u"nosuchverb") {
            EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
        }
    }
    // The failed build must not leave its -o target behind.
    EXPECT_FALSE(QFile::exists(path("x.tpl")));
    const Result v = batch({QStringLiteral("dump"), path("bad.tpl")});
    // The dump of the corrupt file must carry exactly this incompatible-version text.
    EXPECT_TRUE(QString::fromUtf8(v.err).contains(QStringLiteral("不兼容的版本!")));
}

// A 794 by 1123 px template at 96 px per inch is A4: 794 / 96 × 25.4 = 210.1 mm and 1123 / 96 ×
// 25.4 = 297.1 mm. pdftotext then reports where the printed word lands.
TEST_F(Cli, PrintedLabelLandsAtItsMillimetresInThePdf)
{
    // The test is skipped rather than failed when pdftotext is not on the search path.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 25.4 mm = 96 px from the left, 50.8 mm = 192 px from the top; left and top aligned.
    writeFileAtomic(path("pos.json"), R"({"TempWidth": 794, "TempHeight": 1123, "Items": [
        {"Kind":"itLabel","XPos":96,"YPos":192,"Width":300,"Height":40,"Caption":"HHHH","PrintSelf":1,
         "HorzAlign":0,"VertAlign":0,"FontName":"Arial","FontSize":-20},
        {"Kind":"itLabel","XPos":400,"YPos":192,"Width":300,"Height":40,"Caption":"SCREEN","PrintSelf":0}]})");
    ASSERT_EQ(batch({QStringLiteral("build"), path("pos.json"), QStringLiteral("-o"), path("pos.tpl")}).status, 0);
    const Result r = batch({QStringLiteral("render"), path("pos.tpl"), QStringLiteral("-o"), path("pos.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess p;
    // -bbox prints HTML with page and word elements whose coordinates are in PDF points from the
    // top left; "-" sends it to standard output.
    p.start(pdftotext, {QStringLiteral("-bbox"), path("pos.pdf"), QStringLiteral("-")});
    // The wait is not checked; an empty output fails at the page match instead.
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(html.contains(QStringLiteral("SCREEN"))); // screen-only labels stay off paper
    const QRegularExpression page(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const auto pm = page.match(html);
    ASSERT_TRUE(pm.hasMatch());
    // An A4 width of 210 mm is 210 / 25.4 × 72 ≈ 595.3 pt and the height is 297 mm ≈ 841.9 pt,
    // each allowed a one-point tolerance.
    EXPECT_NEAR(pm.captured(1).toDouble(), 210 / 25.4 * 72, 1.0);
    EXPECT_NEAR(pm.captured(2).toDouble(), 297 / 25.4 * 72, 1.0);
    // Matches the first word element whose text is exactly HHHH and captures its left and top
    // edges.
    const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>HHHH<)re"));
    const auto wm = word.match(html);
    ASSERT_TRUE(wm.hasMatch()) << html.toStdString();
    // Points become millimetres by dividing by 72 and multiplying by 25.4. For example, xMin 72 pt
    // gives 25.4 mm, which is XPos 96 px at 96 px per inch.
    const double xMm = wm.captured(1).toDouble() / 72 * 25.4;
    // The glyph box starts at the label's left edge (H has a small side bearing).
    EXPECT_NEAR(xMm, 25.4, 0.3);
    // The top edge gets a looser tolerance, 0.5 mm against 0.3 mm across.
    const double yMm = wm.captured(2).toDouble() / 72 * 25.4;
    EXPECT_NEAR(yMm, 50.8, 0.5);
}

// The receipt is rendered at --dpi 192, twice 96, so the PNG must be exactly twice 794 by 374,
// that is 1588 by 748 pixels.
TEST_F(Cli, RenderPngAtChosenResolution)
{
    ASSERT_EQ(batch({QStringLiteral("build"), sample("receipt.json"), QStringLiteral("-o"), path("r.tpl")}).status, 0);
    ASSERT_EQ(batch({QStringLiteral("render"), path("r.tpl"), QStringLiteral("--dpi"), QStringLiteral("192"),
                     QStringLiteral("--screen"), QStringLiteral("-o"), path("r.png")})
                  .status,
              0);
    QImage img(path("r.png"));
    EXPECT_EQ(img.size(), QSize(794 * 2, 374 * 2));
}

// Builds a template large enough that printing 100 copies is still running when a signal arrives.
// The signal is sent once a part file exists, and the test then expects neither the part file nor
// out.pdf to remain, for SIGTERM and for SIGINT alike.
TEST_F(Cli, KilledPrintLeavesNoPartFile)
{
    // A long run: the detail invoice's grid 500 times over, 100 copies.
    QJsonObject t = QJsonDocument::fromJson(readWholeFile(sample("detail-invoice.json"))).object();
    QJsonArray items;
    QJsonObject grid;
    // If the sample holds several itGrid items, the last one found is the one copied.
    for (const QJsonValue& v : t[QStringLiteral("Items")].toArray())
        if (v.toObject()[QStringLiteral("Kind")].toString() == u"itGrid")
            grid = v.toObject();
    for (int i = 0; i < 500; ++i) {
        // Each of the 500 copies gets its own name, 明细0 through 明细499.
        grid[QStringLiteral("Name")] = QStringLiteral("明细%1").arg(i);
        items.append(grid);
    }
    t[QStringLiteral("Items")] = items;
    t.remove(QStringLiteral("Expressions"));
    writeFileAtomic(path("long.json"), QJsonDocument(t).toJson());
    ASSERT_EQ(batch({QStringLiteral("build"), path("long.json"), QStringLiteral("-o"), path("long.tpl")}).status, 0);

    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // ZQBP_DATA points the print run at the temporary directory instead of the user's data
        // folder.
        env.insert(QStringLiteral("ZQBP_DATA"), dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZQBP_BATCH), {QStringLiteral("print"), path("long.tpl"), QStringLiteral("-o"),
                                             path("out.pdf"), QStringLiteral("--copies"), QStringLiteral("100")});
        ASSERT_TRUE(p.waitForStarted());
        // Killed while the pages are being written aside.
        QElapsedTimer waited;
        waited.start();
        // Lists the temporary files the print run writes beside its target, named out.pdf.part-*.
        auto parts = [&] { return QDir(dir.path()).entryList({QStringLiteral("out.pdf.part-*")}); };
        // Polls every 20 ms until a part file appears, the process ends or two minutes pass.
        while (parts().isEmpty() && p.state() == QProcess::Running && waited.elapsed() < 120000)
            QThread::msleep(20);
        // Exactly one part file must exist when the signal is sent. If the run ended first, its
        // standard error is shown.
        ASSERT_EQ(parts().size(), 1) << p.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit); // ended by the signal, as it would have been
        // Together with CrashExit this checks that the part file is gone even though the process
        // was ended by the signal, not by a normal exit.
        EXPECT_TRUE(parts().isEmpty()) << parts().join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(path("out.pdf")));
    }
}

// A freshly initialised data folder passes db check. Once the last byte of Data.db is cut off,
// check must exit 1, report 损坏 on standard error and print nothing on standard output.
TEST_F(Cli, DbCheckReportsADamagedFile)
{
    const QString data = path("Data");
    ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("init"), data}).status, 0);
    ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("check"), data}).status, 0);
    QByteArray bytes = readWholeFile(data + QStringLiteral("/Data.db"));
    bytes.chop(1);
    {
        QFile f(data + QStringLiteral("/Data.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    const Result r = batch({QStringLiteral("db"), QStringLiteral("check"), data});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("损坏"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// zqbp-batch check: the designer's check before "确认" as a process, one
// problem per line and status 1 when there is one.
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CheckRun {
    int status;
    QString out, err;
};

CheckRun check(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZQBP_BATCH), QStringList{QStringLiteral("check")} + args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString u8(const char* s) { return QString::fromUtf8(s); }

void addEdit(TZqTemplate& t, const char* name)
{
    auto e = CreateItem(itEdit, true);
    e->SetNameRaw(u8(name));
    static_cast<TZqEdit&>(*e).OnlyDigit = 1;
    t.AddItem(std::move(e));
}

} // namespace

TEST(CheckCli, ReportsEveryProblemOnItsOwnLine)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tpl"));
    const QString bad = dir.filePath(QStringLiteral("bad.tpl"));
    {
        TZqTemplate t;
        addEdit(t, "a");
        addEdit(t, "b");
        t.AddFormula(QStringLiteral("b"), QStringLiteral("a * 2"));
        t.SaveToFile(good);
        addEdit(t, "B");
        addEdit(t, "");
        t.Item(0)->SetNameRaw(QStringLiteral("x")); // the formula reads a name nobody has now
        t.SaveToFile(bad);
    }
    CheckRun r = check({good});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    r = check({bad});
    EXPECT_EQ(r.status, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_EQ(lines[0], u8("Item名称冲突：“b”与“B”"));
    EXPECT_EQ(lines[1], u8("Item名称未定义：第 4 项"));
    EXPECT_TRUE(lines[2].startsWith(u8("为【b】定义的公式语法错误，公式内容【A*2】 "))) << lines[2].toStdString();

    // A plain template is no cheque template.
    r = check({good, QStringLiteral("--cheque")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, u8("缺少支票号码部件\n"));

    // A damaged file and a wrong option are refused with a message, no problem lines.
    const QString junk = dir.filePath(QStringLiteral("junk.tpl"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02garbage");
    f.close();
    r = check({junk});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith(u8("打开文件失败："))) << r.err.toStdString();
    r = check({good, QStringLiteral("--nope")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--nope")));
}

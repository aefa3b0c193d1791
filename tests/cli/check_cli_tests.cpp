// zqbp-batch check: the designer's check before "确认" as a process, one
// problem per line and status 1 when there is one.
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the exit status and both output streams of one run of the tool.
struct CheckRun {
    int status;
    QString out, err;
};

// Runs the built tool as a separate process and waits up to two minutes. A run that does not exit
// normally reports -1, which matches neither 0 nor 1.
CheckRun batch(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZQBP_BATCH), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

CheckRun check(const QStringList& args) { return batch(QStringList{QStringLiteral("check")} + args); }

QString u8(const char* s) { return QString::fromUtf8(s); }

// The item is added with the given name, which may be empty or differ from another only in case.
void addEdit(TZqTemplate& t, const char* name)
{
    auto e = CreateItem(itEdit, true);
    e->SetNameRaw(u8(name));
    static_cast<TZqEdit&>(*e).OnlyDigit = 1;
    t.AddItem(std::move(e));
}

} // namespace

// The good file has a and b, with b computed as a * 2. The bad file adds B, which clashes with b,
// an unnamed fourth item, and renames a so the formula reads an undefined name. The three problems
// come out in that order, and the formula is echoed as A*2.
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
    // These bytes are not a template file, so opening it must fail.
    f.write("\x01\x02garbage");
    f.close();
    r = check({junk});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // A file that cannot be opened is reported on standard error, and no problem lines are
    // printed.
    EXPECT_TRUE(r.err.startsWith(u8("打开文件失败："))) << r.err.toStdString();
    r = check({good, QStringLiteral("--nope")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--nope")));
}

// The samples a first start brings pass the designer's check (the cheque the
// cheque check too) and carry a day's work: what is typed computes the rest.
TEST(CheckCli, TheSamplesPassTheCheckAndCompute)
{
    // The samples are the .tpl files produced by the build.
    const QString samples = QStringLiteral(ZQBP_BUILD_SAMPLES "/");
    for (const char* stem : {"cheque", "invoice", "detail-invoice", "receipt", "waybill", "label"}) {
        const QString tpl = samples + QLatin1String(stem) + QStringLiteral(".tpl");
        // Only the cheque sample is also put through the cheque check.
        const CheckRun r = qstrcmp(stem, "cheque") == 0 ? check({tpl, QStringLiteral("--cheque")}) : check({tpl});
        EXPECT_EQ(r.status, 0) << stem << ": " << r.out.toStdString() << r.err.toStdString();
    }
    QTemporaryDir dir;
    // Writes the values text to one file, truncating it on every call, then runs eval on the
    // sample. It returns the output lines of name=value, with --display added when asked.
    const auto eval = [&](const char* stem, const char* values, bool display) {
        const QString file = dir.filePath(QStringLiteral("v.values"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(values);
        f.close();
        QStringList args{QStringLiteral("eval"), samples + QLatin1String(stem) + QStringLiteral(".tpl"),
                         QStringLiteral("-v"), file};
        if (display)
            args << QStringLiteral("--display");
        const CheckRun r = batch(args);
        EXPECT_EQ(r.status, 0) << stem << ": " << r.err.toStdString();
        return r.out.split(u'\n');
    };
    // 20 × 128.5 = 2570 and 150 × 2.8 = 420, so the total is 2990. Without --display, 合计大写 also
    // shows the plain number.
    const QStringList invoice = eval("invoice", "数量1=20\n单价1=128.5\n数量2=150\n单价2=2.8\n", false);
    for (const char* line : {"金额1=2570", "金额2=420", "合计=2990", "合计大写=2990"})
        EXPECT_TRUE(invoice.contains(u8(line))) << line << "\n" << invoice.join(u'\n').toStdString();
    // With --display, the total in words appears.
    const QStringList words = eval("invoice", "数量1=20\n单价1=128.5\n数量2=150\n单价2=2.8\n", true);
    EXPECT_TRUE(words.join(u'\n').contains(u8("贰仟玖佰玖拾元"))) << words.join(u'\n').toStdString();
    // Nothing typed: nothing computed shows, and no formula fails.
    const QStringList empty = eval("invoice", "", true);
    // With no input, the computed fields are still listed, with empty values.
    EXPECT_TRUE(empty.contains(u8("合计="))) << empty.join(u'\n').toStdString();
    EXPECT_TRUE(empty.contains(u8("合计大写="))) << empty.join(u'\n').toStdString();
    const QStringList receipt = eval("receipt", "金额=1234.5\n", true);
    EXPECT_TRUE(receipt.join(u'\n').contains(u8("壹仟贰佰叁拾肆元伍角"))) << receipt.join(u'\n').toStdString();
    // The vertical waybill field carries the same text as the typed waybill number.
    const QStringList waybill = eval("waybill", "运单号=SD2026121400021\n", false);
    EXPECT_TRUE(waybill.contains(u8("运单号竖=SD2026121400021"))) << waybill.join(u'\n').toStdString();
}

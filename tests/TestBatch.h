#pragma once
// Runs the built zqbp-batch as a script does: a process of its own on a data
// folder (ZQBP_DATA; empty: the inherited environment), with `input` on its
// standard input. The test program defines ZQBP_BATCH.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zqtest {

struct BatchResult {
    int status = -1; // -1: the process crashed or did not finish
    QString out, err;
};

inline BatchResult runBatch(const QStringList& args, const QString& dataFolder = {}, const QByteArray& input = {})
{
    QProcess p;
    if (!dataFolder.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQBP_DATA"), dataFolder);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(ZQBP_BATCH), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace zqtest

// "zqbp-batch scan": handed to zqbp-scan, which alone loads the recognition's
// libraries; its output, messages and status are ours. It lies beside this
// program in a build, in the private program folder of an install.
#include "Commands.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace zq::cli {

int runScan(const QStringList& args)
{
    const QString dir = QCoreApplication::applicationDirPath();
    QString helper = dir + QStringLiteral("/zqbp-scan");
    if (!QFileInfo(helper).isExecutable())
        helper = dir + QStringLiteral("/" ZQBP_LIBEXEC_FROM_BIN "/zqbp-scan");
    if (!QFileInfo(helper).isExecutable())
        throw Error(QStringLiteral("找不到识别程序：%1").arg(QFileInfo(helper).absoluteFilePath()));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(helper, args);
    if (!p.waitForStarted(-1))
        throw Error(QStringLiteral("无法启动识别程序：%1").arg(helper));
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        throw Error(QStringLiteral("识别程序意外中止"));
    return p.exitCode();
}

} // namespace zq::cli

// The output helpers every verb uses: UTF-8 on standard output and error, and
// option values (zqbp-batch and zqbp-scan).
#include "Commands.h"

#include "base/Error.h"

#include <cstdio>

namespace zq::cli {

void out(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

void err(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

QString optionValue(const QStringList& args, qsizetype& i)
{
    if (i + 1 >= args.size())
        throw Error(QStringLiteral("选项 %1 缺少参数").arg(args[i]));
    return args[++i];
}

} // namespace zq::cli

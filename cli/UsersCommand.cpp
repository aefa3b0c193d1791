// users list | add NAME [--admin] | passwd NAME | remove NAME: the users of the
// data folder's database, as the user manager keeps them. A password is read
// from the first line of standard input, never from the command line, where
// other users of the computer could see it.
#include "Commands.h"

#include "app/Users.h"
#include "base/Error.h"

#include <QFile>

namespace zq::cli {
namespace {

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

TUserRow existingUser(Database& db, const QString& name)
{
    const std::optional<TUserRow> u = FindUser(db, name.trimmed());
    if (!u)
        throw Error(QStringLiteral("没有名为“%1”的用户").arg(name));
    return *u;
}

QString passwordFromStdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取标准输入"));
    QByteArray line = in.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

int runUsers(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch users list | add NAME [--admin] | passwd NAME | remove NAME");
    if (args.isEmpty())
        throw Error(usage);
    const QString& verb = args[0];
    Database& db = GetDataConnection();
    if (verb == u"list" && args.size() == 1) {
        out(QStringLiteral("Name,Admin\n"));
        for (const TUserRow& u : ListUsers(db))
            out(QStringLiteral("%1,%2\n").arg(csvField(u.Name), u.IsAdmin ? QStringLiteral("Y") : QStringLiteral("N")));
        return 0;
    }
    if (verb == u"add" && (args.size() == 2 || (args.size() == 3 && args[2] == u"--admin"))) {
        out(QStringLiteral("%1\n").arg(AddUser(db, args[1], args.size() == 3)));
        return 0;
    }
    if (verb == u"passwd" && args.size() == 2) {
        const TUserRow u = existingUser(db, args[1]);
        SetUserPassword(db, u.Id, passwordFromStdin());
        return 0;
    }
    if (verb == u"remove" && args.size() == 2) {
        DeleteUser(db, existingUser(db, args[1]));
        return 0;
    }
    throw Error(usage);
}

} // namespace zq::cli

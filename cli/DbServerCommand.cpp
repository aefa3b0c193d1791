// zqbp-batch db init --server URL | db check --server URL | db copy FOLDER --server URL:
// the shared server database of an office. URL as libpq takes it; the
// password comes from ~/.pgpass or PGPASSWORD, never from the command line.
#include "Commands.h"

#include "base/Error.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/DbServer.h"

#include <QDir>
#include <QFileInfo>

namespace zq::cli {

// Returns true when "--server" appears anywhere in args or the first argument is "copy". For
// example {"check","--server",URL} and {"copy","DIR"} both qualify; the second has no URL, so
// runDbServer rejects it with the usage text.
bool isServerDbCommand(const QStringList& args)
{
    return args.contains(QStringLiteral("--server")) || (!args.isEmpty() && args[0] == u"copy");
}

int runDbServer(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "usage: zqbp-batch db init|check --server postgresql://USER@HOST:PORT/NAME\n"
        "       zqbp-batch db copy DATA_FOLDER --server postgresql://USER@HOST:PORT/NAME");
    QStringList positional;
    QString url;
    // Splits the arguments into the one --server value and the positional words. Options and words
    // may come in any order.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--server") {
            // A trailing --server with no value, or a second --server, is refused rather than
            // silently taking the last one.
            if (i + 1 >= args.size() || !url.isEmpty())
                throw Error(usage);
            url = args[++i];
        } else {
            positional.append(args[i]);
        }
    }
    if (url.isEmpty() || positional.isEmpty())
        throw Error(usage);
    // The URL is parsed before the verb is looked at, so a malformed URL is reported even when the
    // verb is also wrong.
    const ServerAddress server = parseServerUrl(url);
    const QString verb = positional[0];
    // Each verb demands its exact word count. For example "init extra" matches no branch and ends
    // in the usage error.
    if (verb == u"init" && positional.size() == 1) {
        Database::createOnServer(server);
        out(QStringLiteral("created %1\n").arg(server.describe()));
        return 0;
    }
    if (verb == u"check" && positional.size() == 1) {
        Database db(server);
        const QStringList problems = db.checkSchema();
        for (const QString& p : problems)
            err(p + u'\n');
        // Every problem goes to stderr and the exit code is 1. The "ok" line is written only when
        // the schema check found nothing.
        if (!problems.isEmpty())
            return 1;
        out(QStringLiteral("ok %1\n").arg(server.describe()));
        return 0;
    }
    if (verb == u"copy" && positional.size() == 2) {
        // The source is the database file named kDatabaseFileName inside DATA_FOLDER. A relative
        // folder is resolved against the current directory.
        const QString file = QDir(positional[1]).absoluteFilePath(QString::fromUtf16(kDatabaseFileName));
        Database from(file);
        Database to(server);
        for (const CopiedTable& t : copyToServer(from, to))
            out(QStringLiteral("%1\t%2\n").arg(t.Table).arg(t.Rows));
        out(QStringLiteral("copied %1 to %2\n").arg(QDir::toNativeSeparators(file), server.describe()));
        return 0;
    }
    throw Error(usage);
}

} // namespace zq::cli

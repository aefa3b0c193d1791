// zqbp-batch db init [--samples] [FOLDER] | db check [FOLDER]: makes a new data
// folder with the empty database (with --samples also the sample library, as the
// program's first run has it), or checks an existing one: first the file itself
// (the engine's integrity check) and the schema, both reported. The check writes
// no data (closing it folds a log left behind into the file, as any last
// connection does), and also works on read-only media.
#include "Commands.h"

#include "base/Error.h"
#include "base/SysError.h"
#include "library/SampleLibrary.h"
#include "preset/SamplePresets.h"
#include "store/DataFolder.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>

namespace zq::cli {

int runDb(const QStringList& given)
{
    if (isServerDbCommand(given))
        return runDbServer(given);
    QStringList args = given;
    const bool samples = args.size() >= 2 && args[0] == u"init" && args[1] == u"--samples";
    if (samples)
        args.removeAt(1);
    if (args.isEmpty() || args.size() > 2 || (args[0] != u"init" && args[0] != u"check"))
        throw Error(QStringLiteral("usage: zqbp-batch db init [--samples] [DATA_FOLDER] | db check [DATA_FOLDER]"));
    const QString folder = args.size() == 2 ? QDir(args[1]).absolutePath() : dataFolder();
    const QString file = folder + u'/' + QString::fromUtf16(kDatabaseFileName);
    if (args[0] == u"init") {
        Database::createDataFolder(folder);
        out(QStringLiteral("created %1\n").arg(QDir::toNativeSeparators(file)));
        if (samples) {
            const QString from = SampleTemplatesFolder();
            if (from.isEmpty())
                throw Error(QStringLiteral("the sample templates are not installed"));
            for (const QString& name : InstallSampleLibrary(folder, from))
                out(QStringLiteral("sample %1\n").arg(name));
            Database db(file);
            InstallSampleCustomers(db);
            out(QStringLiteral("preset %1\n").arg(QString::fromUtf16(kSampleCustomerTable)));
        }
        return 0;
    }
    QStringList problems;
    {
        // On media that take writes the connection is an ordinary one, so that
        // closing it removes the log and shared-memory files as any last
        // connection does; a read-only one would leave them behind.
        const bool writable = folderWriteProblem(folder).isEmpty();
        Database db(file, writable ? Database::Access::ReadWrite : Database::Access::ReadOnly);
        problems = db.checkIntegrity();
        // The schema too: damage and a missing table are two things to mend.
        try {
            problems += db.checkSchema();
        } catch (const Error& e) {
            problems.append(QStringLiteral("无法检查数据库结构：%1").arg(e.message()));
        }
    }
    for (const QString& p : problems)
        err(p + u'\n');
    if (!problems.isEmpty())
        return 1;
    out(QStringLiteral("ok %1\n").arg(QDir::toNativeSeparators(file)));
    return 0;
}

} // namespace zq::cli

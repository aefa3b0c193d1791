#include "Startup.h"

#include "library/SampleLibrary.h"
#include "platform/SingleInstance.h"
#include "records/PrintRecords.h"

namespace zq {

bool HandOverToRunningCopy(SingleInstance& instance, const Settings& settings, const QStringList& args)
{
    if (settings.get(settings::IterativeExec))
        return false;
    return instance.handOverOrListen(args);
}

std::optional<LoggedInUser> StartSession(const LoginFn& login, int* pendingWritten)
{
    const QString folder = prepareLibraryDataFolder();
    Database& db = GetDataConnection();
    const int written = FlushPendingRecords(folder, db);
    if (pendingWritten)
        *pendingWritten = written;
    Settings settings;
    return login(db, settings);
}

} // namespace zq

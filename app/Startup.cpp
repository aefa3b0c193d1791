#include "Startup.h"

#include "base/Error.h"
#include "library/SampleLibrary.h"
#include "platform/SingleInstance.h"
#include "preset/SamplePresets.h"
#include "records/PrintRecords.h"
#include "store/DataFolder.h"

#include <QFileInfo>

namespace zq {

bool HandOverToRunningCopy(SingleInstance& instance, const Settings& settings, const QStringList& args)
{
    if (settings.get(settings::IterativeExec))
        return false;
    return instance.handOverOrListen(args);
}

std::optional<LoggedInUser> StartSession(const LoginFn& login, int* pendingWritten, QString* pendingProblem)
{
    const bool firstRun = !QFileInfo::exists(dataFolder());
    const QString folder = prepareLibraryDataFolder();
    Database& db = GetDataConnection();
    if (firstRun)
        InstallSampleCustomers(db);
    // Pages that still cannot be written (a damaged pending file) are the
    // user's to look at; they do not keep the program from starting.
    int written = 0;
    try {
        written = FlushPendingRecords(folder, db);
    } catch (const Error& e) {
        if (!pendingProblem)
            throw;
        *pendingProblem = e.message();
    }
    if (pendingWritten)
        *pendingWritten = written;
    Settings settings;
    return login(db, settings);
}

} // namespace zq

#include "Startup.h"

#include "PeerStubs.h"
#include "platform/SingleInstance.h"
#include "store/DataFolder.h"

#include <QHostInfo>

namespace zq {

bool HandOverToRunningCopy(SingleInstance& instance, const Settings& settings, const QStringList& args)
{
    if (settings.get(settings::IterativeExec))
        return false;
    return instance.handOverOrListen(args);
}

std::optional<LoggedInUser> StartSession(const LoginFn& login, int* pendingWritten)
{
    const QString folder = prepareDataFolder();
    Database& db = GetDataConnection();
    const int written = FlushPendingRecords(folder, db);
    if (pendingWritten)
        *pendingWritten = written;
    Settings settings;
    const std::optional<QString> name = login(db, settings);
    if (!name)
        return std::nullopt;
    return LoggedInUser{*name, IsAdminUser(db, *name)};
}

bool IsAdminUser(Database& db, const QString& name)
{
    Rows r = db.query(QStringLiteral("select Admin from [User] where [Name] = ?"), {name});
    return r.next() && r.text(u"Admin") == u"Y";
}

QString ComputerName() { return QHostInfo::localHostName().left(255); }

} // namespace zq

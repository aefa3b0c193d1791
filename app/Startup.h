#pragma once
// The start-up driver's steps that need no window: the single running copy,
// the data folder and the database, the pending print records, the login.
#include "app/Login.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zq {

class SingleInstance;

using LoggedInUser = TLoginUser;

// Unless the settings allow several copies, hands the command line over to a
// running copy; true when this process should end now. Otherwise `instance`
// listens for later starts.
bool HandOverToRunningCopy(SingleInstance& instance, const Settings& settings, const QStringList& args);

// The data folder (made on the first run with the sample library), the one connection, the print
// records a failed write left pending, then the login. Nothing when the user
// gave up the login. Errors (zq::Error) carry the message to show.
using LoginFn = std::function<std::optional<TLoginUser>(Database& db, Settings& settings)>;
std::optional<LoggedInUser> StartSession(const LoginFn& login, int* pendingWritten = nullptr);

} // namespace zq

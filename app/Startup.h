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
// gave up the login. Errors (zq::Error) carry the message to show; a server
// that is down or refuses is one of them (naming it and the reason), never a
// reason to use the data folder's file instead. Pending records that cannot be
// written yet go to `pendingProblem` when given (the session starts all the
// same), else they are an error too.
using LoginFn = std::function<std::optional<TLoginUser>(Database& db, Settings& settings)>;
std::optional<LoggedInUser> StartSession(const LoginFn& login, int* pendingWritten = nullptr,
                                         QString* pendingProblem = nullptr);

} // namespace zq

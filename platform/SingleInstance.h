#pragma once
// One running copy per user and data folder. The first copy listens on a
// local socket; a later start connects, hands over its command line and ends.
// A lock file around the look-up and the listen keeps two copies started at
// the same moment from both becoming the first; a socket left by a crashed
// copy is removed before listening.
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace zq {

class SingleInstance : public QObject {
public:
    // The server name is derived from `key` (the data folder) and the user.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    const QString& serverName() const { return m_name; }

    // When another copy is running: sends it `args` and returns true (this
    // process should end). Otherwise starts listening and returns false.
    // Throws zq::Error when neither works.
    bool handOverOrListen(const QStringList& args);

    // Called in the running copy with the command line of each later start.
    std::function<void(const QStringList& args)> OnActivate;

    // The server name for a key, for tests that look for the running copy.
    static QString serverNameFor(const QString& key);

private:
    bool sendTo(const QStringList& args);
    void readClient(class QLocalSocket* socket);

    QString m_name;
    QLocalServer m_server;
};

// Ends the program in order when the session ends or the system asks it to
// stop (SIGTERM, SIGHUP): `handler` runs on the event loop, never inside the
// signal handler.
void onTerminationRequest(std::function<void()> handler);

} // namespace zq

/*
 * Keeps one running copy per user and key. handOverOrListen holds a lock file while it tries to
 * reach a running copy's local server through sendTo, and only when that fails does it remove any
 * leftover server name and listen. A listening copy parses each client's magic text and argument
 * list in readClient and passes the arguments to OnActivate. onTerminationRequest turns SIGTERM
 * and SIGHUP into a byte on a socket pair whose read end a QSocketNotifier watches, so the handler
 * runs on the event loop.
 */
#include "SingleInstance.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace zq {
namespace {

// The first thing a later copy sends; anything else on the socket is ignored.
constexpr char kMagic[] = "zqbp-activate/1";
// Bounds, in milliseconds, each connect, write and disconnect wait and the wait for the lock file.
constexpr int kTimeoutMs = 3000;

} // namespace

QString SingleInstance::serverNameFor(const QString& key)
{
    // The newline keeps the user and the path apart, and cleanPath gives "/d/./x/" and "/d/x" the
    // same name. Only the first 16 hex digits of the SHA-1 are kept.
    const QByteArray id = (qEnvironmentVariable("USER") + u'\n' + QDir::cleanPath(key)).toUtf8();
    return QStringLiteral("zqbp-")
           + QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(16));
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_name(serverNameFor(key))
{
    // Limits access to the socket to the user running this copy.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every queued connection, since one newConnection signal can stand for several.
        while (QLocalSocket* s = m_server.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] { readClient(s); });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::sendTo(const QStringList& args)
{
    QLocalSocket s;
    s.connectToServer(m_name);
    if (!s.waitForConnected(kTimeoutMs))
        return false;
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << QByteArray(kMagic) << args;
    s.write(block);
    if (!s.waitForBytesWritten(kTimeoutMs))
        return false;
    s.disconnectFromServer();
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(kTimeoutMs);
    return true;
}

bool SingleInstance::handOverOrListen(const QStringList& args)
{
    // The lock is released when `lock` is destroyed on return, which comes after the listen. A
    // second copy started at the same moment therefore waits here until this one listens or hands
    // over. A lock older than ten seconds counts as stale.
    QLockFile lock(QDir::tempPath() + u'/' + m_name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(kTimeoutMs); // a copy stuck while holding it must not keep this one from starting
    if (sendTo(args))
        return true;
    QLocalServer::removeServer(m_name); // left by a copy that did not end in order
    if (!m_server.listen(m_name))
        throw Error(QStringLiteral("无法启动本软件：%1").arg(m_server.errorString()));
    return false;
}

void SingleInstance::readClient(QLocalSocket* socket)
{
    QDataStream in(socket);
    in.startTransaction();
    QByteArray magic;
    QStringList args;
    in >> magic >> args;
    // A failed commit rewinds the stream, so the next readyRead parses from the magic text again.
    if (!in.commitTransaction())
        return; // wait for the rest
    if (magic == kMagic && OnActivate)
        OnActivate(args);
    socket->disconnectFromServer();
}

// ---------------------------------------------------------------- termination

namespace {
// The signal handler writes to [1] and the event loop reads [0]. Both stay -1 until the first call
// creates the pair.
int g_signalPipe[2] = {-1, -1};

// Only a single write happens here, so no Qt call is made inside the signal handler.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

void onTerminationRequest(std::function<void()> handler)
{
    // The pair is created once. If that fails, no handler is installed and the signals keep their
    // default action.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        handler();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls that the signals interrupt instead of failing them.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace zq

#include "SysError.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace zq {

QString systemErrorText(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("超出磁盘配额");
#endif
    case EROFS: return QStringLiteral("文件夹只读");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case ENOENT: return QStringLiteral("文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径不是文件夹");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case EEXIST: return QStringLiteral("文件已存在");
    case EIO: return QStringLiteral("磁盘读写错误");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString folderWriteProblem(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    struct statvfs fs {};
    if (::statvfs(dir.constData(), &fs) != 0)
        return systemErrorText(errno);
    if (fs.f_flag & ST_RDONLY)
        return systemErrorText(EROFS);
    // A nearly full disk: less than one block left for the writer.
    if (fs.f_bavail == 0)
        return systemErrorText(ENOSPC);
    if (::access(dir.constData(), W_OK) != 0)
        return systemErrorText(errno);
    return {};
}

QString writeFailureReason(const QString& folder, const QString& fallback)
{
    const QString probe = folderWriteProblem(folder);
    return probe.isEmpty() ? fallback : probe;
}

// ---------------------------------------------------------------- files aside

namespace {

// What the signal handler may touch: fixed buffers and atomic flags only.
constexpr int kSlots = 8;
constexpr size_t kPathMax = 4096;
char g_paths[kSlots][kPathMax];
std::atomic<bool> g_used[kSlots];
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};
std::atomic<bool> g_installed{false};

extern "C" void removeAsideFiles(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load())
            ::unlink(g_paths[i]);
    // Then end as the signal would have ended the process.
    for (int k = 0; k < 2; ++k)
        if (kSignals[k] == sig)
            ::sigaction(sig, &g_previous[k], nullptr);
    ::raise(sig);
}

void installHandlers()
{
    if (g_installed.exchange(true))
        return;
    for (int k = 0; k < 2; ++k) {
        struct sigaction now {};
        now.sa_handler = removeAsideFiles;
        sigemptyset(&now.sa_mask);
        ::sigaction(kSignals[k], nullptr, &g_previous[k]);
        // A process that ignores the signal keeps ignoring it; one with a
        // handler of its own keeps it (it ends through the usual paths).
        if (g_previous[k].sa_handler == SIG_DFL && !(g_previous[k].sa_flags & SA_SIGINFO))
            ::sigaction(kSignals[k], &now, nullptr);
    }
}

int claimSlot(const QByteArray& path)
{
    if (path.size() + 1 > static_cast<qsizetype>(kPathMax))
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load())
            continue;
        std::memcpy(g_paths[i], path.constData(), static_cast<size_t>(path.size()) + 1);
        g_used[i].store(true);
        return i;
    }
    return -1; // more files aside at once than slots: still removed on failure, not on a signal
}

} // namespace

[[noreturn]] static void writeFailed(const QString& target, int code)
{
    QString why = systemErrorText(code);
    if (code == ENOSPC || code == EIO)
        why = writeFailureReason(QFileInfo(target).absolutePath(), why);
    throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(target), why));
}

AsideFile::AsideFile(const QString& target) : m_target(target)
{
    const QFileInfo fi(target);
    // The new file is renamed over the target: a device ("/dev/null"), a pipe
    // or a folder there would be replaced by a plain file, for everyone.
    if (fi.exists() && !fi.isFile())
        throw Error(QStringLiteral("无法写入“%1”：它不是普通文件").arg(QDir::toNativeSeparators(target)));
    const QDir dir = fi.absoluteDir();
    const QString prefix = fi.fileName() + QStringLiteral(".part-");
    static const QRegularExpression suffix(QStringLiteral("^[0-9a-f]{8}$"));
    for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        if (suffix.match(QStringView(name).mid(prefix.size())).hasMatch())
            QFile::remove(dir.filePath(name));

    m_path = dir.filePath(prefix + QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QByteArray name = QFile::encodeName(m_path);
    // Registered before the file exists: a signal arriving just after it is
    // made still removes it (unlinking a name not made yet is harmless).
    installHandlers();
    m_slot = claimSlot(name);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        if (m_slot >= 0)
            g_used[m_slot].store(false);
        writeFailed(target, code);
    }
    ::close(fd);
}

AsideFile::~AsideFile()
{
    if (!m_done)
        QFile::remove(m_path);
    if (m_slot >= 0)
        g_used[m_slot].store(false);
}

void AsideFile::commit()
{
    const QByteArray from = QFile::encodeName(m_path), to = QFile::encodeName(m_target);
    auto fail = [&](int code) { writeFailed(m_target, code); };
    // On the disk before the name points at it, so a crash never leaves a short file under the name.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    const int synced = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0 && code != EINVAL && code != EROFS)
        fail(code);
    if (::rename(from.constData(), to.constData()) != 0)
        fail(errno);
    m_done = true;
}

} // namespace zq

#include "SqliteLocks.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

namespace zq {
namespace {

// The engine's own system calls, as its "unix" file layer declares them.
using OpenCall = int (*)(const char*, int, int);
using CloseCall = int (*)(int);
using FcntlCall = int (*)(int, int, ...);
OpenCall g_open = nullptr;
CloseCall g_close = nullptr;
FcntlCall g_fcntl = nullptr;

struct FileId {
    dev_t dev;
    ino_t ino;
    auto operator<=>(const FileId&) const = default;
};

// The descriptor holding the process's locks on one file, and how many of the
// engine's descriptors of that file are open. The engine keeps a descriptor
// open while its connection holds a lock, so when the count reaches zero no
// lock is held and the holder can go.
struct Holder {
    int fd = -1;
    int users = 0;
};

std::mutex g_mutex;
std::unordered_map<int, FileId> g_files; // the engine's descriptors
std::map<FileId, Holder> g_holders;

// The file opened anew, so that write locks work whatever access the engine's
// descriptor has; a duplicate when that is refused (a read-only file). Kept
// above the standard streams as the engine keeps its own.
int openHolder(int fd)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int h = ::open(path, O_RDWR | O_CLOEXEC);
    if (h < 0)
        return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (h < 3) {
        const int up = ::fcntl(h, F_DUPFD_CLOEXEC, 3);
        ::close(h);
        h = up;
    }
    return h;
}

void forget(int fd) // with g_mutex held
{
    const auto f = g_files.find(fd);
    if (f == g_files.end())
        return;
    if (const auto h = g_holders.find(f->second); h != g_holders.end() && --h->second.users == 0) {
        ::close(h->second.fd);
        g_holders.erase(h);
    }
    g_files.erase(f);
}

int guardedOpen(const char* path, int flags, int mode)
{
    const int fd = g_open(path, flags, mode);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fd;
    const FileId id{st.st_dev, st.st_ino};
    std::lock_guard lock(g_mutex);
    forget(fd);
    Holder& h = g_holders[id];
    if (h.users == 0) {
        h.fd = openHolder(fd);
        if (h.fd < 0) { // no descriptor to spare: this file keeps the engine's own locks
            g_holders.erase(id);
            return fd;
        }
    }
    ++h.users;
    g_files.emplace(fd, id);
    return fd;
}

int guardedClose(int fd)
{
    {
        std::lock_guard lock(g_mutex);
        forget(fd);
    }
    return g_close(fd);
}

int guardedFcntl(int fd, int op, ...)
{
    va_list args;
    va_start(args, op);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (op != F_SETLK && op != F_SETLKW && op != F_GETLK)
        return g_fcntl(fd, op, arg);
    int holder = -1;
    {
        std::lock_guard lock(g_mutex);
        if (const auto f = g_files.find(fd); f != g_files.end())
            holder = g_holders.at(f->second).fd;
    }
    if (holder < 0)
        return g_fcntl(fd, op, arg);
    auto* lock = static_cast<struct flock*>(arg);
    lock->l_pid = 0; // required of open file description locks
    const int ofdOp = op == F_SETLK ? F_OFD_SETLK : op == F_SETLKW ? F_OFD_SETLKW : F_OFD_GETLK;
    const int rc = g_fcntl(holder, ofdOp, lock);
    if (rc != 0 && errno == EINVAL) // a kernel without them: the engine's own locks
        return g_fcntl(fd, op, arg);
    return rc;
}

} // namespace

void guardSqliteLocks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall)
            return;
        g_open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        g_close = reinterpret_cast<CloseCall>(vfs->xGetSystemCall(vfs, "close"));
        g_fcntl = reinterpret_cast<FcntlCall>(vfs->xGetSystemCall(vfs, "fcntl"));
        if (!g_open || !g_close || !g_fcntl)
            return;
        // The calls are shared by every "unix" file layer of the engine.
        vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&guardedClose));
        vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&guardedFcntl));
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&guardedOpen));
    });
}

} // namespace zq

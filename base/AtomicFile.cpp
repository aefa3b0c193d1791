/*
 * Writes a file by filling a temporary file beside the target through QSaveFile and committing it
 * over the target, and reads whole files; each failure throws zq::Error naming the path.
 * writeFileDurable needs writeFileAtomic to finish first and then fsyncs the folder, so the rename
 * itself is on disk. A hook stored in an anonymous-namespace global runs between flush and commit,
 * so a write can be aborted after its data is out but before it replaces the target.
 */
#include "AtomicFile.h"

#include "Error.h"
#include "SysError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace zq {
namespace {
std::function<bool(const QString&)> g_beforeRename;
}

void setBeforeRenameHook(std::function<bool(const QString&)> hook) { g_beforeRename = std::move(hook); }

void writeFileAtomic(const QString& path, QByteArrayView data)
{
    QSaveFile f(path);
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is asked while the failed write is still there: a full disk
    // or read-only media is named, not "Unknown error".
    auto fail = [&](const QString& why) {
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, writeFailureReason(folder, why)));
    };
    if (!f.open(QIODevice::WriteOnly))
        fail(f.errorString());
    if (f.write(data.data(), data.size()) != data.size() || !f.flush()) {
        const QString why = writeFailureReason(folder, f.errorString());
        f.cancelWriting(); // the file aside goes with f
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, why));
    }
    // Cancelling first discards the file aside, so when the hook returns false the target keeps
    // its old content.
    if (g_beforeRename && !g_beforeRename(path)) {
        f.cancelWriting();
        fail(QStringLiteral("写入被中断"));
    }
    if (!f.commit())
        fail(f.errorString());
}

void writeFileDurable(const QString& path, QByteArrayView data)
{
    writeFileAtomic(path, data); // the file's bytes are synced before the rename
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int synced = fd < 0 ? -1 : ::fsync(fd);
    // errno is captured before close, which could overwrite it; when open failed it holds open's
    // error.
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    // EINVAL and EROFS from open or fsync are not treated as failures; any other error throws.
    if (synced != 0 && code != EINVAL && code != EROFS)
        throw Error(
            QStringLiteral("无法写入文件“%1”：%2").arg(path, writeFailureReason(folder, systemErrorText(code))));
}

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString()));
    return f.readAll();
}

} // namespace zq

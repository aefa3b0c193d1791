#pragma once
// Why a file operation failed, in the system's own words: the common error
// codes of the operating system as short Chinese texts, a probe of a folder
// that tells a full disk or read-only media from other failures, and files
// written aside that a failure or SIGINT/SIGTERM never leaves behind.
#include <QString>

namespace zq {

// "磁盘空间不足", "文件夹只读", "没有写入权限", ...; the system's own text
// for codes without one of ours.
QString systemErrorText(int code);

// The reason nothing more can be written into a folder right now ("文件夹只读",
// "磁盘空间不足", "没有写入权限", "文件夹不存在"); empty when none is seen.
QString folderWriteProblem(const QString& folder);

// The reason a write into `folder` failed: the probe's finding, else `fallback`.
QString writeFailureReason(const QString& folder, const QString& fallback);

// The file a target is written into before it is complete:
// "<target>.part-XXXXXXXX" beside it. Those a killed run left of the same
// target are removed first; the new one is created at once, so an unwritable
// folder is named before any work; the destructor removes it unless it was
// renamed into place; and while it exists, SIGINT and SIGTERM remove it before
// the process ends. Errors (zq::Error) name the target and the reason.
class AsideFile {
public:
    explicit AsideFile(const QString& target);
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    const QString& path() const { return m_path; }
    // Flushes it to the disk and renames it over the target.
    void commit();

private:
    QString m_target, m_path;
    int m_slot = -1;
    bool m_done = false;
};

} // namespace zq

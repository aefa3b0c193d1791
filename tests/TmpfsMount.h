#pragma once
// A small tmpfs mounted for one test, to see a full disk or read-only media
// for real. Mounting needs root (CAP_SYS_ADMIN); where it is not allowed,
// ok() is false and the test skips that case, saying why.
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

class TmpfsMount {
public:
    // `size` as mount takes it ("64k").
    TmpfsMount(const QString& at, const char* size) : m_path(at), m_size(QByteArray("size=") + size)
    {
        QDir().mkpath(at);
        m_ok = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, m_size.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool ok() const { return m_ok; }
    const QString& path() const { return m_path; }
    bool makeReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       m_size.constData())
               == 0;
    }
    static const char* skipReason() { return "cannot mount a small tmpfs here (needs root)"; }

private:
    QString m_path;
    QByteArray m_size;
    bool m_ok = false;
};

/*
 * Finds the data folder: the ZQBP_DATA variable, else a Data folder beside the program, else the
 * XDG data home. dataFile joins names onto it. prepareDataFolder has Database create the folder
 * and its database only when the folder is missing.
 */
#include "DataFolder.h"

#include "Database.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zq {
namespace {

QString programDirectory()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // With no application object yet, the program's folder comes from the Linux /proc link to the
    // executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QString dataFolder()
{
    const QString env = qEnvironmentVariable("ZQBP_DATA");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    const QString beside = programDirectory() + QStringLiteral("/Data");
    if (QFileInfo(beside).isDir())
        return QDir::cleanPath(beside);
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME falls back to ~/.local/share.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/zqbp/Data"));
}

QString dataFile(const QString& name) { return dataFolder() + u'/' + name; }

QString prepareDataFolder()
{
    const QString folder = dataFolder();
    if (!QFileInfo::exists(folder))
        Database::createDataFolder(folder);
    return folder;
}

} // namespace zq

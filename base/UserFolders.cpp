/*
 * Chooses where file dialogs start. This is the writable documents location when it exists as a
 * folder, otherwise the home folder. Bare file names are placed inside it.
 */
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zq {

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString inDocuments(const QString& fileName)
{
    // Any slash means a path was given, so it is returned untouched.
    if (fileName.contains(u'/'))
        return fileName;
    return fileName.isEmpty() ? documentsFolder() : QDir(documentsFolder()).filePath(fileName);
}

} // namespace zq

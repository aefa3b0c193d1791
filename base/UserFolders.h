#pragma once
// Where file dialogs start: the user's documents, never the folder the
// program happened to be started in.
#include <QString>

namespace zq {

// The user's documents folder when it exists, else the home folder.
QString documentsFolder();
// A proposed file name placed in the documents folder; a path that names a
// folder already is left as it is.
QString inDocuments(const QString& fileName);

} // namespace zq

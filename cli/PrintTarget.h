#pragma once
// What the printing verbs (print, batch) share: the template named on the
// command line, the user its records are stamped with and the printer chosen.
#include "print/PrintRun.h"
#include "store/Database.h"

#include <QString>
#include <optional>

namespace zq::cli {

// A template of the data folder's library.
struct LibraryTemplate {
    QString Id, FileName, Name;
    bool IsChequeTemplate = false;
};

// A .tpl file or any existing file is loose (nullopt); anything else names a
// template of the data folder's library by its id or its path
// ("银行票据/转账支票"). zq::Error when there is no such template.
std::optional<LibraryTemplate> libraryTemplate(const QString& arg);

// The user the records are stamped with: the one named, else the first administrator.
QString recordUser(Database& db, const QString& named);

// The printer of -o / --printer, else the scheme's, else the default one; a
// scheme without direction or feed edge prints upright from the left (with a note).
void choosePrinter(zqp::TZqBPPrtPara& para, const QString& printer, const QString& output);

} // namespace zq::cli

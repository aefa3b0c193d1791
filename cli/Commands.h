#pragma once
// The verbs of zqbp-batch. Each takes the arguments after the verb and returns
// the exit status; bad input is thrown as zq::Error and reported by main() as
// one line on standard error with status 1.
#include <QStringList>

class QAbstractItemModel;
class TZqTemplate;

namespace zq::cli {

int runBuild(const QStringList& args);
int runDump(const QStringList& args);
int runRender(const QStringList& args);
int runEval(const QStringList& args);
int runCalc(const QStringList& args);
int runDb(const QStringList& args);
// The server forms of db (DbServerCommand.cpp): any --server, and copy.
bool isServerDbCommand(const QStringList& args);
int runDbServer(const QStringList& args);
int runPrint(const QStringList& args);
int runUsers(const QStringList& args);
int runLibrary(const QStringList& args);
int runOrder(const QStringList& args);
int runClip(const QStringList& args);
int runPaste(const QStringList& args);
int runBill(const QStringList& args);
int runRelated(const QStringList& args);
int runCheck(const QStringList& args);
int runAccounts(const QStringList& args); // ChequeCommands.cpp
int runCheques(const QStringList& args);
int runProps(const QStringList& args);
int runRecords(const QStringList& args);
int runPinyin(const QStringList& args);
// preset tables | list | import (PresetCommand.cpp); "import" hands over to runPresetImport.
int runPreset(const QStringList& args);
int runBatch(const QStringList& args);
// scan: a template from a scanned blank form (ScanCommand.cpp).
int runScan(const QStringList& args);
// "preset import TABLE SHEET ...": the preset dispatcher hands it the arguments after "import".
int runPresetImport(const QStringList& args);

// Loads a template file; the error names the file.
void loadTemplate(TZqTemplate& t, const QString& path);

// The value of the option at args[i], which is args[i + 1]; moves i past it.
// Throws zq::Error naming the option when the value is missing.
QString optionValue(const QStringList& args, qsizetype& i);

// A table verb's result: UTF-8 CSV with a heading row on standard output, or
// with `outPath` the export its extension names (.xlsx, .csv, .txt, .htm, .rtf).
void writeTable(const QAbstractItemModel& model, const QString& outPath);

// UTF-8 output on standard output / standard error.
void out(const QString& text);
void err(const QString& text);

} // namespace zq::cli

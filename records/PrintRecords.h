#pragma once
// What a print leaves behind: one print record per printed page (a header row
// in PrtInfo, one PrtContent row per value the template saves) and, for a
// cheque template, the register row of the printed cheque number.
//
// The paper is out of the printer before anything is written, so a database
// that refuses the write must not lose the pages: they are kept in the pending
// folder of the data folder and written at the next print or start.
#include "print/PrintRun.h"
#include "store/Database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class QLockFile;

namespace zq {

struct TPrintRecordContext {
    QString TemplateId;   // the template's id: PrtInfo.TmpName, ChequeBook.模板文件名称
    QString TemplateName; // the name the library shows
    bool IsChequeTemplate = false;
    QString UserName;
    QString ComputerName; // empty: this computer's name
};

// The folder of the data folder that keeps pending prints, one JSON file each.
inline constexpr char16_t kPendingRecordsFolderName[] = u"PendingPrtRec";
// A pending print another copy of the program took aside to write (NAME.json.writing)
// is left to it for this long, then taken back as that copy's write never finished.
inline constexpr int kPendingClaimSeconds = 600;

// A run's record kept in the pending folder while its pages go to the
// printer: written and synced to disk before the first page is spooled, so a
// crash after the paper is out (before the database has the records) leaves
// it to be written at the next print or start. While this copy of the program
// lives the file is its own (NAME.json.printing, locked beside by a lock file
// that names the process): no flush takes it. Once the process is gone, a
// flush takes it as any pending print.
class TPendingPrint {
public:
    // Throws zq::Error when the record cannot be kept: then nothing may print.
    TPendingPrint(const QString& dataFolder, const TPrintRecordContext& ctx, const QList<zqp::TZqPage>& pages);
    // The record goes unless SavePrintRecords took it: a run that ended
    // without its pages on paper leaves nothing.
    ~TPendingPrint();
    TPendingPrint(const TPendingPrint&) = delete;
    TPendingPrint& operator=(const TPendingPrint&) = delete;

    const QString& Key() const { return m_key; }
    double PrintTime() const { return m_printTime; }
    const QString& FileName() const { return m_file; }
    void Remove();
    // Leaves the record to the next flush, as a crash would.
    void Keep();

private:
    QString m_key, m_file;
    double m_printTime = 0;
    std::unique_ptr<QLockFile> m_lock;
};

// This computer's network name, as the print records store it.
QString ComputerName();

// The value column a value record is stored in ("NumberValue", ...; empty for
// a data type outside 1..4) and the converted value (null when the text does
// not convert).
struct TRecordValue {
    QString Column;
    QVariant Value;
};
TRecordValue PrintRecordValue(const TZqItemValue& v);

// Writes one record per page and, for a cheque template, updates the register
// row of every page's cheque number (each page is a cheque on paper),
// in one transaction: either all of it is stored or nothing. Pages earlier
// failures kept are written first (FlushPendingRecords); what became of them
// is returned as a notice for the user (empty when there were none), never
// thrown: this print's records do not wait for an old damaged file.
// On a database failure the pages are kept in the pending folder of dataFolder
// and zq::Error tells the user so. A cheque value the register cannot take (a
// date or amount that is not one) does not hold back the records: they are
// stored, the register is left alone and zq::Error names the item.
// Every print carries a key stored with its records (table PrtWritten), so a
// print is recorded once even when its write only seemed to fail.
// With `pending` (the run's record kept before spooling) the print keeps its
// key and time, and its pending record goes once the database has the pages.
QString SavePrintRecords(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                         const QList<zqp::TZqPage>& pages, TPendingPrint* pending = nullptr);

// The register row of the printed cheque: the row of this template and the
// cheque number of the item "支票号码" (last occurrence over all pages) takes
// the bill's date, payee, amount, purpose, limit and password and becomes
// issued ("01"). A number not in the register changes nothing. A value the
// column cannot take throws zq::Error naming the item, before anything is
// written. Joins an active transaction.
void UpdateChequeBook(Database& db, const QString& templateId, const QList<zqp::TZqPage>& pages);

// Writes the pages kept by earlier failures, oldest first, each print in its
// own transaction, and removes them from the pending folder as they are stored.
// Copies of the program sharing the data folder may flush at once: each print
// is written once (its key), and a file another copy is writing is left to it.
// Returns how many pages were written. Throws zq::Error when some remain (the
// database still refuses, or the file is damaged; a damaged file is left as
// it is for the user to inspect).
int FlushPendingRecords(const QString& dataFolder, Database& db);

} // namespace zq

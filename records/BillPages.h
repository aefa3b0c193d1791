#pragma once
// The pages of a run over a library template, as zqbp-batch print and batch
// printing build them: each page takes the next serial numbers (unless its
// values give them) and is refused before any paper when an item cannot print
// its value; once paper is out, the counters move on for the pages printed and
// each printed page leaves its print record.
#include "SerialCounters.h"
#include "print/PrintRun.h"
#include "records/PrintRecords.h"

#include <QDate>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace zq {

class TPageNumbering {
public:
    // counterFile: the template's "<id>.ini"; empty numbers nothing (a loose
    // template file). The numbers are counted on a copy, so a refused or
    // cancelled print uses no number it did not print.
    TPageNumbering(const QString& counterFile, const QDate& today);

    // Finishes the filled bill `t` as one page: every serial-number item whose
    // name `given` does not hold gets the next number (formulas run again),
    // then every item must be able to print its value (zq::Error otherwise).
    // Returns the values of the serial-number items it numbered.
    QList<TZqItemValue> FinishPage(TZqTemplate& t, const std::function<bool(const QString& name)>& given);

    // The first `pages` pages are on paper: the counters as they stood after
    // the last of them replace the template's file (never moving back).
    void Commit(int pages);

private:
    QString m_file;
    QDate m_today;
    std::optional<QTemporaryDir> m_dir;
    std::optional<SerialCounters> m_copy;
    QList<QByteArray> m_after; // the copy's bytes after each page
};

// What a printed run of a library template leaves: the counters of the pages
// printed, the records an earlier failure kept (a failure to write those is
// passed to `note`, not thrown: the new pages still go in), then one record
// per printed page.
void RecordPrintedPages(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                        const QList<zqp::TZqPage>& printed, TPageNumbering& numbering,
                        const std::function<void(const QString&)>& note);

} // namespace zq

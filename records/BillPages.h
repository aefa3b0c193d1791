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
#include <functional>
#include <optional>

namespace zq {

class TPageNumbering {
public:
    // counterFile: the template's "<id>.ini" (its base name is the template's
    // id); no database or an empty name numbers nothing (a loose template file).
    TPageNumbering(Database* db, const QString& counterFile, const QDate& today);

    // Finishes the filled bill `t` as one page: every serial-number item whose
    // name `given` does not hold gets a number (formulas run again), then every
    // item must be able to print its value (zq::Error otherwise). Returns the
    // values of the serial-number items it numbered.
    // take false: the number the counters would give, nothing changes (the
    // check of a run before any number is used). take true: the number is
    // taken from the counters, so no other clerk gets it; a given number moves
    // its counter on. A run that then fails or is cancelled leaves a gap,
    // never a number printed twice.
    QList<TZqItemValue> FinishPage(TZqTemplate& t, const std::function<bool(const QString& name)>& given, bool take);

private:
    std::optional<SerialCounters> m_counters;
    QDate m_today;
};

// What a printed run of a library template leaves: the records an earlier
// failure kept (a failure to write those is passed to `note`, not thrown: the
// new pages still go in), then one record per printed page.
// `pending`: the run's record kept before spooling (see TPendingPrint).
void RecordPrintedPages(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                        const QList<zqp::TZqPage>& printed, const std::function<void(const QString&)>& note,
                        TPendingPrint* pending = nullptr);

} // namespace zq

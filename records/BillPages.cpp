#include "BillPages.h"

#include "base/Error.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"

namespace zq {

TPageNumbering::TPageNumbering(Database* db, const QString& counterFile, const QDate& today) : m_today(today)
{
    if (db && !counterFile.isEmpty())
        m_counters.emplace(*db, counterFile);
}

QList<TZqItemValue> TPageNumbering::FinishPage(TZqTemplate& t, const std::function<bool(const QString&)>& given,
                                               bool take)
{
    QList<TZqItemValue> numbered;
    if (m_counters) {
        for (TZqSNEdit* sn : SerialItems(t)) {
            if (given(sn->Name())) {
                if (take) // a number given (a reprint) moves the counter on, never back
                    m_counters->Claim(*sn, m_today);
                continue;
            }
            sn->SetValue(take ? m_counters->TakeNext(*sn, m_today) : m_counters->NextNumber(*sn, m_today));
            TZqItemValue v;
            v.Name = sn->Name();
            v.Value = sn->Value;
            numbered.append(v);
        }
        if (!numbered.isEmpty())
            t.EvaluateAll();
    }
    // Never print wrong paper: a value an item cannot print stops the run before any page.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (const QString problem = t.Item(i)->PrintProblem(); !problem.isEmpty())
            throw Error(problem);
    return numbered;
}

void RecordPrintedPages(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                        const QList<zqp::TZqPage>& printed, const std::function<void(const QString&)>& note,
                        TPendingPrint* pending)
{
    if (printed.isEmpty())
        return;
    // Pages an earlier failure kept go first, so the records stay in print order.
    if (const QString earlier = SavePrintRecords(dataFolder, db, ctx, printed, pending); !earlier.isEmpty() && note)
        note(earlier.simplified());
}

} // namespace zq

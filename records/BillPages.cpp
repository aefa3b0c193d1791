#include "BillPages.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"

#include <QFileInfo>

namespace zq {

TPageNumbering::TPageNumbering(const QString& counterFile, const QDate& today) : m_file(counterFile), m_today(today)
{
    if (m_file.isEmpty())
        return;
    m_dir.emplace();
    if (!m_dir->isValid())
        throw Error(QStringLiteral("无法建立临时文件夹：%1").arg(m_dir->errorString()));
    m_copy.emplace(m_dir->filePath(QStringLiteral("counters.ini")));
    if (QFileInfo::exists(m_file))
        writeFileAtomic(m_copy->fileName(), readWholeFile(m_file));
}

QList<TZqItemValue> TPageNumbering::FinishPage(TZqTemplate& t, const std::function<bool(const QString&)>& given)
{
    QList<TZqItemValue> numbered;
    if (m_copy) {
        for (TZqSNEdit* sn : SerialItems(t))
            if (!given(sn->Name())) {
                sn->SetValue(m_copy->NextNumber(*sn, m_today));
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
    if (m_copy) {
        m_copy->RecordPrinted(t, m_today);
        m_after.append(QFileInfo::exists(m_copy->fileName()) ? readWholeFile(m_copy->fileName()) : QByteArray());
    }
    return numbered;
}

void TPageNumbering::Commit(int pages)
{
    if (!m_copy || pages <= 0 || m_after.isEmpty())
        return;
    const QByteArray& after = m_after[std::min<qsizetype>(pages, m_after.size()) - 1];
    if (!after.isEmpty())
        writeFileAtomic(m_file, after);
}

void RecordPrintedPages(const QString& dataFolder, Database& db, const TPrintRecordContext& ctx,
                        const QList<zqp::TZqPage>& printed, TPageNumbering& numbering,
                        const std::function<void(const QString&)>& note)
{
    numbering.Commit(static_cast<int>(printed.size()));
    if (printed.isEmpty())
        return;
    // Pages an earlier failure kept go first, so the records stay in print order.
    try {
        FlushPendingRecords(dataFolder, db);
    } catch (const Error& e) {
        if (note)
            note(e.message().simplified());
    }
    SavePrintRecords(dataFolder, db, ctx, printed);
}

} // namespace zq

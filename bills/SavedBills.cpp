/*
 * Bill versions are stored in a bill file, and this code builds them from a template's values and
 * loads them back. ReadBillDocs and WriteBillDocs convert the file's bytes, and LoadBillFile and
 * SaveBillFile tie them to the disk. SaveBill and RemoveBillDocs each take the file's lock, reread
 * the file and rewrite it while holding the lock. A loaded version goes through DecodeBillValues,
 * then BillDocProblem's trial on a copy, then ApplyBillDoc. PreFilledNames marks which items of
 * the loaded template carry values.
 */
#include "bills/SavedBills.h"

#include "base/AtomicFile.h"
#include "base/Base64.h"
#include "base/ByteStream.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "model/NameValues.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"

#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

namespace zq {

std::vector<TZqBillDoc> ReadBillDocs(QByteArrayView data, const QString& fileName)
{
    std::vector<TZqBillDoc> docs;
    try {
        ByteReader r(data);
        const int n = r.count(8 + 4 + 4);
        docs.reserve(n);
        for (int i = 0; i < n; ++i) {
            TZqBillDoc d;
            d.SaveTime = r.f64();
            // The values text is Base64, so its raw bytes are read as Latin-1 and written back
            // with toLatin1 unchanged.
            d.Values = QString::fromLatin1(r.rawStr());
            // The raw bytes are kept next to the decoded name so that a name GBK cannot decode
            // survives a rewrite.
            d.ReservedBytes = r.rawStr();
            d.Reserved = fromGbk(d.ReservedBytes);
            docs.push_back(std::move(d));
        }
        if (!r.atEnd())
            throw Error(QStringLiteral("最后一个版本之后还有 %1 字节").arg(r.remaining()));
    } catch (const Error& e) {
        throw Error(QStringLiteral("票据文件“%1”已损坏，无法读取：%2").arg(fileName, e.message()));
    }
    return docs;
}

QByteArray WriteBillDocs(const std::vector<TZqBillDoc>& docs)
{
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(docs.size()));
    for (const TZqBillDoc& d : docs) {
        w.f64(d.SaveTime);
        w.rawStr(d.Values.toLatin1());
        w.str(d.Reserved, d.ReservedBytes);
    }
    return w.take();
}

std::vector<TZqBillDoc> LoadBillFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray data = readWholeFile(path);
    // An empty file counts as having no versions and is not reported as damaged.
    if (data.isEmpty())
        return {};
    return ReadBillDocs(data, path);
}

void SaveBillFile(const QString& path, const std::vector<TZqBillDoc>& docs)
{
    writeFileAtomic(path, WriteBillDocs(docs));
}

QString BillSaveTimeText(double saveTime)
{
    try {
        // The first 19 characters are "yyyy-mm-dd hh:nn:ss"; the milliseconds after them are
        // dropped. formatDateTimeMs throws for a time no calendar holds, which is caught below.
        return formatDateTimeMs(saveTime).left(19);
    } catch (const Error&) {
        return QStringLiteral("(时间无效)");
    }
}

TZqBillDoc MakeBillDoc(const TZqTemplate& t, const QString& reserved)
{
    if (const QString problem = NonGbkValueProblem(t); !problem.isEmpty())
        throw Error(QStringLiteral("票据无法保存：") + problem);
    bool lossy = false;
    // Only the lossy flag is used; the converted bytes are discarded.
    toGbk(reserved, &lossy);
    if (lossy)
        throw Error(QStringLiteral("票据无法保存：名称“%1”含有无法保存的字符").arg(reserved));
    // ReservedBytes stays empty for a new version.
    return {clock().now(), t.ItemValuesToText(), reserved, {}};
}

namespace {

// The turn of one writer of a bill file; see SaveBill.
class BillFileTurn {
public:
    // QLockFile releases the lock when it is destroyed, so the lock lasts exactly as long as this
    // object's scope.
    explicit BillFileTurn(const QString& path) : m_lock(path + QStringLiteral(".lock"))
    {
        // A lock of another computer's writer is only known stale by its age.
        constexpr int kStaleMs = 30 * 1000, kWaitMs = 20 * 1000;
        m_lock.setStaleLockTime(kStaleMs);
        // Waits up to 20 s. LockFailedError means another writer holds the lock; any other error
        // means the lock file could not be made.
        if (!m_lock.tryLock(kWaitMs))
            throw Error(m_lock.error() == QLockFile::LockFailedError
                            ? QStringLiteral("票据文件“%1”正由另一个程序保存，请稍后再试").arg(path)
                            : QStringLiteral("无法建立文件“%1.lock”，票据未保存").arg(path));
    }

private:
    QLockFile m_lock;
};

} // namespace

int SaveBill(const TZqTemplate& t, const QString& path, const QString& reserved)
{
    // The version is built before the lock is taken, so a value GBK cannot store fails at once,
    // without waiting for the lock.
    TZqBillDoc doc = MakeBillDoc(t, reserved);
    const BillFileTurn turn(path);
    // The file is reread under the lock; a version another writer saved since it was last read is
    // kept and the new one goes after it.
    std::vector<TZqBillDoc> docs = LoadBillFile(path);
    docs.push_back(std::move(doc));
    SaveBillFile(path, docs);
    return static_cast<int>(docs.size());
}

std::vector<TZqBillDoc> RemoveBillDocs(const QString& path, const std::vector<TZqBillDoc>& removed)
{
    const BillFileTurn turn(path);
    std::vector<TZqBillDoc> docs = LoadBillFile(path);
    // Matching uses TZqBillDoc's operator==, which ignores ReservedBytes. A version no longer in
    // the file, for example one another writer already removed, is skipped. The file is rewritten
    // even when nothing matched.
    for (const TZqBillDoc& r : removed)
        if (const auto it = std::find(docs.begin(), docs.end(), r); it != docs.end())
            docs.erase(it);
    SaveBillFile(path, docs);
    return docs;
}

QList<TZqItemValue> DecodeBillValues(const TZqBillDoc& doc)
{
    const std::optional<QByteArray> bytes = mimeBase64Decode(doc.Values.toLatin1());
    if (!bytes)
        throw Error(QStringLiteral("该版本的票据数据不是有效的Base64文本，无法打开"));
    try {
        ByteReader r(*bytes);
        QList<TZqItemValue> list = TZqTemplate::ReadItemValueRecords(r);
        if (!r.atEnd())
            throw Error(QStringLiteral("数据之后还有 %1 字节").arg(r.remaining()));
        return list;
    } catch (const Error& e) {
        throw Error(QStringLiteral("该版本的票据数据已损坏，无法打开：") + e.message());
    }
}

QString BillDocProblem(const TZqTemplate& t, const TZqBillDoc& doc)
{
    try {
        const QList<TZqItemValue> list = DecodeBillValues(doc);
        // A value an item refuses would stop SetItemValues half-way: try it on a copy.
        TZqTemplate trial;
        trial.LoadFromStream(t.SaveToStream());
        trial.SetItemValues(list);
        return {};
    } catch (const Error& e) {
        return e.message();
    }
}

void ApplyBillDoc(TZqTemplate& t, const TZqBillDoc& doc)
{
    if (const QString problem = BillDocProblem(t, doc); !problem.isEmpty())
        throw Error(problem);
    // The values are decoded a second time here, after the check has succeeded on the copy.
    t.SetItemValues(DecodeBillValues(doc));
}

QSet<QString> PreFilledNames(const TZqTemplate& t)
{
    QSet<QString> checkedGroups;
    // A first pass collects the groups that have a checked item, so in the second pass a check
    // counts whatever its position relative to the checked one. Empty group names are never
    // collected.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (const TZqItem* it = t.Item(i); it->Kind() == itCheck) {
            const auto* c = static_cast<const TZqCheck*>(it);
            if (c->Checked && !c->CheckGroup.isEmpty())
                checkedGroups.insert(c->CheckGroup);
        }
    QSet<QString> names;
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* it = t.Item(i);
        switch (it->Kind()) {
        case itEdit:
        case itSNEdit:
        case itCombobox:
        case itPostalCode:
        case itCurrency:
        case itBarcod:
        case itPassword:
        case itUpperCurrency:
            // Text is trimmed, so a value made only of spaces does not count as filled.
            if (!it->GetValueText().trimmed().isEmpty())
                names.insert(it->Name());
            break;
        case itDate: {
            QString shown;
            try {
                shown = it->DisplayText();
            } catch (const Error&) {
                // a date it cannot show counts as empty
            }
            if (!shown.isEmpty())
                names.insert(it->Name());
            break;
        }
        case itCheck: {
            const auto* c = static_cast<const TZqCheck*>(it);
            if (c->Checked || checkedGroups.contains(c->CheckGroup))
                names.insert(it->Name());
            break;
        }
        case itGrid: {
            const auto* g = static_cast<const TZQGridEx*>(it);
            for (int c = 0; c < g->ColCount(); ++c)
                for (int r = 0; r < g->RowCount(); ++r)
                    if (const TZqGridCell* cell = g->Cell(c, r); !cell->Text.trimmed().isEmpty())
                        names.insert(CellValueName(*g, *cell));
            break;
        }
        default: break;
        }
    }
    return names;
}

} // namespace zq

#pragma once
// Saved bills: the values of an open bill kept as versions in a bill file
// (".sth"), loaded back into the same template later. Window-free; the
// records window is bills/ui/BillSaveAs.h.
#include "model/ZqTemplate.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <vector>

namespace zq {

// The file dialogs' filter and default suffix of bill files.
inline constexpr char16_t kBillFileFilter[] = u"票据数据 (*.sth)";
inline constexpr char16_t kBillFileSuffix[] = u"sth";

// One saved version of a bill file.
struct TZqBillDoc {
    double SaveTime = 0; // local date-time, day serial
    QString Values;      // MIME Base64 of the values block
    QString Reserved;    // the desktop program writes it empty; zqbp-batch bill save --name puts the name there
    // Reserved's bytes as read: an older version's name that GBK cannot decode
    // is written back unchanged when a new version is appended.
    QByteArray ReservedBytes = {};
    bool operator==(const TZqBillDoc& o) const
    {
        return SaveTime == o.SaveTime && Values == o.Values && Reserved == o.Reserved;
    }
};

// The file format: i32 count, then per version f64 save time, string values,
// string reserved. Reading refuses a damaged or truncated file (bad counts or
// lengths, bytes after the last version) with zq::Error naming `fileName`.
std::vector<TZqBillDoc> ReadBillDocs(QByteArrayView data, const QString& fileName);
QByteArray WriteBillDocs(const std::vector<TZqBillDoc>& docs);
// A missing or empty file has no versions.
std::vector<TZqBillDoc> LoadBillFile(const QString& path);
// Written aside and renamed into place.
void SaveBillFile(const QString& path, const std::vector<TZqBillDoc>& docs);

// "yyyy-mm-dd hh:nn:ss"; "(时间无效)" for a time no calendar holds (a damaged file).
QString BillSaveTimeText(double saveTime);

// The version of the template's current values: saved now, values block in Base64.
// Throws zq::Error when a value holds characters GBK cannot store (nothing would
// come back as it was typed).
TZqBillDoc MakeBillDoc(const TZqTemplate& t, const QString& reserved = {});
// SaveBill: the file's versions read completely first (a damaged file is
// refused and left as it is), the new version appended, the file rewritten.
// Returns the new number of versions. Writers of one bill file (windows,
// zqbp-batch, other computers on a shared folder) take turns through a lock
// file beside it ("<file>.lock"), which a writer that died leaves to the next
// at once (it names its process), and each reads the file anew under it: no
// version another writer saved meanwhile is lost. Throws zq::Error when the
// lock stays taken longer than a save lasts.
int SaveBill(const TZqTemplate& t, const QString& path, const QString& reserved = {});
// Removes these versions (each its first equal one) from the file as it is
// now, under the same lock: versions saved since the list was read stay.
// Returns the remaining versions.
std::vector<TZqBillDoc> RemoveBillDocs(const QString& path, const std::vector<TZqBillDoc>& removed);

// The value records of a version; throws zq::Error saying what is wrong when
// the Base64 text or the records are damaged.
QList<TZqItemValue> DecodeBillValues(const TZqBillDoc& doc);
// Why the version cannot be loaded into the template (damaged text or records,
// a value an item refuses); empty when it can. Tried on a copy of the template.
QString BillDocProblem(const TZqTemplate& t, const TZqBillDoc& doc);
// Sets the version's values into the template (SetItemValues) after the trial
// above; throws zq::Error with the problem and changes nothing otherwise.
void ApplyBillDoc(TZqTemplate& t, const TZqBillDoc& doc);

// The pre-filled marks of a bill just loaded: the names of the items that
// have a value and of the grid cells (by their name=value name) that are not
// empty. A check item counts when it or another check of its non-empty
// CheckGroup is checked.
QSet<QString> PreFilledNames(const TZqTemplate& t);

} // namespace zq

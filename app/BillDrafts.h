#pragma once
// Typed work kept across a crash: the bills open in the main window with the
// values typed into them, written aside and renamed a moment after the last
// change, read back at the next start. A bill printed or cleared since its
// last change keeps its place but no values; with no typed work at all there
// is no file.
#include <QList>
#include <QString>
#include <QStringList>

namespace zq {

struct BillDraft {
    QString Id;         // the library template's id; empty for a loose file
    QString File;       // the loose template file (absolute); empty for a library template
    QString Name;       // the tab's caption, for messages
    QStringList Values; // "name=value" lines; empty: the bill opens cleared
    bool operator==(const BillDraft&) const = default;
};

// <data folder>/OpenBills-<user>.json: one per user, as clerks may share a
// data folder.
QString billDraftsFile(const QString& dataFolder, const QString& userName);

QByteArray writeBillDrafts(const QList<BillDraft>& bills);
// The bills of the file's bytes. Throws zq::Error on bytes that are not such
// a file (a damaged file is never taken for "no bills").
QList<BillDraft> readBillDrafts(QByteArrayView bytes);

// Whether a bill holds typed work: its values differ from those it had when
// it was opened, cleared or printed (`baseline`).
inline bool billHoldsTypedWork(const QStringList& values, const QStringList& baseline) { return values != baseline; }

} // namespace zq

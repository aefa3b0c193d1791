/*
 * Turns the list of open bills into the indented JSON file form, an object whose "Bills" array
 * holds one object per bill, and parses that form back. It also names the per-user file under the
 * data folder. writeBillDrafts leaves out an empty Id or File. readBillDrafts rejects any bytes of
 * another shape and any bill with neither or both of Id and File, so only drafts with exactly one
 * of them set survive a write and read.
 */
#include "BillDrafts.h"

#include "base/Error.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zq {

QString billDraftsFile(const QString& dataFolder, const QString& userName)
{
    // The user's name may hold anything a file name cannot: it is hashed.
    const QByteArray user = QCryptographicHash::hash(userName.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return dataFolder + QStringLiteral("/OpenBills-") + QString::fromLatin1(user) + QStringLiteral(".json");
}

QByteArray writeBillDrafts(const QList<BillDraft>& bills)
{
    QJsonArray list;
    for (const BillDraft& b : bills) {
        QJsonObject o;
        if (!b.Id.isEmpty())
            o.insert(QStringLiteral("Id"), b.Id);
        if (!b.File.isEmpty())
            o.insert(QStringLiteral("File"), b.File);
        o.insert(QStringLiteral("Name"), b.Name);
        o.insert(QStringLiteral("Values"), QJsonArray::fromStringList(b.Values));
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("Bills"), list}}).toJson(QJsonDocument::Indented);
}

QList<BillDraft> readBillDrafts(QByteArrayView bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || !doc.object().value(QStringLiteral("Bills")).isArray())
        throw Error(QStringLiteral("上次打开的票据文件已损坏"));
    QList<BillDraft> bills;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("Bills")).toArray()) {
        // An entry that is not an object becomes an empty object, so its Id and File are both
        // empty and the check below throws.
        const QJsonObject o = v.toObject();
        BillDraft b;
        b.Id = o.value(QStringLiteral("Id")).toString();
        b.File = o.value(QStringLiteral("File")).toString();
        b.Name = o.value(QStringLiteral("Name")).toString();
        // A non-string entry in Values reads back as an empty line instead of failing.
        for (const QJsonValue& line : o.value(QStringLiteral("Values")).toArray())
            b.Values.append(line.toString());
        // Both empty or both filled throws, and one bad entry rejects the whole file instead of
        // dropping only that bill.
        if (b.Id.isEmpty() == b.File.isEmpty())
            throw Error(QStringLiteral("上次打开的票据文件已损坏"));
        bills.append(b);
    }
    return bills;
}

} // namespace zq

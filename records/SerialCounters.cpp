/*
 * Keeps each serial-number item's counter in the SerialCounter table, keyed by the template id
 * (the ini file's base name) and the item's name. Reads go through stored, which falls back to the
 * old ini file while no row exists yet. Every write first calls moveOver so the row exists, then
 * changes it in a single UPDATE. NextNumber and Taken only read. TakeNext, Claim and RecordPrinted
 * write; RecordPrinted does so by claiming the shown number of each serial item in template order.
 */
#include "SerialCounters.h"

#include "base/Error.h"
#include "base/IniFile.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"
#include "store/Database.h"

#include <QFileInfo>

namespace zq {
namespace {

// Stored days are compared as plain text, so this format must match what PrtDate and the ini
// file's Date hold.
QString dayText(const QDate& d) { return d.toString(u"yyyy-MM-dd"); }

// The item's number as the counter compares it: 0 when it is not a number.
qint64 shownNumber(const TZqSNEdit& item)
{
    bool ok = false;
    // Trimmed, so " 12 " counts as 12; text such as "A12" or an empty value gives 0, which Taken
    // then reports as taken whenever the counter stands at 0 or above.
    const qint64 n = item.Value.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// A daily counter last moved on another day starts again.
bool newDay(const TZqSNEdit& item, const QString& storedDay, const QDate& today)
{
    // An empty stored day never counts as a new day, so a counter without a day keeps counting on
    // instead of restarting.
    return item.NewForDay && !storedDay.isEmpty() && storedDay != dayText(today);
}

// A shared WHERE tail; its two placeholders take m_id and then the item name at that point in each
// statement's value list.
const QString kKey = QStringLiteral(" WHERE [TmpName] = ? AND [ItemName] = ?");

} // namespace

QList<TZqSNEdit*> SerialItems(const TZqTemplate& t)
{
    QList<TZqSNEdit*> list;
    // Keeps only items whose Kind() is itSNEdit, in the template's own order, so the cast below
    // matches the kind.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (t.Item(i)->Kind() == itSNEdit)
            list.append(static_cast<TZqSNEdit*>(t.Item(i)));
    return list;
}

// m_id is the complete base name, e.g. "a.b.ini" gives "a.b"; an empty path gives an empty id and
// no ini fallback.
SerialCounters::SerialCounters(Database& db, QString iniFile)
    : m_db(db), m_file(std::move(iniFile)), m_id(QFileInfo(m_file).completeBaseName())
{
}

std::optional<SerialCounters::Stored> SerialCounters::stored(const TZqSNEdit& item) const
{
    // Once the database row exists it always wins over the ini file.
    Rows r = m_db.query(QStringLiteral("SELECT [Value], [PrtDate] FROM [SerialCounter]") + kKey, {m_id, item.Name()});
    if (r.next())
        return Stored{r.integer(u"Value"), r.text(u"PrtDate").trimmed()};
    // Not moved over yet: what the file of earlier versions says.
    if (m_file.isEmpty() || !QFileInfo::exists(m_file))
        return std::nullopt;
    // The old file is parsed only while the row is missing; each item has a section named after
    // it, with keys Value and Date.
    const IniDocument doc = IniDocument::load(m_file);
    if (!doc.hasSection(item.Name()))
        return std::nullopt;
    bool ok = false;
    const qint64 v = doc.readString(item.Name(), QStringLiteral("Value")).trimmed().toLongLong(&ok);
    // A Value that is no number counts as 0, but the section still yields a Stored, so moveOver
    // writes a row for it.
    return Stored{ok ? v : 0, doc.readString(item.Name(), QStringLiteral("Date")).trimmed()};
}

void SerialCounters::moveOver(const TZqSNEdit& item, const QDate& today) const
{
    // The row is made once, from the old file when it has the item; a copy
    // doing the same at the same moment changes nothing (ON CONFLICT).
    const std::optional<Stored> s = stored(item);
    // With nothing stored the row starts at 0 with today's day; an empty stored day is also
    // replaced by today, so a row made here always has a day.
    m_db.exec(QStringLiteral("INSERT INTO [SerialCounter] ([TmpName], [ItemName], [Value], [PrtDate]) "
                             "VALUES (?, ?, ?, ?) ON CONFLICT ([TmpName], [ItemName]) DO NOTHING"),
              {m_id, item.Name(), s ? s->value : qint64(0), s && !s->day.isEmpty() ? s->day : dayText(today)});
}

QString SerialCounters::NextNumber(const TZqSNEdit& item, const QDate& today) const
{
    const std::optional<Stored> s = stored(item);
    if (s && newDay(item, s->day, today))
        return QStringLiteral("1");
    // E.g. step 1 and a stored 41 from today give "42"; with nothing stored the answer is just the
    // step.
    return QString::number((s ? s->value : 0) + item.Step);
}

bool SerialCounters::Taken(const TZqSNEdit& item, const QDate& today) const
{
    const std::optional<Stored> s = stored(item);
    return s && !newDay(item, s->day, today) && s->value >= shownNumber(item);
}

QString SerialCounters::TakeNext(const TZqSNEdit& item, const QDate& today) const
{
    moveOver(item, today);
    // One statement: the row is locked from reading the old value to writing the new one.
    const QString day = dayText(today);
    QVariantList values;
    QString next = QStringLiteral("[Value] + ?");
    if (item.NewForDay) {
        // For daily items the first placeholder is today: a row last moved on another day restarts
        // at 1, the same number NextNumber predicted.
        next = QStringLiteral("CASE WHEN [PrtDate] <> ? THEN 1 ELSE [Value] + ? END");
        values.append(day);
    }
    // The order follows the placeholders: the optional CASE day, the step, the new PrtDate, then
    // the key.
    values << item.Step << day << m_id << item.Name();
    const QVariant v = m_db.scalar(QStringLiteral("UPDATE [SerialCounter] SET [Value] = %1, [PrtDate] = ?").arg(next)
                                       + kKey + QStringLiteral(" RETURNING [Value]"),
                                   values);
    // A null result means no row matched the key, even though moveOver has just ensured one.
    if (v.isNull())
        throw Error(QStringLiteral("无法取得流水号“%1”的下一个号码").arg(item.Name()));
    return QString::number(v.toLongLong());
}

bool SerialCounters::Claim(const TZqSNEdit& item, const QDate& today) const
{
    moveOver(item, today);
    const QString day = dayText(today);
    // The counter only moves up: the UPDATE matches only when the stored value is below the shown
    // number (or, for a daily item, the day differs), so claiming 7 against a counter at 9 changes
    // nothing and returns false.
    QString sql = QStringLiteral("UPDATE [SerialCounter] SET [Value] = ?, [PrtDate] = ?") + kKey
                  + QStringLiteral(" AND ([Value] < ?");
    QVariantList values{shownNumber(item), day, m_id, item.Name(), shownNumber(item)};
    if (item.NewForDay) {
        sql += QStringLiteral(" OR [PrtDate] <> ?");
        values.append(day);
    }
    // The appended parenthesis closes the AND group opened above; the result is true only when the
    // keyed row was updated.
    return m_db.exec(sql + u')', values) > 0;
}

void SerialCounters::RecordPrinted(const TZqTemplate& t, const QDate& today) const
{
    // Each Claim result is dropped: a number someone already had leaves that counter as it stands.
    for (const TZqSNEdit* item : SerialItems(t))
        Claim(*item, today);
}

} // namespace zq

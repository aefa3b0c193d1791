#include "SerialCounters.h"

#include "base/IniFile.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"

namespace zq {
namespace {

const QString kValue = QStringLiteral("Value");
const QString kDate = QStringLiteral("Date");

QString dayText(const QDate& d) { return d.toString(u"yyyy-MM-dd"); }

// A daily counter last printed on another day starts again.
bool newDay(const IniDocument& doc, const TZqSNEdit& item, const QDate& today)
{
    return item.NewForDay && doc.readString(item.Name(), kDate, dayText(today)).trimmed() != dayText(today);
}

// The item's number as the counter compares it: 0 when it is not a number.
qint64 shownNumber(const TZqSNEdit& item)
{
    bool ok = false;
    const qint64 n = item.Value.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

qint64 storedValue(const IniDocument& doc, const TZqSNEdit& item)
{
    bool ok = false;
    const qint64 v = doc.readString(item.Name(), kValue).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

QList<TZqSNEdit*> SerialItems(const TZqTemplate& t)
{
    QList<TZqSNEdit*> list;
    for (int i = 0; i < t.ItemCount(); ++i)
        if (t.Item(i)->Kind() == itSNEdit)
            list.append(static_cast<TZqSNEdit*>(t.Item(i)));
    return list;
}

QString SerialCounters::NextNumber(const TZqSNEdit& item, const QDate& today) const
{
    const IniDocument doc = IniDocument::load(m_file);
    if (newDay(doc, item, today))
        return QStringLiteral("1");
    return QString::number(storedValue(doc, item) + item.Step);
}

bool SerialCounters::Taken(const TZqSNEdit& item, const QDate& today) const
{
    const IniDocument doc = IniDocument::load(m_file);
    return !newDay(doc, item, today) && storedValue(doc, item) >= shownNumber(item);
}

void SerialCounters::RecordPrinted(const TZqTemplate& t, const QDate& today) const
{
    const QList<TZqSNEdit*> items = SerialItems(t);
    if (items.isEmpty())
        return;
    IniFile(m_file).edit([&](IniDocument& doc) {
        for (const TZqSNEdit* item : items) {
            const qint64 n = shownNumber(*item);
            if (newDay(doc, *item, today) || storedValue(doc, *item) < n) {
                doc.writeString(item->Name(), kValue, QString::number(n));
                doc.writeString(item->Name(), kDate, dayText(today));
            }
        }
    });
}

} // namespace zq

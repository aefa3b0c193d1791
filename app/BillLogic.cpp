/*
 * Holds the window-free rules of an opened bill: an item's input right from its additional text,
 * the reset that stamps dates and serial numbers, and the renumbering of those serials before a
 * print. It also covers the parsing and formatting behind the date dialog and the search for empty
 * required items. ResetBill returns the serial numbers it gave out, and RenumberTakenSerials later
 * compares against and shrinks that same map. The two are therefore called in that order on the
 * same template, with the map kept between them.
 */
#include "BillLogic.h"

#include "SerialCounters.h"
#include "model/ZqDate.h"
#include "model/ZqSNEdit.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"

namespace zq {

std::optional<QString> RightMarkValue(const QString& additional, QStringView mark)
{
    const qsizetype start = additional.indexOf(mark);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + mark.size();
    // The first "}" after the mark ends the value, so "{录入权限:A}" gives "A", while a mark with no
    // closing brace gives nothing.
    const qsizetype end = additional.indexOf(u'}', from);
    if (end < 0)
        return std::nullopt;
    return additional.mid(from, end - from);
}

bool CanInputItem(const TZqItem& item, bool isAdmin, bool fromSavedBill, bool hadValueWhenLoaded)
{
    if (isAdmin)
        return true;
    QStringView mark = kInputRightMark;
    if (fromSavedBill) {
        if (item.Kind() == itGrid)
            return true;
        if (hadValueWhenLoaded)
            mark = kEditRightMark;
    }
    // A missing or unclosed mark gives nullopt, which never equals the admin-only value, so such
    // an item stays open to every user.
    return RightMarkValue(item.Additional, mark) != kOnlyAdminRight;
}

QHash<QString, QString> ResetBill(TZqTemplate& t, const SerialCounters& counters, const QDateTime& now)
{
    t.ResetValues();
    QHash<QString, QString> issued;
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        if (it->Kind() == itDate) {
            auto* d = static_cast<TZqDate*>(it);
            // IncludeTime chooses a text with hours, minutes and seconds; otherwise the item holds
            // only the day.
            d->SetValue(now.toString(d->IncludeTime ? u"yyyy-MM-dd hh:mm:ss" : u"yyyy-MM-dd"));
        } else if (it->Kind() == itSNEdit) {
            auto* sn = static_cast<TZqSNEdit*>(it);
            sn->SetValue(counters.NextNumber(*sn, now.date()));
            issued.insert(sn->Name(), sn->Value);
        }
    }
    // Formulas run only after every date and serial is stamped, so any formula reading them sees
    // the new values.
    t.EvaluateAll();
    return issued;
}

QStringList RenumberTakenSerials(TZqTemplate& t, const SerialCounters& counters, QHash<QString, QString>& issued,
                                 const QDate& today)
{
    QStringList changed;
    for (TZqSNEdit* sn : SerialItems(t)) {
        const auto given = issued.constFind(sn->Name());
        // Only a serial still holding exactly the number handed out at the reset is handled. One
        // the user retyped, or one already dealt with by an earlier print, is skipped.
        if (given == issued.cend() || *given != sn->Value)
            continue;
        // Removed before Claim, so a second print leaves this item alone whether Claim succeeds or
        // TakeNext supplies another number.
        issued.remove(sn->Name());
        if (counters.Claim(*sn, today))
            continue;
        sn->SetValue(counters.TakeNext(*sn, today));
        changed.append(sn->Name());
    }
    if (!changed.isEmpty())
        t.EvaluateAll();
    return changed;
}

DatePickStart DatePickStartOf(const QString& value, bool withTime, const QDateTime& now)
{
    auto day = [&](const QString& text) {
        // "yyyy-M-d" accepts one- or two-digit months and days, and text that does not parse falls
        // back to today.
        const QDate d = QDate::fromString(text.trimmed(), u"yyyy-M-d");
        return d.isValid() ? d : now.date();
    };
    DatePickStart s;
    s.Time = now.time().toString(u"hh:mm:ss");
    const qsizetype blank = value.indexOf(u' ');
    // Only a value with time and a blank is split: the part before the first blank is the day, and
    // everything after it becomes the time text unparsed. Otherwise the whole value is read as a
    // day and Time stays at the current time.
    if (withTime && blank >= 0) {
        s.Day = day(value.left(blank));
        s.Time = value.mid(blank + 1);
    } else {
        s.Day = day(value);
    }
    return s;
}

std::optional<QString> DatePickResult(const QDate& day, bool withTime, const QString& timeText)
{
    QString v = day.toString(u"yyyy-MM-dd");
    if (!withTime)
        return v;
    const QString t = timeText.trimmed();
    // Seconds are optional: "9:5" fails h:m:s, then reads as h:m and is returned as 09:05:00.
    QTime time = QTime::fromString(t, u"h:m:s");
    if (!time.isValid())
        time = QTime::fromString(t, u"h:m");
    if (!time.isValid())
        return std::nullopt;
    return v + u' ' + time.toString(u"hh:mm:ss");
}

QStringList CurrencyLimits()
{
    return {QStringLiteral("(无)"), QStringLiteral("千"),   QStringLiteral("万"), QStringLiteral("十万"),
            QStringLiteral("百万"), QStringLiteral("千万"), QStringLiteral("亿"), QStringLiteral("十亿")};
}

// The bill colour on screen: the system colours of the settings file
// ("clBackground", "clAppWorkSpace", ...) as a light desktop shows them.
quint32 screenColorOf(quint32 c)
{
    // A colour whose top byte is zero is a plain 0x00BBGGRR value and passes through unchanged;
    // any other is resolved by its low byte alone.
    if ((c & 0xFF000000u) == 0)
        return c;
    switch (c & 0xFF) {
    case 1: return 0x808080;  // desktop background
    case 12: return 0xABABAB; // application workspace
    case 5: return 0xFFFFFF;  // window
    default: return 0xF0F0F0; // button face and the rest
    }
}

QStringList EmptyRequiredItems(const TZqTemplate& t)
{
    QStringList names;
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* item = t.Item(i);
        if (!item->NotAllowEmpty || !item->IsInput() || !item->Visible)
            continue;
        bool empty = true;
        if (item->Kind() == itCheck) {
            // A check item counts as filled only when ticked, whatever its value text says.
            empty = !static_cast<const TZqCheck*>(item)->Checked;
        } else {
            // Every kind, grids with their cells, gives its values as name=value lines.
            QStringList lines;
            item->AppendNameValues(lines);
            for (const QString& line : lines)
                if (!line.mid(line.indexOf(u'=') + 1).trimmed().isEmpty())
                    empty = false;
        }
        if (empty)
            names.append(item->Name());
    }
    return names;
}

QString EmptyRequiredMessage(const QStringList& names)
{
    if (names.isEmpty())
        return {};
    return QStringLiteral("以下必填项目还没有填写，不能打印：\r\n%1").arg(names.join(u'、'));
}

} // namespace zq

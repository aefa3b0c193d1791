#pragma once
// The decisions of an opened bill that need no window: input rights, the
// reset of a bill, the date and limit pick dialogs.
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class TZqItem;
class TZqTemplate;

namespace zq {

class SerialCounters;

// The value of a right mark ("{录入权限:", "{编辑权限:") in an item's
// additional text: the text up to the first "}" after it; nothing when the
// mark is missing or not closed.
std::optional<QString> RightMarkValue(const QString& additional, QStringView mark);

inline constexpr char16_t kInputRightMark[] = u"{录入权限:";
inline constexpr char16_t kEditRightMark[] = u"{编辑权限:";
inline constexpr char16_t kOnlyAdminRight[] = u"仅系统管理员";

// Whether an item may take input. In a bill loaded from a saved bill a grid
// always may, an item that had a value then is governed by the edit mark and
// any other by the input mark; in a fresh bill every item by the input mark.
// A mark valued "仅系统管理员" lets only an administrator in.
bool CanInputItem(const TZqItem& item, bool isAdmin, bool fromSavedBill, bool hadValueWhenLoaded);

// The items marked "必填" (NotAllowEmpty) that hold no value, in the
// template's order: a field without text, a check mark not ticked, a grid
// without any filled cell. Hidden items are left out (nobody can fill them);
// a template that marks nothing gives none.
QStringList EmptyRequiredItems(const TZqTemplate& t);
// The refusal naming them; empty when there are none.
QString EmptyRequiredMessage(const QStringList& names);

// "清空": values reset, every date item set to now (with the time when it
// shows one), every serial-number item to its next number, then all
// formulas. Returns the serial numbers given out, by item name.
QHash<QString, QString> ResetBill(TZqTemplate& t, const SerialCounters& counters, const QDateTime& now);

// Before a bill is printed: a serial number given out at its reset becomes
// the bill's own, taken in the database at once so no other bill (of this or
// another clerk) can print it; when another bill has it already, the next
// free number is taken instead. A number the user typed is left as typed.
// Numbers taken are removed from `issued`: a second print of the bill (after
// a cancelled one) keeps them. Returns the items renumbered.
QStringList RenumberTakenSerials(TZqTemplate& t, const SerialCounters& counters, QHash<QString, QString>& issued,
                                 const QDate& today);

// The date dialog's start: the calendar day and the time text.
struct DatePickStart {
    QDate Day;
    QString Time; // "hh:nn:ss"; used only with time
};
DatePickStart DatePickStartOf(const QString& value, bool withTime, const QDateTime& now);
// The value the dialog gives on OK; nothing when the time box holds no valid time.
std::optional<QString> DatePickResult(const QDate& day, bool withTime, const QString& timeText);

// The limits an amount box can show, in the limit dialog's order.
QStringList CurrencyLimits();

// The bill colour on screen of a colour of the settings file (system colours resolved).
quint32 screenColorOf(quint32 color);
// The palette of "颜色" (0x00BBGGRR).
inline constexpr quint32 kBillPalette[] = {0xFFFFFF, 0xF0F0F0, 0xC0C0C0, 0x808080, 0xE0FFFF, 0xCCFFCC,
                                           0xFFF0E0, 0xF0E0FF, 0xC0E0FF, 0xD0FFD0, 0xFFE0C0, 0xE0C0FF,
                                           0x80C0FF, 0x80FF80, 0xFFC080, 0xC080FF};

} // namespace zq

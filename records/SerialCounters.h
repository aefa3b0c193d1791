#pragma once
// The serial-number counters of one template: a row of the database's table
// SerialCounter per serial-number item (by the template's id and the item's
// name) with the last number handed out or printed `Value` and the day of it
// `PrtDate` ("yyyy-mm-dd").
//
// They live in the database, not in a file of the data folder, because an
// office's clerks (and copies of the program on one computer) take numbers
// of one template at the same time: each change is one statement on one row,
// so two clerks never get the same number. Earlier versions kept them in the
// template's "<id>.ini"; its counters move into the database the first time
// a number of that item is taken or recorded.
#include <QDate>
#include <QString>
#include <optional>

class TZqSNEdit;
class TZqTemplate;

namespace zq {

class Database;

class SerialCounters {
public:
    // The counters of the template whose "<id>.ini" (of earlier versions) is
    // `iniFile`: its base name is the template's id.
    SerialCounters(Database& db, QString iniFile);
    const QString& templateId() const { return m_id; }

    // The number a fresh bill shows: 1 on a new day for an item that restarts
    // daily, else the last number plus the item's step. Changes nothing.
    QString NextNumber(const TZqSNEdit& item, const QDate& today) const;
    // Whether the number the item shows is handed out or printed already today
    // (daily) or at all: the counter stands at it or beyond.
    bool Taken(const TZqSNEdit& item, const QDate& today) const;

    // Hands out the next number (as NextNumber counts it) and moves the counter
    // to it in one statement: nobody else gets it. A print that then fails
    // leaves a gap, never a number printed twice.
    QString TakeNext(const TZqSNEdit& item, const QDate& today) const;
    // Moves the counter to the number the item shows when it stands below it
    // (or on another day, for a daily item): true when this call took the
    // number, false when someone had it already.
    bool Claim(const TZqSNEdit& item, const QDate& today) const;
    // After a print: every serial-number item's number moves its counter
    // forward (a new day restarts a daily counter at the number printed); a
    // counter never goes back.
    void RecordPrinted(const TZqTemplate& t, const QDate& today) const;

private:
    struct Stored {
        qint64 value = 0;
        QString day; // empty: none
    };
    std::optional<Stored> stored(const TZqSNEdit& item) const;
    void moveOver(const TZqSNEdit& item, const QDate& today) const;

    Database& m_db;
    QString m_file, m_id;
};

// The serial-number items of a template, in item order.
QList<TZqSNEdit*> SerialItems(const TZqTemplate& t);

} // namespace zq

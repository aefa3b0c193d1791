#pragma once
// The serial-number counters of one template: "<id>.ini" of the data folder,
// one section per serial-number item (by the item's name) with the last
// printed number `Value` and the day it was printed `Date` ("yyyy-mm-dd").
#include <QDate>
#include <QString>

class TZqSNEdit;
class TZqTemplate;

namespace zq {

class SerialCounters {
public:
    explicit SerialCounters(QString iniFile) : m_file(std::move(iniFile)) {}
    const QString& fileName() const { return m_file; }

    // The number a fresh bill shows: 1 on a new day for an item that restarts
    // daily, else the last printed number plus the item's step.
    QString NextNumber(const TZqSNEdit& item, const QDate& today) const;
    // Whether the number the item shows has been printed already today (daily)
    // or at all: the counter stands at it or beyond.
    bool Taken(const TZqSNEdit& item, const QDate& today) const;
    // After a print: every serial-number item's number moves its counter
    // forward (a new day restarts a daily counter at the number printed); a
    // counter never goes back. One atomic rewrite of the file.
    void RecordPrinted(const TZqTemplate& t, const QDate& today) const;

private:
    QString m_file;
};

// The serial-number items of a template, in item order.
QList<TZqSNEdit*> SerialItems(const TZqTemplate& t);

} // namespace zq

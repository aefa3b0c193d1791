#pragma once
// The pick dialogs of the item buttons: the date dialog and the amount-limit
// dialog. Their decisions are in app/BillLogic.h.
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLineEdit;
class QListWidget;

// "确定日期时间": a month calendar and, in the time mode, a time box.
class TfrmSelectDate : public QDialog {
public:
    TfrmSelectDate(const QString& value, bool withTime, QWidget* parent = nullptr);
    // After exec(): the new value (empty for "清除日期(&L)"), or nothing for "取消(&C)".
    const std::optional<QString>& Result() const { return m_result; }
    QCalendarWidget* Calendar() const { return m_calendar; }
    QLineEdit* TimeBox() const { return m_time; }
    // "确定(&O)" and a double-click on the calendar; false when the time is not valid.
    bool Accept();
    void ClearDate();

private:
    QCalendarWidget* m_calendar = nullptr;
    QLineEdit* m_time = nullptr;
    bool m_withTime = false;
    std::optional<QString> m_result;
};

// "选择限额": the limits an amount box can show.
class TfrmSelCurrencyLimit : public QDialog {
public:
    TfrmSelCurrencyLimit(const QString& current, QWidget* parent = nullptr);
    const std::optional<QString>& Result() const { return m_result; }
    QListWidget* List() const { return m_list; }
    bool Accept(); // false ("请选择限额！") when nothing is selected

private:
    QListWidget* m_list = nullptr;
    std::optional<QString> m_result;
};

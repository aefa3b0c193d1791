/*
 * Two modal picking dialogs: one for a date with an optional time, one for a currency limit from a
 * fixed list. Each constructor builds its widgets and routes every accepting gesture through
 * Accept. Accept checks the choice, keeps the dialog open when it is unusable, and otherwise
 * stores the text in m_result before closing with accept.
 */
#include "PickDialogs.h"

#include "app/BillLogic.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "view/Messages.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectDate::TfrmSelectDate(const QString& value, bool withTime, QWidget* parent)
    : QDialog(parent), m_withTime(withTime)
{
    setWindowTitle(QStringLiteral("确定日期时间"));
    // The starting day and time text come from the current value and the flag. The clock's present
    // moment is also passed in for DatePickStartOf to use.
    const zq::DatePickStart start = zq::DatePickStartOf(value, withTime, zq::serialToDateTime(zq::clock().now()));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(true);
    m_calendar->setSelectedDate(start.Day);
    m_time = new QLineEdit(start.Time, this);
    // Without a time the box stays visible but disabled, and Accept still passes its text to
    // DatePickResult.
    m_time->setEnabled(withTime);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("时间:"), this));
    timeRow->addWidget(m_time, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    // "清除日期" accepts the dialog with an empty result. Cancelling rejects it and leaves m_result
    // untouched.
    QPushButton* clear = buttons->addButton(QStringLiteral("清除日期(&L)"), QDialogButtonBox::ResetRole);
    ok->setDefault(true);
    // OK goes through Accept rather than straight to accept, so an unusable time keeps the dialog
    // open.
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { ClearDate(); });
    // Double-clicking or pressing Enter on a day goes through the same check as OK.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { Accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addLayout(timeRow);
    layout->addWidget(buttons);
}

bool TfrmSelectDate::Accept()
{
    // DatePickResult gives no value when the calendar day and time text cannot form a result. The
    // dialog then stays open with the focus on the time box.
    const std::optional<QString> v = zq::DatePickResult(m_calendar->selectedDate(), m_withTime, m_time->text());
    if (!v) {
        zqv::ShowMessage(this, zqv::TZqMsgKind::Info, QStringLiteral("请输入正确的时间！"));
        m_time->setFocus();
        return false;
    }
    m_result = v;
    accept();
    return true;
}

void TfrmSelectDate::ClearDate()
{
    m_result = QString();
    accept();
}

TfrmSelCurrencyLimit::TfrmSelCurrencyLimit(const QString& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选择限额"));
    m_list = new QListWidget(this);
    m_list->addItems(zq::CurrencyLimits());
    // Only an exact match of the current limit is preselected. Otherwise there is no current item,
    // and Accept refuses until the user picks one.
    const QList<QListWidgetItem*> found = m_list->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.front());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定(&O)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消(&C)"));
    // The button box's accept is routed through Accept so that an empty choice is refused.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(220, 280);
}

bool TfrmSelCurrencyLimit::Accept()
{
    QListWidgetItem* item = m_list->currentItem();
    // A current item can exist while it is deselected, so both conditions are checked before
    // taking its text.
    if (!item || !item->isSelected()) {
        zqv::ShowMessage(this, zqv::TZqMsgKind::Info, QStringLiteral("请选择限额！"));
        return false;
    }
    m_result = item->text();
    accept();
    return true;
}

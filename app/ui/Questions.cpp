/*
 * Implements TWidgetQuestions, the side of TMainQuestions that uses real windows: each method
 * opens one modal window over m_parent and turns the user's answer into the interface's return
 * value. Plain questions use standard message boxes. The input and error windows are built here on
 * the stack, and the date, limit, capital-style and about windows come from their own dialog
 * classes. The caller's values are changed only when the user accepts.
 */
#include "Questions.h"

#include "AboutDialog.h"
#include "CapitalStyleDialog.h"
#include "PickDialogs.h"
#include "platform/Fonts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void TWidgetQuestions::ShowInfo(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("提示"), text);
}

bool TWidgetQuestions::AskYesNo(const QString& text)
{
    // Only the Yes button returns true; every other way of closing the box counts as No.
    return QMessageBox::question(m_parent, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void TWidgetQuestions::ShowErrorText(const QString& text)
{
    QDialog d(m_parent);
    d.setWindowTitle(QStringLiteral("出现错误"));
    // Every widget is parented to the stack dialog d, so it is destroyed when the method returns.
    // A read-only text edit lets a long error text be scrolled and selected.
    auto* memo = new QPlainTextEdit(text, &d);
    memo->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(memo);
    layout->addWidget(new QLabel(QStringLiteral(" 如果问题总是出现,请联系软件供应商! "), &d));
    layout->addWidget(buttons);
    d.resize(420, 240);
    d.exec();
}

bool TWidgetQuestions::InputValue(const QString& prompt, QString& text, bool password)
{
    QDialog d(m_parent);
    d.setWindowTitle(prompt);
    auto* edit = new QLineEdit(text, &d);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(&d);
    // Making OK the default means that Enter in the edit accepts.
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    d.setMinimumWidth(320);
    // The text is written back only on accept, so a cancel keeps the caller's prefilled value.
    if (d.exec() != QDialog::Accepted)
        return false;
    text = edit->text();
    return true;
}

std::optional<QString> TWidgetQuestions::PickDate(const QString& value, bool withTime)
{
    TfrmSelectDate d(value, withTime, m_parent);
    // The exec() result is ignored because TfrmSelectDate records its own outcome in Result().
    d.exec();
    return d.Result();
}

std::optional<QString> TWidgetQuestions::PickLimit(const QString& current)
{
    TfrmSelCurrencyLimit d(current, m_parent);
    d.exec();
    return d.Result();
}

bool TWidgetQuestions::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<quint32> TWidgetQuestions::PickColor(quint32 current)
{
    const QColor c = QColorDialog::getColor(zq::toQColor(current), m_parent);
    // On cancel getColor returns an invalid QColor, which becomes nullopt.
    if (!c.isValid())
        return std::nullopt;
    return zq::fromQColor(c);
}

bool TWidgetQuestions::EditCapitalStyles(int& dateStyle, int& amountStyle)
{
    TfrmUppCaseFmt d(dateStyle, amountStyle, m_parent);
    // Both styles stay untouched unless the dialog is accepted.
    if (d.exec() != QDialog::Accepted)
        return false;
    dateStyle = d.DateStyle();
    amountStyle = d.AmountStyle();
    return true;
}

void TWidgetQuestions::ShowAbout(const zq::Branding& branding)
{
    TfrmAbout d(branding, m_parent);
    d.exec();
}

/*
 * Answers the library's questions with Qt message boxes, an input box and file dialogs. Each one
 * is parented on the widget given at construction, so it shows modally over that widget. Open and
 * save dialogs both start in the user's documents folder. Save and append share one file-dialog
 * helper and differ only in whether Qt asks before an existing file is chosen.
 */
#include "LibraryQuestions.h"

#include "base/UserFolders.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void TLibraryWidgetQuestions::ShowInfo(const QString& text)
{
    QMessageBox::information(m_parent, QStringLiteral("提示"), text);
}

void TLibraryWidgetQuestions::ShowError(const QString& text)
{
    QMessageBox::critical(m_parent, QStringLiteral("提示"), text);
}

bool TLibraryWidgetQuestions::AskYesNo(const QString& text)
{
    // No is the default button, so pressing Enter answers false; only the Yes button gives true.
    return QMessageBox::question(m_parent, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

bool TLibraryWidgetQuestions::InputText(const QString& caption, const QString& prompt, QString& text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, text, &ok);
    // On cancel `text` keeps the value it was prefilled with, and only the returned flag tells the
    // caller nothing was entered.
    if (ok)
        text = answer;
    return ok;
}

QString TLibraryWidgetQuestions::OpenFileName(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, zq::documentsFolder(), filter);
}

namespace {

QString askSaveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& defaultSuffix,
                    bool replaces)
{
    QFileDialog dlg(parent, caption, zq::documentsFolder(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    // Qt's own overwrite question is switched off only when `replaces` is false: for an append,
    // choosing an existing file means adding to it.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !replaces);
    // Cancelling, or an accepted dialog with no file in it, gives an empty string, which the
    // interface treats as cancellation.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

} // namespace

QString TLibraryWidgetQuestions::SaveFileName(const QString& caption, const QString& filter,
                                              const QString& defaultSuffix)
{
    return askSaveFile(m_parent, caption, filter, defaultSuffix, true);
}

QString TLibraryWidgetQuestions::AppendFileName(const QString& caption, const QString& filter,
                                                const QString& defaultSuffix)
{
    return askSaveFile(m_parent, caption, filter, defaultSuffix, false);
}

// Blocks until the dialog closes and hands its result code back unchanged.
int TLibraryWidgetQuestions::Exec(QDialog& dialog) { return dialog.exec(); }

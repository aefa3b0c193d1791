/*
 * Answers the designer's questions with Qt's standard dialogs opened over m_parent, and turns a
 * cancelled dialog into std::nullopt, false or Cancel. Colours cross the interface as 0x00BBGGRR
 * integers through ColorOf and BgrOf. Fonts go through AskFont, which hides the dialog's effects
 * before it runs and clears them from the result.
 */
#include "designer/ui/WidgetQuestions.h"

#include "designer/ui/FontDialog.h"

#include "base/Clock.h"
#include "base/UserFolders.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>

// Example: 0x0000FF00 gives QColor(0, 255, 0), and BgrOf maps that back to the same value. Any
// alpha is dropped.
QColor ColorOf(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }
quint32 BgrOf(const QColor& c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

void TWidgetDesignerQuestions::ShowInfo(const QString& caption, const QString& text)
{
    QMessageBox::information(m_parent, caption, text);
}

bool TWidgetDesignerQuestions::AskYesNo(const QString& caption, const QString& text, bool warning)
{
    // No is the default button in both boxes, so pressing Enter without a choice answers false.
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = warning ? QMessageBox::warning(m_parent, caption, text, buttons, QMessageBox::No)
                                : QMessageBox::question(m_parent, caption, text, buttons, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

TYesNoCancel TWidgetDesignerQuestions::AskYesNoCancel(const QString& caption, const QString& text)
{
    switch (QMessageBox::question(m_parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TYesNoCancel::Yes;
    case QMessageBox::No: return TYesNoCancel::No;
    // Escape, closing the box and any other result all end as Cancel, which is also the default
    // button.
    default: return TYesNoCancel::Cancel;
    }
}

std::optional<QString> TWidgetDesignerQuestions::OpenFileName(const QString& filter)
{
    const QString f = QFileDialog::getOpenFileName(m_parent, QString(), zq::documentsFolder(), filter);
    // The static dialog returns an empty string when cancelled, and that becomes nullopt.
    return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
}

std::optional<QString> TWidgetDesignerQuestions::SaveFileName(const QString& filter, const QString& defaultName,
                                                              const QString& defaultSuffix)
{
    QFileDialog d(m_parent, QString(), zq::inDocuments(defaultName), filter);
    // A dialog object is used instead of the static call so that the default suffix is added to a
    // name typed without one.
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(defaultSuffix);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().front();
}

std::optional<quint32> TWidgetDesignerQuestions::PickColor(quint32 initial)
{
    const QColor c = QColorDialog::getColor(ColorOf(initial), m_parent);
    // An invalid colour means the dialog was cancelled.
    return c.isValid() ? std::optional<quint32>(BgrOf(c)) : std::nullopt;
}

std::optional<QFont> AskFont(QWidget* parent, const QFont& start, bool underline)
{
    QFontDialog d(start, parent);
    d.setWindowTitle(QStringLiteral("字体"));
    d.setOption(QFontDialog::DontUseNativeDialog); // a native dialog would offer the effects again
    // Qt's dialog makes its effects box with strike-out first, then underline.
    const QList<QCheckBox*> effects = d.findChildren<QCheckBox*>();
    for (qsizetype i = 0; i < effects.size(); ++i)
        effects[i]->setVisible(underline && i == 1);
    if (!underline)
        for (QGroupBox* box : d.findChildren<QGroupBox*>())
            box->hide();
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    QFont chosen = d.selectedFont();
    // Strike-out is always cleared, and underline survives only when it was offered, whatever the
    // dialog returned.
    chosen.setStrikeOut(false);
    chosen.setUnderline(underline && chosen.underline());
    return chosen;
}

std::optional<TFontChoice> TWidgetDesignerQuestions::PickFont(const TFontChoice& initial)
{
    QFont f(initial.name);
    // A size of zero or less starts the dialog at 9 points.
    f.setPointSizeF(initial.size > 0 ? initial.size : 9);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    // Underline is never offered here; the choice returned carries only family, size, bold and
    // italic.
    const std::optional<QFont> chosen = AskFont(m_parent, f, false);
    if (!chosen)
        return std::nullopt;
    return TFontChoice{chosen->family(), chosen->pointSizeF(), chosen->bold(), chosen->italic()};
}

std::optional<QString> TWidgetDesignerQuestions::InputText(const QString& prompt, const QString& text)
{
    bool ok = false;
    const QString s = QInputDialog::getText(m_parent, QString(), prompt, QLineEdit::Normal, text, &ok);
    // An accepted empty text is a value. Only a cancelled dialog gives nullopt.
    return ok ? std::optional<QString>(s) : std::nullopt;
}

double TWidgetDesignerQuestions::Now() { return zq::clock().now(); }

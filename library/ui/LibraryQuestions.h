#pragma once
// Every question the library panel and its dialogs ask, behind one small
// interface: the program answers with message boxes and file dialogs, tests
// with a script.
#include <QString>

class QDialog;
class QWidget;

class TLibraryQuestions {
public:
    virtual ~TLibraryQuestions() = default;
    virtual void ShowInfo(const QString& text) = 0;  // caption "提示"
    virtual void ShowError(const QString& text) = 0; // a failure, caption "提示"; refusals are ShowInfo
    virtual bool AskYesNo(const QString& text) = 0;  // caption "提示"
    // An input box prefilled with `text`; true and the text on OK.
    virtual bool InputText(const QString& caption, const QString& prompt, QString& text) = 0;
    // A file to open or to save; empty when cancelled. Filters as Qt writes them.
    virtual QString OpenFileName(const QString& caption, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& filter, const QString& defaultSuffix) = 0;
    // A file that saving adds to rather than replaces (a saved bill takes a
    // new version): chosen without the question whether to replace it.
    virtual QString AppendFileName(const QString& caption, const QString& filter, const QString& defaultSuffix)
    {
        return SaveFileName(caption, filter, defaultSuffix);
    }
    // Shows a dialog modally and returns its result; a test fills the dialog
    // and presses its buttons instead.
    virtual int Exec(QDialog& dialog) = 0;
};

// The answers of a person: message boxes, input and file dialogs over `parent`.
class TLibraryWidgetQuestions : public TLibraryQuestions {
public:
    explicit TLibraryWidgetQuestions(QWidget* parent = nullptr) : m_parent(parent) {}
    void ShowInfo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    bool InputText(const QString& caption, const QString& prompt, QString& text) override;
    QString OpenFileName(const QString& caption, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& filter, const QString& defaultSuffix) override;
    QString AppendFileName(const QString& caption, const QString& filter, const QString& defaultSuffix) override;
    int Exec(QDialog& dialog) override;

private:
    QWidget* m_parent;
};

#pragma once
// "定义公式": the formula dialog over TFormulaEditor, and "选择控件", the
// reference picker on a locked copy of the template.
#include "designer/FormulaEditor.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QComboBox;
class QPushButton;
class QLabel;
class TZqWnd;

class TfrmSelCtrl : public QDialog {
public:
    TfrmSelCtrl(QWidget* parent, const TZqTemplate& source, bool rangeAllowed, TDesignerQuestions& q);
    ~TfrmSelCtrl() override;
    TZqWnd& Surface() { return *m_surface; }
    // "确定": the reference, or the picker's message shown and the window kept.
    void ConfirmClicked();
    const QString& Result() const { return m_result; }

private:
    TZqWnd* m_surface;
    bool m_range;
    TDesignerQuestions& m_q;
    QString m_result;
};

class TfrmDefExp : public QDialog {
public:
    TfrmDefExp(QWidget* parent, zqv::TZqDesignDoc& doc, TDesignerQuestions& q, const QString& presetTarget = {});

    TFormulaEditor& Editor() { return m_editor; }
    // The picker; tests replace it (answers the reference or nothing).
    std::function<std::optional<QString>(bool rangeAllowed)> PickReference;

    QLineEdit* edtExpTarget;
    QPlainTextEdit* mmExp;
    QListWidget* lboxExpression;
    QListWidget* lboxFunKind;
    QListWidget* lboxFuns;
    QPlainTextEdit* mmFunGuide;
    QComboBox* cmbOldVerExp;
    QPushButton *btnSelExpTarget, *btnInsertCtrl, *btnInsertSysVar, *btnDelExp, *btnEditExp, *btnEditOldVerExp,
        *btnUpgradeOldVerExp, *btnCheckSyntax, *btnAddExp, *btnClose;

    // Inserts a text at the content box's caret with the dialog's blanks.
    void InsertText(const QString& s);
    void AddClicked();
    void ModifyClicked();
    void DeleteClicked();

private:
    void FillFormulas();
    void FromFields();
    void ToFields();
    void SetReplacing(bool on);

    zqv::TZqDesignDoc& m_doc;
    TDesignerQuestions& m_q;
    TFormulaEditor m_editor;
    QLabel* m_oldLabel;
};

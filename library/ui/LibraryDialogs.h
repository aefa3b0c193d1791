#pragma once
// The dialogs of the template library: new template and its properties,
// import, my templates, the template search and the cheque-template chooser.
// Their decisions live in zqbp_library; the questions go through TLibraryQuestions.
#include "library/NewTemplate.h"
#include "library/TemplateLibrary.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TLibraryQuestions;
class TZqBPInput;

// "新建模板" / "设置模板属性".
class TfrmNewTemp : public QDialog {
public:
    // In the properties mode the size and the picture are not asked for.
    TfrmNewTemp(TZqLibrary& library, TLibraryQuestions& ask, bool properties, QWidget* parent = nullptr);
    TNewTemplateFields Fields() const;
    void SetFields(const TNewTemplateFields& f);
    // "确定": checks, then (new template) creates the template file.
    void btnOKClick();
    QString TemplateId; // the new template's id after OK

    QLineEdit* edtName = nullptr;
    QCheckBox* ckbCheque = nullptr;
    QLineEdit* edtWidth = nullptr;
    QLineEdit* edtHeight = nullptr;
    QLineEdit* edtPicture = nullptr;

private:
    TZqLibrary& m_library;
    TLibraryQuestions& m_ask;
    bool m_properties;
};

// "导入模板": a name, a template file shown in a preview, the cheque box.
class TfrmImportTemp : public QDialog {
public:
    TfrmImportTemp(TLibraryQuestions& ask, QWidget* parent = nullptr);
    // "浏览": asks for the file and shows it; false when none was loaded.
    bool btnBrowseClick();
    void btnOKClick();
    QString FileName() const { return m_file; }

    QLineEdit* edtName = nullptr;
    QCheckBox* ckbCheque = nullptr;
    TZqBPInput* Preview = nullptr;

private:
    TLibraryQuestions& m_ask;
    QString m_file;
};

// "管理常用模板": the library with its templates, and the my-templates list.
class TfrmManageMyTemp : public QDialog {
public:
    TfrmManageMyTemp(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent = nullptr);
    void btnAddClick();    // "设为常用模板" on the node selected in the tree
    void btnRemoveClick(); // "从常用模板移除" on the entry selected in the list
    void Refill();

    QTreeWidget* tvTmpl = nullptr;
    QListWidget* lstMyTemp = nullptr;

private:
    TZqLibrary& m_library;
    TLibraryQuestions& m_ask;
};

// "查找模板": words over the library's names, the results, a preview at 0.6.
class TfrmFindTmpl : public QDialog {
public:
    TfrmFindTmpl(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent = nullptr);
    void btnFindClick();  // "开始查找"
    void ResultClicked(); // the selected result into the preview
    void btnAddMyClick(); // "将选定的模板添加到我的模板"
    void btnOpenClick();  // "打开选定的模板"
    QString SelectedId;   // after "打开选定的模板"

    QLineEdit* edtFind = nullptr;
    QListWidget* lstResult = nullptr;
    QLabel* lblCount = nullptr;
    TZqBPInput* Preview = nullptr;

private:
    void MarkMyTemplates();
    TZqLibrary& m_library;
    TLibraryQuestions& m_ask;
};

// "选择支票模板": a private copy of the library; OK only on a template, and in
// the cheque mode only on a cheque template.
class TfrmSelChequeTemp : public QDialog {
public:
    explicit TfrmSelChequeTemp(const QString& dataFolder, QWidget* parent = nullptr);
    void SetAnyTemplate(bool any); // the related-bill editor takes any template
    bool OKEnabled() const;
    QString TemplateName, TemplateId; // after OK

    QTreeWidget* tvTmpl = nullptr;

private:
    void UpdateOK();
    TZqLibrary m_library;
    bool m_any = false;
    QPushButton* m_ok = nullptr;
};

// The chooser's rule for its OK button.
bool CanChooseTemplate(const TZqNode* node, bool chequeOnly);

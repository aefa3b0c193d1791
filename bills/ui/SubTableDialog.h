#pragma once
// "设置子表选项": the sub-table name, column or row number of the designer's
// selected items and grid cells, which the print record browser rebuilds
// tables from.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TLibraryQuestions;
class TZqWnd;

class TfrmSetSaveToSubTblOpt : public QDialog {
public:
    TfrmSetSaveToSubTblOpt(TZqWnd& wnd, TLibraryQuestions& ask, QWidget* parent = nullptr);

    // "确定": the chosen setting on the selection, one undo step; "请选择设置的参数！"
    // when none is chosen (the dialog stays). "清除子表参数": every setting cleared.
    void OkClick();
    void ClearClick();

    QPlainTextEdit* mmoInfo = nullptr;
    QRadioButton* rbTblName = nullptr;
    QRadioButton* rbFldName = nullptr;
    QRadioButton* rbRowNo = nullptr;
    QComboBox* cmbTblName = nullptr;
    QComboBox* cmbFldName = nullptr;
    QLineEdit* edtRowNo = nullptr;

private:
    TZqWnd& m_wnd;
    TLibraryQuestions& m_ask;
};

// The main window's answer to the designer's OnSetStorageOptionsEvent: the
// dialog over the designer's template window; true when it closed with OK.
bool RunSubTableOptions(TZqWnd& wnd, TLibraryQuestions& ask, QWidget* parent = nullptr);

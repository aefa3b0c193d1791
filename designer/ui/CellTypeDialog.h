#pragma once
// The cell type dialog of the grid toolbar: edit, choice, date or check box,
// with the number settings of edit boxes and the writing of date boxes.
#include "designer/GridCommands.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QStackedWidget;

class TfrmCellType : public QDialog {
public:
    explicit TfrmCellType(const zqd::TCellTypeForm& form, QWidget* parent = nullptr);
    zqd::TCellTypeForm Form() const;
    // Shows why 确定 keeps the dialog open; a message box unless a test sets it.
    std::function<void(const QString&)> ShowProblem;

    QComboBox* cmbType = nullptr;
    QCheckBox* ckbOnlyDigit = nullptr;
    QComboBox* cmbDecimal = nullptr;
    QComboBox* cmbStyle = nullptr;
    QCheckBox* ckbThousand = nullptr;
    QCheckBox* ckbHideZero = nullptr;
    QComboBox* cmbDateType = nullptr;
    QComboBox* cmbDateFormat = nullptr;
    QCheckBox* ckbIncludeTime = nullptr;

    void accept() override;

private:
    void EnableNumbers();
    QStackedWidget* m_pages = nullptr;
};

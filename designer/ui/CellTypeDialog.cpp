/*
 * A dialog that edits a TCellTypeForm. The constructor builds a type combo over a stack with one
 * page per type, then loads the form into the widgets. Form reads every widget back, and accept
 * closes only when CellTypeProblem finds nothing. The combo's index drives the stack directly, so
 * the pages must be added in the same order as the type captions.
 */
#include "designer/ui/CellTypeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace zqd;

TfrmCellType::TfrmCellType(const TCellTypeForm& form, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("单元格类型"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* typeRow = new QFormLayout;
    cmbType = new QComboBox(this);
    // The caption indices must line up with the four pages added below, in this order: 编辑框, 选择框,
    // 日期框, 复选框.
    cmbType->addItems(CellTypeCaptions());
    typeRow->addRow(QStringLiteral("单元格类型:"), cmbType);
    top->addLayout(typeRow);

    auto* box = new QGroupBox(QStringLiteral("参数"), this);
    auto* boxLayout = new QVBoxLayout(box);
    m_pages = new QStackedWidget(box);
    boxLayout->addWidget(m_pages);
    top->addWidget(box);

    // Page 编辑框.
    auto* edit = new QWidget;
    auto* editForm = new QFormLayout(edit);
    ckbOnlyDigit = new QCheckBox(QStringLiteral("仅数字"), edit);
    cmbDecimal = new QComboBox(edit);
    cmbDecimal->setEditable(true);
    // The combo is editable so that a decimal count missing from the list can be typed; Form reads
    // it back as text.
    cmbDecimal->addItems(DecimalChoices());
    cmbStyle = new QComboBox(edit);
    cmbStyle->addItems(CapitalStyleCaptions());
    ckbThousand = new QCheckBox(QStringLiteral("千分位分割"), edit);
    ckbHideZero = new QCheckBox(QStringLiteral("隐藏零"), edit);
    editForm->addRow(ckbOnlyDigit);
    editForm->addRow(QStringLiteral("小数位:"), cmbDecimal);
    editForm->addRow(QStringLiteral("大写方式:"), cmbStyle);
    editForm->addRow(ckbThousand);
    editForm->addRow(ckbHideZero);
    m_pages->addWidget(edit);
    // An empty page keeps the stack's indices aligned with the type combo.
    m_pages->addWidget(new QWidget); // 选择框: no parameters
    // Page 日期框.
    auto* date = new QWidget;
    auto* dateForm = new QFormLayout(date);
    cmbDateType = new QComboBox(date);
    cmbDateType->addItems(CellDateTypeCaptions());
    cmbDateFormat = new QComboBox(date);
    cmbDateFormat->addItems(CellDateFormatCaptions());
    ckbIncludeTime = new QCheckBox(QStringLiteral("包括时间"), date);
    dateForm->addRow(QStringLiteral("日期类型:"), cmbDateType);
    dateForm->addRow(QStringLiteral("日期格式:"), cmbDateFormat);
    dateForm->addRow(ckbIncludeTime);
    m_pages->addWidget(date);
    m_pages->addWidget(new QWidget); // 复选框: no parameters

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmCellType::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmCellType::reject);
    connect(cmbType, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(ckbOnlyDigit, &QCheckBox::toggled, this, [this] { EnableNumbers(); });
    // The fixed size constraint makes the dialog follow its contents and stops the user resizing
    // it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    cmbType->setCurrentIndex(form.type);
    // Setting the page explicitly is needed because the combo emits no change signal when
    // form.type equals its current index, 0 after addItems.
    m_pages->setCurrentIndex(form.type);
    ckbOnlyDigit->setChecked(form.onlyDigit);
    // The number settings are loaded only for digit-only cells; otherwise they keep the widgets'
    // defaults.
    if (form.onlyDigit) {
        cmbDecimal->setEditText(form.decimalText);
        cmbStyle->setCurrentIndex(form.styleIndex);
        ckbThousand->setChecked(form.thousandSplit);
        ckbHideZero->setChecked(form.hideZero);
    } else {
        // With index -1, Form returns a styleIndex of -1 unless the user picks a style.
        cmbStyle->setCurrentIndex(-1); // no capital style chosen
    }
    cmbDateType->setCurrentIndex(form.dateType);
    cmbDateFormat->setCurrentIndex(form.dateFormat);
    ckbIncludeTime->setChecked(form.includeTime);
    // The controls are synced once here, since setChecked(false) on an already unchecked box emits
    // no toggled signal.
    EnableNumbers();
    // accept reports problems through ShowProblem, which by default shows an information box
    // titled like the dialog.
    ShowProblem = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
}

void TfrmCellType::EnableNumbers()
{
    const bool on = ckbOnlyDigit->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cmbDecimal), static_cast<QWidget*>(cmbStyle),
                       static_cast<QWidget*>(ckbThousand), static_cast<QWidget*>(ckbHideZero)})
        w->setEnabled(on);
}

// Every widget is read whatever the type, so number and date settings come back even when they are
// disabled or on a hidden page.
TCellTypeForm TfrmCellType::Form() const
{
    TCellTypeForm f;
    f.type = cmbType->currentIndex();
    f.onlyDigit = ckbOnlyDigit->isChecked();
    f.decimalText = cmbDecimal->currentText();
    f.styleIndex = cmbStyle->currentIndex();
    f.thousandSplit = ckbThousand->isChecked();
    f.hideZero = ckbHideZero->isChecked();
    f.dateType = cmbDateType->currentIndex();
    f.dateFormat = cmbDateFormat->currentIndex();
    f.includeTime = ckbIncludeTime->isChecked();
    return f;
}

void TfrmCellType::accept()
{
    // A non-empty problem text keeps the dialog open with the user's entries intact.
    if (const QString problem = CellTypeProblem(Form()); !problem.isEmpty()) {
        ShowProblem(problem);
        return;
    }
    QDialog::accept();
}

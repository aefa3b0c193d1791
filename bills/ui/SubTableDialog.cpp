/*
 * Sets sub-table options on the designer's current selection. The dialog lists the template
 * window's existing sub-table names and columns, and shows a summary of the current settings of
 * the selection. It then applies the one chosen option, or clears all of them, as a single named
 * edit on the design document. The checked radio button decides which of the three inputs OK
 * reads.
 */
#include "bills/ui/SubTableDialog.h"

#include "bills/SubTableOptions.h"
#include "library/ui/LibraryQuestions.h"
#include "view/DesignDoc.h"
#include "view/ZqWnd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zq;

TfrmSetSaveToSubTblOpt::TfrmSetSaveToSubTblOpt(TZqWnd& wnd, TLibraryQuestions& ask, QWidget* parent)
    : QDialog(parent), m_wnd(wnd), m_ask(ask)
{
    setWindowTitle(QStringLiteral("设置子表选项"));
    mmoInfo = new QPlainTextEdit(this);
    mmoInfo->setReadOnly(true);
    mmoInfo->setFixedHeight(72);
    rbTblName = new QRadioButton(QStringLiteral("设置子表表名称:"), this);
    rbFldName = new QRadioButton(QStringLiteral("设置子表列名称:"), this);
    rbRowNo = new QRadioButton(QStringLiteral("设置子表行号:"), this);
    cmbTblName = new QComboBox(this);
    cmbTblName->setEditable(true);
    // A new column name can be typed as well as a new table name: a template
    // without sub-tables has none to pick.
    cmbFldName = new QComboBox(this);
    cmbFldName->setEditable(true);
    edtRowNo = new QLineEdit(this);

    // Refills the column list from the window while keeping what was typed, since clear() would
    // otherwise wipe the editable text. It runs again on every change of the table text.
    auto fillFields = [this] {
        QStringList fields;
        m_wnd.ListSubTableFields(fields);
        const QString typed = cmbFldName->currentText();
        cmbFldName->clear();
        cmbFldName->addItems(fields);
        cmbFldName->setCurrentText(typed);
    };
    QStringList tables;
    m_wnd.ListSubTableNames(tables);
    cmbTblName->addItems(tables);
    // Blanked after filling, so no existing name is preselected and only typed or picked text gets
    // applied.
    cmbTblName->setCurrentText(QString());
    fillFields();
    cmbFldName->setCurrentText(QString());
    connect(cmbTblName, &QComboBox::currentTextChanged, this, fillFields);
    mmoInfo->setPlainText(SubTableSummary(m_wnd.Document().Selection()).join(u'\n'));

    auto* grid = new QGridLayout;
    grid->addWidget(rbTblName, 0, 0);
    grid->addWidget(cmbTblName, 0, 1);
    grid->addWidget(rbFldName, 1, 0);
    grid->addWidget(cmbFldName, 1, 1);
    grid->addWidget(rbRowNo, 2, 0);
    grid->addWidget(edtRowNo, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* clear = new QPushButton(QStringLiteral("清除子表参数"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &TfrmSetSaveToSubTblOpt::OkClick);
    connect(clear, &QPushButton::clicked, this, &TfrmSetSaveToSubTblOpt::ClearClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("第一个打印项的参数设置情况:"), this));
    layout->addWidget(mmoInfo);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());
}

void TfrmSetSaveToSubTblOpt::OkClick()
{
    TSubTblField field;
    QString text;
    // The checked radio button decides the option and the other two inputs are ignored; an empty
    // text is passed on as it is.
    if (rbTblName->isChecked()) {
        field = TSubTblField::Name;
        text = cmbTblName->currentText();
    } else if (rbFldName->isChecked()) {
        field = TSubTblField::Field;
        text = cmbFldName->currentText();
    } else if (rbRowNo->isChecked()) {
        field = TSubTblField::Row;
        text = edtRowNo->text();
    } else {
        m_ask.ShowInfo(QStringLiteral("请选择设置的参数！"));
        return;
    }
    zqv::TZqDesignDoc& doc = m_wnd.Document();
    // Wrapped in Edit, so the change is one undo step named after the dialog.
    doc.Edit(QStringLiteral("设置子表选项"), [&] { SetSubTableOption(doc.Selection(), field, text); });
    accept();
}

void TfrmSetSaveToSubTblOpt::ClearClick()
{
    zqv::TZqDesignDoc& doc = m_wnd.Document();
    // Works without a radio choice and, like OK, closes the dialog as accepted.
    doc.Edit(QStringLiteral("清除子表参数"), [&] { ClearSubTableOptions(doc.Selection()); });
    accept();
}

bool RunSubTableOptions(TZqWnd& wnd, TLibraryQuestions& ask, QWidget* parent)
{
    TfrmSetSaveToSubTblOpt dialog(wnd, ask, parent);
    // True after 确定 or 清除子表参数; false after 取消 or closing the window.
    return ask.Exec(dialog) == QDialog::Accepted;
}

/*
 * Builds two dialogs: a picker that shows a locked, read-only copy of a template and returns a
 * reference to what the user picked, and the formula dialog that edits the document's formulas
 * through TFormulaEditor. The formula dialog copies its target and content boxes into the editor
 * (FromFields) before a check or confirm, and copies them back (ToFields) after the editor changes
 * them. The formula list is refilled from the editor's Lines after each confirm, upgrade or
 * delete. The constructor reaches the picker only through the PickReference function it sets, so
 * the function can be replaced.
 */
#include "designer/ui/FormulaDialog.h"

#include "base/Error.h"
#include "designer/DesignerQuestions.h"
#include "view/ZqWnd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// ---- 选择控件

TfrmSelCtrl::TfrmSelCtrl(QWidget* parent, const TZqTemplate& source, bool rangeAllowed, TDesignerQuestions& q)
    : QDialog(parent), m_range(rangeAllowed), m_q(q)
{
    setWindowTitle(QStringLiteral("选择控件"));
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 6, 8, 6);
    auto* ok = new QPushButton(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    top->addWidget(ok);
    top->addWidget(cancel);
    top->addStretch();
    v->addLayout(top);
    // The surface loads the source through a saved stream, so it works on its own copy; editing
    // and item creation are turned off before the load, and LockForPicking acts on that copy.
    m_surface = new TZqWnd(this);
    m_surface->SetCanEdit(false);
    m_surface->SetIsCreate(false);
    m_surface->LoadFromStream(source.SaveToStream());
    LockForPicking(m_surface->Template());
    v->addWidget(m_surface, 1);
    connect(ok, &QPushButton::clicked, this, [this] { ConfirmClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setWindowState(Qt::WindowMaximized);
}

TfrmSelCtrl::~TfrmSelCtrl() = default;

// A zq::Error from PickedReference is shown as an information message and the dialog stays open.
// An empty result also keeps it open, without a message.
void TfrmSelCtrl::ConfirmClicked()
{
    try {
        m_result = PickedReference(m_surface->Document(), m_range);
    } catch (const zq::Error& e) {
        m_q.ShowInfo(QStringLiteral("提示"), e.message());
        return;
    }
    if (!m_result.isEmpty())
        accept();
}

// ---- 定义公式

TfrmDefExp::TfrmDefExp(QWidget* parent, zqv::TZqDesignDoc& doc, TDesignerQuestions& q, const QString& presetTarget)
    : QDialog(parent), m_doc(doc), m_q(q), m_editor(doc)
{
    // m_editor was built over the same document, so every change the dialog makes goes through the
    // editor.
    setWindowTitle(QStringLiteral("定义公式"));
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(6);

    // Left column: target, content, buttons, the formula list.
    edtExpTarget = new QLineEdit(presetTarget);
    // The grid has two columns. The left one holds the target, content, old-version and formula
    // rows 0 to 7. The right one holds the function lists over rows 0 to 3 and the help text over
    // rows 5 to 7. The close button's row 8 spans both columns.
    btnSelExpTarget = new QPushButton(QStringLiteral("选择目标"));
    auto* targetRow = new QHBoxLayout;
    targetRow->setSpacing(6);
    targetRow->addWidget(edtExpTarget, 1);
    targetRow->addWidget(btnSelExpTarget);
    g->addWidget(new QLabel(QStringLiteral("公式目标:")), 0, 0);
    g->addLayout(targetRow, 1, 0);

    mmExp = new QPlainTextEdit;
    mmExp->setMinimumSize(360, 90);
    g->addWidget(new QLabel(QStringLiteral("公式内容:")), 2, 0);
    g->addWidget(mmExp, 3, 0);
    btnInsertCtrl = new QPushButton(QStringLiteral("插入控件"));
    btnInsertSysVar = new QPushButton(QStringLiteral("插入系统变量"));
    btnCheckSyntax = new QPushButton(QStringLiteral("语法检查"));
    btnAddExp = new QPushButton(QStringLiteral("确定公式"));
    auto* contentButtons = new QHBoxLayout;
    contentButtons->setSpacing(6);
    contentButtons->addWidget(btnInsertCtrl);
    contentButtons->addWidget(btnInsertSysVar);
    contentButtons->addStretch();
    contentButtons->addWidget(btnCheckSyntax);
    contentButtons->addWidget(btnAddExp);
    g->addLayout(contentButtons, 4, 0);

    m_oldLabel = new QLabel(QStringLiteral("旧版公式:"));
    cmbOldVerExp = new QComboBox;
    btnEditOldVerExp = new QPushButton(QStringLiteral("编辑"));
    btnUpgradeOldVerExp = new QPushButton(QStringLiteral("升级"));
    auto* oldRow = new QHBoxLayout;
    oldRow->setSpacing(6);
    oldRow->addWidget(m_oldLabel);
    oldRow->addWidget(cmbOldVerExp, 1);
    oldRow->addWidget(btnEditOldVerExp);
    oldRow->addWidget(btnUpgradeOldVerExp);
    g->addLayout(oldRow, 5, 0);

    lboxExpression = new QListWidget;
    lboxExpression->setMinimumHeight(150);
    btnDelExp = new QPushButton(QStringLiteral("删除"));
    btnEditExp = new QPushButton(QStringLiteral("修改"));
    auto* listHead = new QHBoxLayout;
    listHead->setSpacing(6);
    listHead->addWidget(new QLabel(QStringLiteral("已有公式:")));
    listHead->addStretch();
    listHead->addWidget(btnEditExp);
    listHead->addWidget(btnDelExp);
    g->addLayout(listHead, 6, 0);
    g->addWidget(lboxExpression, 7, 0);

    // Right column: categories, functions, help.
    lboxFunKind = new QListWidget;
    lboxFunKind->setFixedWidth(130);
    lboxFuns = new QListWidget;
    lboxFuns->setToolTip(QStringLiteral("双击可插入函数"));
    // Four columns, filled row by row.
    lboxFuns->setViewMode(QListView::ListMode);
    lboxFuns->setFlow(QListView::LeftToRight);
    lboxFuns->setWrapping(true);
    lboxFuns->setResizeMode(QListView::Adjust);
    lboxFuns->setGridSize(QSize(100, 22));
    // Width of four 100-pixel grid cells plus both frames, 8 spare pixels and a vertical scroll
    // bar, so exactly four columns fit. With a frame of 1 and a 17-pixel scroll bar: 400 + 2 + 8 +
    // 17 = 427.
    lboxFuns->setFixedWidth(4 * 100 + 2 * lboxFuns->frameWidth() + 8
                            + lboxFuns->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    auto* funRow = new QHBoxLayout;
    funRow->setSpacing(6);
    auto* kindCol = new QVBoxLayout;
    kindCol->addWidget(new QLabel(QStringLiteral("函数类别:")));
    kindCol->addWidget(lboxFunKind);
    auto* funCol = new QVBoxLayout;
    funCol->addWidget(new QLabel(QStringLiteral("可选函数:")));
    funCol->addWidget(lboxFuns);
    funRow->addLayout(kindCol);
    funRow->addLayout(funCol, 1);
    g->addLayout(funRow, 0, 1, 4, 1);
    mmFunGuide = new QPlainTextEdit;
    mmFunGuide->setReadOnly(true);
    mmFunGuide->setMinimumHeight(120);
    g->addWidget(new QLabel(QStringLiteral("函数说明:")), 4, 1, Qt::AlignBottom);
    g->addWidget(mmFunGuide, 5, 1, 3, 1);
    btnClose = new QPushButton(QStringLiteral("关闭"));
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    g->addLayout(bottom, 8, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    // Opening.
    auto* sysMenu = new QMenu(this);
    for (const QString& name : SystemVariableNames()) {
        // A '&' is doubled so the menu shows it as written instead of taking it as a shortcut
        // marker; the lambda still inserts the undoubled name.
        QAction* a = sysMenu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        connect(a, &QAction::triggered, this, [this, name] {
            if (!name.isEmpty())
                InsertText(name);
        });
    }
    // The menu opens just under the button: its bottom-left corner, mapped to screen coordinates.
    connect(btnInsertSysVar, &QPushButton::clicked, this,
            [this, sysMenu] { sysMenu->popup(btnInsertSysVar->mapToGlobal(QPoint(0, btnInsertSysVar->height()))); });
    for (const TFunctionCategory& c : FunctionCategories())
        lboxFunKind->addItem(c.caption);
    // The old-version row is shown only when the editor has old lines.
    const QStringList old = m_editor.OldLines();
    const bool hasOld = !old.isEmpty();
    m_oldLabel->setVisible(hasOld);
    cmbOldVerExp->setVisible(hasOld);
    btnEditOldVerExp->setVisible(hasOld);
    btnUpgradeOldVerExp->setVisible(hasOld);
    // Without the old-version row, the content box gets 20 more pixels of minimum height.
    if (!hasOld)
        mmExp->setMinimumHeight(mmExp->minimumHeight() + 20);
    cmbOldVerExp->addItems(old);
    // No old line is selected at first.
    cmbOldVerExp->setCurrentIndex(-1);
    FillFormulas();

    // Choosing a category refills the function list and clears the help text. A row outside the
    // category table, such as -1, leaves the list empty.
    connect(lboxFunKind, &QListWidget::currentRowChanged, this, [this](int row) {
        lboxFuns->clear();
        mmFunGuide->clear();
        if (row >= 0 && row < int(FunctionCategories().size()))
            lboxFuns->addItems(FunctionsOfCategory(FunctionCategories()[size_t(row)].code));
    });
    connect(lboxFuns, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { mmFunGuide->setPlainText(FunctionHelp(name)); });
    connect(lboxFuns, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { InsertText(it->text() + QStringLiteral("()")); });

    // Opens the picker over the document's template. Cancelling, or accepting with an empty
    // result, gives nothing. The target button asks without ranges (false); the insert button
    // allows them (true).
    PickReference = [this](bool range) -> std::optional<QString> {
        TfrmSelCtrl sel(this, m_doc.Template(), range, m_q);
        if (sel.exec() != QDialog::Accepted || sel.Result().isEmpty())
            return std::nullopt;
        return sel.Result();
    };
    connect(btnSelExpTarget, &QPushButton::clicked, this, [this] {
        if (const auto r = PickReference(false)) {
            edtExpTarget->setText(*r);
            edtExpTarget->setFocus();
        }
    });
    connect(btnInsertCtrl, &QPushButton::clicked, this, [this] {
        if (const auto r = PickReference(true))
            InsertText(*r);
    });
    connect(btnAddExp, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(btnEditExp, &QPushButton::clicked, this, [this] { ModifyClicked(); });
    connect(btnDelExp, &QPushButton::clicked, this, [this] { DeleteClicked(); });
    // FromFields comes first so the check sees the text now in the boxes rather than the editor's
    // last copy.
    connect(btnCheckSyntax, &QPushButton::clicked, this, [this] {
        FromFields();
        m_editor.CheckSyntax(m_q);
    });
    // EditOld loads the chosen old line into the editor's fields, and ToFields then shows them.
    connect(btnEditOldVerExp, &QPushButton::clicked, this, [this] {
        m_editor.EditOld(cmbOldVerExp->currentIndex());
        ToFields();
    });
    // The list is refilled only when UpgradeOld reports success.
    connect(btnUpgradeOldVerExp, &QPushButton::clicked, this, [this] {
        if (m_editor.UpgradeOld(cmbOldVerExp->currentIndex(), m_q))
            FillFormulas();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmDefExp::FillFormulas()
{
    lboxExpression->clear();
    lboxExpression->addItems(m_editor.Lines());
}

void TfrmDefExp::FromFields()
{
    m_editor.Target = edtExpTarget->text();
    m_editor.Content = mmExp->toPlainText();
}

void TfrmDefExp::ToFields()
{
    edtExpTarget->setText(m_editor.Target);
    mmExp->setPlainText(m_editor.Content);
}

// While replacing, the list and its edit and delete buttons are disabled. The row being replaced
// therefore cannot change until AddClicked ends the mode.
void TfrmDefExp::SetReplacing(bool on)
{
    lboxExpression->setEnabled(!on);
    btnDelExp->setEnabled(!on);
    btnEditExp->setEnabled(!on);
}

// The selection's start and length go to InsertAtCaret, which builds the new text. setPlainText
// resets the cursor, so the cursor is set back to caret afterwards.
void TfrmDefExp::InsertText(const QString& s)
{
    QTextCursor c = mmExp->textCursor();
    int caret = c.selectionStart();
    const int len = c.selectionEnd() - c.selectionStart();
    const QString text = InsertAtCaret(mmExp->toPlainText(), caret, len, s);
    mmExp->setPlainText(text);
    c = mmExp->textCursor();
    c.setPosition(caret);
    mmExp->setTextCursor(c);
    mmExp->setFocus();
}

void TfrmDefExp::AddClicked()
{
    FromFields();
    // ReplaceIndex is read before Confirm so that, after the refill, the list can reselect the row
    // that was replaced. A negative index, meaning a new formula, leaves the selection as it is.
    const int row = m_editor.ReplaceIndex();
    // When Confirm fails, the boxes and the replacing mode stay as they are so the user can
    // correct the formula.
    if (!m_editor.Confirm(m_q))
        return;
    FillFormulas();
    if (row >= 0)
        lboxExpression->setCurrentRow(row);
    SetReplacing(false);
    ToFields();
}

void TfrmDefExp::ModifyClicked()
{
    const int row = lboxExpression->currentRow();
    // Without a current row, nothing happens.
    if (row < 0)
        return;
    // Modify loads that formula into the editor. Replacing mode then locks the list until the
    // formula is confirmed.
    m_editor.Modify(row);
    SetReplacing(true);
    ToFields();
}

void TfrmDefExp::DeleteClicked()
{
    const int row = lboxExpression->currentRow();
    if (row < 0)
        return;
    // Without a current row, nothing is deleted; after a deletion the list is rebuilt from the
    // editor.
    m_editor.Delete(row);
    FillFormulas();
}

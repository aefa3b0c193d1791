/*
 * Dialogs over a TZqLibrary: creating a template or editing its properties, importing a template
 * file, managing my templates, searching, and choosing a template. Questions and messages go
 * through a TLibraryQuestions object, and most changes go through the library. A library change
 * may re-read Templates.dat and free the old nodes, so list items store the template id and the
 * node is found again by id whenever it is needed. TfrmSelChequeTemp loads its own library from
 * the data folder; the other dialogs share the caller's. Results are left in public fields
 * (TemplateId, SelectedId, TemplateName) for the caller to read after accept.
 */
#include "LibraryDialogs.h"

#include "LibraryQuestions.h"
#include "LibraryTree.h"
#include "base/Error.h"
#include "model/TemplateChecks.h"
#include "view/ZqBPInput.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds an OK/Cancel box owned by `dlg`. OK runs `ok` instead of accepting, so each dialog checks
// its fields first and calls accept itself; Cancel rejects directly.
QDialogButtonBox* okCancel(QDialog* dlg, std::function<void()> ok)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, std::move(ok));
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

QString templateFilter() { return QStringLiteral("模板文件 (*.tpl)"); }

} // namespace

// ---------------------------------------------------------------- TfrmNewTemp

TfrmNewTemp::TfrmNewTemp(TZqLibrary& library, TLibraryQuestions& ask, bool properties, QWidget* parent)
    : QDialog(parent), m_library(library), m_ask(ask), m_properties(properties)
{
    setWindowTitle(properties ? QStringLiteral("设置模板属性") : QStringLiteral("新建模板"));
    auto* form = new QFormLayout;
    edtName = new QLineEdit(this);
    ckbCheque = new QCheckBox(QStringLiteral("支票模板"), this);
    // Width and height start at 210 and 297.
    edtWidth = new QLineEdit(QStringLiteral("210"), this);
    edtHeight = new QLineEdit(QStringLiteral("297"), this);
    edtPicture = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setAutoDefault(false); // Enter means OK
    auto* picture = new QHBoxLayout;
    picture->addWidget(edtPicture);
    picture->addWidget(browse);
    form->addRow(QStringLiteral("模板名称："), edtName);
    form->addRow(QString(), ckbCheque);
    form->addRow(QStringLiteral("模板宽度(MM)："), edtWidth);
    form->addRow(QStringLiteral("模板高度(MM)："), edtHeight);
    form->addRow(QStringLiteral("背景图片："), picture);
    // With `properties` set, only the name and the cheque flag can be edited; the size and the
    // background picture are used only when a new file is created.
    for (QWidget* w : {static_cast<QWidget*>(edtWidth), static_cast<QWidget*>(edtHeight),
                       static_cast<QWidget*>(edtPicture), static_cast<QWidget*>(browse)})
        w->setEnabled(!properties);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = m_ask.OpenFileName(QStringLiteral("选择背景图片"),
                                             QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"));
        // An empty result keeps the picture chosen before.
        if (!f.isEmpty())
            edtPicture->setText(f);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, [this] { btnOKClick(); }));
}

TNewTemplateFields TfrmNewTemp::Fields() const
{
    return {edtName->text(), ckbCheque->isChecked(), edtWidth->text(), edtHeight->text(), edtPicture->text()};
}

void TfrmNewTemp::SetFields(const TNewTemplateFields& f)
{
    edtName->setText(f.Name);
    ckbCheque->setChecked(f.Cheque);
    edtWidth->setText(f.Width);
    edtHeight->setText(f.Height);
    edtPicture->setText(f.Picture);
}

// Checks the fields first; the second argument to CheckNewTemplateFields is true only when
// creating. In properties mode the dialog only accepts, and the caller applies the fields. When
// creating, CreateNewTemplateFile writes the file and returns its id in TemplateId.
void TfrmNewTemp::btnOKClick()
{
    const TNewTemplateFields f = Fields();
    if (const auto problem = CheckNewTemplateFields(f, !m_properties)) {
        m_ask.ShowInfo(problem->Message);
        // Focuses the field the problem names. Any field other than Name or Width falls through to
        // the height box.
        QLineEdit* box = problem->Field == TNewTemplateField::Name    ? edtName
                         : problem->Field == TNewTemplateField::Width ? edtWidth
                                                                      : edtHeight;
        box->setFocus();
        return;
    }
    if (m_properties) {
        accept();
        return;
    }
    try {
        TemplateId = CreateNewTemplateFile(m_library, f);
        accept();
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
        // A failed creation closes the dialog as cancelled, so the caller never reads a TemplateId
        // for it.
        reject();
    }
}

// ---------------------------------------------------------------- TfrmImportTemp

TfrmImportTemp::TfrmImportTemp(TLibraryQuestions& ask, QWidget* parent) : QDialog(parent), m_ask(ask)
{
    setWindowTitle(QStringLiteral("导入模板"));
    edtName = new QLineEdit(this);
    ckbCheque = new QCheckBox(QStringLiteral("支票模板"), this);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    browse->setAutoDefault(false); // Enter means OK
    Preview = new TZqBPInput(this);
    Preview->setMinimumSize(480, 300);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("模板名称："), this));
    top->addWidget(edtName, 1);
    top->addWidget(browse);
    top->addWidget(ckbCheque);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Preview, 1);
    layout->addWidget(okCancel(this, [this] { btnOKClick(); }));
    connect(browse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    resize(720, 520);
}

// Returns true only when a file was chosen and the preview loaded it. m_file is set only in that
// case, so m_file and the preview always show the same file. A blank name is filled from the file
// name without its last suffix, so "a.b.tpl" gives "a.b".
bool TfrmImportTemp::btnBrowseClick()
{
    const QString f = m_ask.OpenFileName(QStringLiteral("打开模板文件"), templateFilter());
    if (f.isEmpty())
        return false;
    // The control shows its own error and keeps what it showed before.
    if (!Preview->LoadFromFile(f))
        return false;
    m_file = f;
    if (edtName->text().trimmed().isEmpty())
        edtName->setText(QFileInfo(f).completeBaseName());
    return true;
}

// The checks run in a fixed order: name present, name text, file chosen, cheque rules. This method
// writes nothing; on accept the caller reads the fields and does the import.
void TfrmImportTemp::btnOKClick()
{
    const QString name = edtName->text().trimmed();
    if (name.isEmpty()) {
        m_ask.ShowInfo(QStringLiteral("请输入模板名称！"));
        edtName->setFocus();
        return;
    }
    try {
        // Checking the name text first reports a name GBK cannot hold before any question about
        // the file.
        CheckNameText(name);
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
        edtName->setFocus();
        return;
    }
    if (m_file.isEmpty()) {
        // The file chosen now is shown first; OK takes it the next time.
        m_ask.ShowInfo(QStringLiteral("请选择模板文件！"));
        // The browse result is ignored; the user presses OK again once the preview shows the file.
        btnBrowseClick();
        return;
    }
    QString message;
    // The template shown in the preview is checked, which is the file in m_file.
    if (ckbCheque->isChecked() && !CheckChequeTemplate(Preview->Template(), message)) {
        m_ask.ShowInfo(message + QStringLiteral("，无法导入！"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- TfrmManageMyTemp

TfrmManageMyTemp::TfrmManageMyTemp(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent)
    : QDialog(parent), m_library(library), m_ask(ask)
{
    setWindowTitle(QStringLiteral("管理常用模板"));
    tvTmpl = new QTreeWidget(this);
    tvTmpl->setHeaderHidden(true);
    lstMyTemp = new QListWidget(this);
    auto* add = new QPushButton(QStringLiteral("设为常用模板"), this);
    auto* remove = new QPushButton(QStringLiteral("从常用模板移除"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("系统模板:"), this));
    left->addWidget(tvTmpl);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    middle->addWidget(close);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("常用模板:"), this));
    right->addWidget(lstMyTemp);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);
    connect(add, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    close->setDefault(true);
    Refill();
    resize(640, 420);
}

// Rebuilds both lists from the current tree. List items hold the template id under Qt::UserRole
// rather than node pointers, so they stay valid after the library re-reads its file.
void TfrmManageMyTemp::Refill()
{
    FillTree(tvTmpl, m_library.Root(), true);
    lstMyTemp->clear();
    for (const TZqNode* n : m_library.MyTemplates()) {
        auto* item = new QListWidgetItem(n->Alias, lstMyTemp);
        item->setData(Qt::UserRole, n->FileName);
    }
}

void TfrmManageMyTemp::btnAddClick()
{
    const TZqNode* n = NodeOf(tvTmpl->currentItem());
    if (!n || !n->IsTemplate()) {
        m_ask.ShowInfo(QStringLiteral("请在[模板列表]中选择[模板]后再进行本操作！"));
        return;
    }
    if (n->IsMyTemplate) {
        m_ask.ShowInfo(QStringLiteral("所选模板已经在我的模板列表中，别名是：") + n->Alias);
        return;
    }
    // The alias starts out as the template's name; a false result from InputText means the user
    // cancelled.
    QString alias = n->Name;
    if (!m_ask.InputText(QStringLiteral("提示"), QStringLiteral("请输入模板别名"), alias))
        return;
    // The id is copied before the change, because `n` may point into a tree that SetMyTemplate
    // replaces.
    const QString id = n->FileName;
    try {
        m_library.SetMyTemplate(n, alias);
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
    }
    // A change may have re-read the library: the old nodes are gone.
    Refill();
    // The selection is restored by looking the id up in the refilled tree.
    if (QTreeWidgetItem* item = ItemOf(tvTmpl, m_library.FindById(id)))
        tvTmpl->setCurrentItem(item);
}

void TfrmManageMyTemp::btnRemoveClick()
{
    QListWidgetItem* item = lstMyTemp->currentItem();
    if (!item) {
        m_ask.ShowInfo(QStringLiteral("请在我的模板列表中选择一项！"));
        return;
    }
    try {
        // The node is looked up again by the id stored in the item, never through a kept pointer.
        m_library.RemoveMyTemplate(m_library.FindById(item->data(Qt::UserRole).toString()));
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
    }
    Refill();
}

// ---------------------------------------------------------------- TfrmFindTmpl

TfrmFindTmpl::TfrmFindTmpl(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent)
    : QDialog(parent), m_library(library), m_ask(ask)
{
    setWindowTitle(QStringLiteral("查找模板"));
    edtFind = new QLineEdit(this);
    edtFind->setPlaceholderText(QStringLiteral("比如：支票 进账单 电汇凭证 快递单"));
    auto* find = new QPushButton(QStringLiteral("开始查找"), this);
    lstResult = new QListWidget(this);
    lblCount = new QLabel(this);
    Preview = new TZqBPInput(this);
    Preview->SetZoom(0.6);
    auto* addMy = new QPushButton(QStringLiteral("将选定的模板添加到我的模板"), this);
    auto* open = new QPushButton(QStringLiteral("打开选定的模板"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* search = new QHBoxLayout;
    search->addWidget(edtFind, 1);
    search->addWidget(find);
    auto* left = new QVBoxLayout;
    left->addLayout(search);
    left->addWidget(lstResult, 1);
    left->addWidget(lblCount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addMy);
    buttons->addWidget(open);
    buttons->addWidget(close);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addWidget(Preview, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    connect(find, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(lstResult, &QListWidget::itemClicked, this, [this] { ResultClicked(); });
    connect(lstResult, &QListWidget::itemDoubleClicked, this, [this] { btnOpenClick(); });
    connect(addMy, &QPushButton::clicked, this, [this] { btnAddMyClick(); });
    connect(open, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter searches; it never adds to my templates or opens by accident.
    addMy->setAutoDefault(false);
    open->setAutoDefault(false);
    close->setAutoDefault(false);
    find->setDefault(true);
    resize(900, 520);
}

// FindTemplates splits the trimmed text at spaces and compares upper-cased. A matching group
// brings in its direct templates, and each template is listed once. Each result item stores the
// template id, and the count shown is the number of results.
void TfrmFindTmpl::btnFindClick()
{
    const QString text = edtFind->text().trimmed();
    if (text.isEmpty()) {
        m_ask.ShowInfo(QStringLiteral("请输入查找条件!"));
        return;
    }
    lstResult->clear();
    const auto found = FindTemplates(*m_library.Root(), text);
    for (const TZqFoundTemplate& f : found) {
        auto* item = new QListWidgetItem(f.Text, lstResult);
        item->setData(Qt::UserRole, f.Node->FileName);
    }
    MarkMyTemplates();
    lblCount->setText(QStringLiteral("符合条件的模板有%1个。").arg(found.size()));
}

// Shows templates that are already my templates in bold. Each row is looked up by id on every
// call, so the marks stay right after a change re-reads the library; an id no longer in the tree
// shows in plain text.
void TfrmFindTmpl::MarkMyTemplates()
{
    for (int i = 0; i < lstResult->count(); ++i) {
        QListWidgetItem* item = lstResult->item(i);
        const TZqNode* n = m_library.FindById(item->data(Qt::UserRole).toString());
        QFont f = lstResult->font();
        f.setBold(n && n->IsMyTemplate);
        item->setFont(f);
    }
}

// Previews <data>/<id>.tpl. The ids listed come from the tree, and the tree holds only valid
// template ids.
void TfrmFindTmpl::ResultClicked()
{
    if (QListWidgetItem* item = lstResult->currentItem())
        Preview->LoadFromFile(m_library.TemplatePath(item->data(Qt::UserRole).toString()));
}

void TfrmFindTmpl::btnAddMyClick()
{
    QListWidgetItem* item = lstResult->currentItem();
    const TZqNode* n = item ? m_library.FindById(item->data(Qt::UserRole).toString()) : nullptr;
    if (!n) {
        m_ask.ShowInfo(QStringLiteral("请先查找并选择模板！"));
        return;
    }
    if (n->IsMyTemplate) {
        m_ask.ShowInfo(QStringLiteral("所选模板已经在我的模板列表中，别名是：") + n->Alias);
        return;
    }
    // The alias starts out as the result text, for example "parent->name".
    QString alias = item->text();
    if (!m_ask.InputText(QStringLiteral("提示"), QStringLiteral("请输入模板别名"), alias))
        return;
    try {
        m_library.SetMyTemplate(n, alias);
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
    }
    // Runs after a failure too, so the bold marks follow whatever the tree now holds.
    MarkMyTemplates();
}

void TfrmFindTmpl::btnOpenClick()
{
    QListWidgetItem* item = lstResult->currentItem();
    if (!item) {
        m_ask.ShowInfo(QStringLiteral("请先查找并选择模板！"));
        return;
    }
    // The dialog only reports the id; the caller opens the template.
    SelectedId = item->data(Qt::UserRole).toString();
    accept();
}

// ---------------------------------------------------------------- TfrmSelChequeTemp

bool CanChooseTemplate(const TZqNode* node, bool chequeOnly)
{
    // Null nodes and groups can never be chosen. With `chequeOnly` set, the template must also
    // carry the cheque flag. The OK handler and UpdateOK both use this test, so an enabled button
    // and an accept always agree.
    return node && node->IsTemplate() && (!chequeOnly || node->IsChequeTemplate);
}

// Loads and owns a library of its own, which is separate from the main window's.
TfrmSelChequeTemp::TfrmSelChequeTemp(const QString& dataFolder, QWidget* parent)
    : QDialog(parent), m_library(dataFolder)
{
    setWindowTitle(QStringLiteral("选择支票模板"));
    try {
        m_library.Load();
    } catch (const zq::Error&) {
        // The chooser shows what it can; the main window reports a damaged library.
    }
    tvTmpl = new QTreeWidget(this);
    tvTmpl->setHeaderHidden(true);
    FillTree(tvTmpl, m_library.Root(), true);
    // Checks the same rule again when OK is pressed, so nothing but an allowed template is ever
    // accepted, whatever the button state. The chosen template's name and id are left in
    // TemplateName and TemplateId.
    auto* box = okCancel(this, [this] {
        const TZqNode* n = NodeOf(tvTmpl->currentItem());
        if (!CanChooseTemplate(n, !m_any))
            return;
        TemplateName = n->Name;
        TemplateId = n->FileName;
        accept();
    });
    // The OK button is kept so UpdateOK can enable it or turn it off as the selection and m_any
    // change.
    m_ok = box->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvTmpl, 1);
    layout->addWidget(box);
    // Each change of the current item checks the OK button again.
    connect(tvTmpl, &QTreeWidget::currentItemChanged, this, [this] { UpdateOK(); });
    UpdateOK();
    resize(360, 460);
}

// With `any` set, any template can be chosen and the cheque flag is ignored; the button state is
// updated at once.
void TfrmSelChequeTemp::SetAnyTemplate(bool any)
{
    m_any = any;
    UpdateOK();
}

bool TfrmSelChequeTemp::OKEnabled() const { return m_ok->isEnabled(); }

void TfrmSelChequeTemp::UpdateOK() { m_ok->setEnabled(CanChooseTemplate(NodeOf(tvTmpl->currentItem()), !m_any)); }

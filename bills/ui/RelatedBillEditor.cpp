/*
 * Edits the related-bill list of one template. The left list holds the related bills read by
 * LoadRelatedBills. The right tree shows, for the bill in m_shown, one editable row per target
 * item, and column 1 of that row names the source item that fills it. Edits live only in the tree
 * until StoreRows copies them into that bill's Rules. That happens before another bill is shown
 * and on close, where SaveRelatedBills writes the whole list. A load failure makes the editor
 * read-only, so closing then writes nothing.
 */
#include "bills/ui/RelatedBillEditor.h"

#include "base/Error.h"
#include "library/ui/LibraryDialogs.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqTemplate.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace zq;

namespace {

// Role on column 0 holding a leaf row's rule key. Group rows leave it unset, which is how
// StoreRows and RowOfKey tell them apart.
constexpr int kKeyRole = Qt::UserRole + 1;

// The source column edits in a box offering the source bill's item names
// (any other name may be typed). Made only for the row being edited, so a
// target with large grids costs one box, not one per cell.
class TSourceDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference, not a copy: the dialog passes m_sourceNames before filling it, and every
    // editor later sees the filled list.
    TSourceDelegate(const QStringList& names, QObject* parent) : QStyledItemDelegate(parent), m_names(names) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // A blank first entry lets a rule be set back to no source item.
        box->addItem(QString());
        box->addItems(m_names);
        return box;
    }
    // Rows as tall as the box, so the box opens without clipping its text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        // Measured once with a throwaway editable box; the member is mutable because sizeHint is
        // const.
        if (m_rowHeight == 0) {
            QComboBox probe;
            probe.setEditable(true);
            m_rowHeight = probe.sizeHint().height();
        }
        return {base.width(), std::max(base.height(), m_rowHeight)};
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    const QStringList& m_names;
    mutable int m_rowHeight = 0;
};

} // namespace

TfrmRelatedBill::TfrmRelatedBill(const QString& dataFolder, const QString& templateId, const TZqTemplate& source,
                                 TLibraryQuestions& ask, QWidget* parent)
    : QDialog(parent), m_folder(dataFolder), m_ask(ask)
{
    setWindowTitle(QStringLiteral("关联票据方案"));
    lstBills = new QListWidget(this);
    tvRules = new QTreeWidget(this);
    tvRules->setColumnCount(2);
    tvRules->setHeaderLabels({QStringLiteral("关联票据打印项"), QStringLiteral("本票据打印项")});
    tvRules->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tvRules->header()->resizeSection(0, 180);
    tvRules->header()->setStretchLastSection(true);
    tvRules->setAlternatingRowColors(true);
    // Editing starts as soon as a row becomes current, so moving through the rules with the
    // keyboard opens each box without a double click.
    tvRules->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tvRules->setItemDelegateForColumn(1, new TSourceDelegate(m_sourceNames, tvRules));

    auto button = [this](const QString& text, void (TfrmRelatedBill::*slot)()) {
        auto* b = new QPushButton(text, this);
        // Without auto-default, pressing Enter in a rule box does not trigger one of these
        // buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_add = button(QStringLiteral("添加"), &TfrmRelatedBill::AddClick);
    m_delete = button(QStringLiteral("删除"), &TfrmRelatedBill::DeleteClick);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("关联票据:"), this));
    left->addWidget(lstBills, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("关联规则:"), this));
    right->addWidget(tvRules, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(button(QStringLiteral("关闭"), &TfrmRelatedBill::CloseClick));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    m_sourceNames = RuleItemNames(source);
    m_list.TemplateId = templateId;
    // A damaged list leaves the editor empty and read-only: both edit buttons are disabled, and
    // CloseClick skips the save, so the file stays as it was.
    try {
        LoadRelatedBills(m_list, m_folder);
    } catch (const Error& e) {
        m_ask.ShowError(e.message());
        m_list.Bills.clear();
        m_readOnly = true;
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
    }
    for (const TRelatedBill& b : m_list.Bills)
        lstBills->addItem(b.Name);
    // A row change to the bill already shown is skipped, so its table is not stored and rebuilt
    // for nothing.
    connect(lstBills, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row != m_shown)
            SelectBill(row);
    });
}

void TfrmRelatedBill::ClearRows()
{
    tvRules->clear();
    // Forgets which bill the table showed without storing its rows, so a later StoreRows writes
    // nowhere; callers that want the edits kept call StoreRows first.
    m_shown = -1;
}

void TfrmRelatedBill::StoreRows()
{
    // There is nothing to store when no bill's rules are shown, as after a failed template load or
    // a deletion.
    if (m_shown < 0 || m_shown >= static_cast<int>(m_list.Bills.size()))
        return;
    // A box still open holds the latest text.
    const QModelIndex editing = tvRules->currentIndex();
    // An open box's text reaches the model only when committed, so it is pushed through the
    // delegate first; otherwise the last typed value would be lost when switching bills or
    // closing.
    if (QWidget* editor = tvRules->indexWidget(editing))
        tvRules->itemDelegateForColumn(1)->setModelData(editor, tvRules->model(), editing);
    QStringList& rules = m_list.Bills[static_cast<size_t>(m_shown)].Rules;
    // Walks the whole tree depth first. Only leaf rows carry a key, so group headings contribute
    // nothing.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        const QString key = item->data(0, kKeyRole).toString();
        if (!key.isEmpty())
            StoreRuleRow(rules, key, item->text(1));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tvRules->topLevelItemCount(); ++i)
        walk(tvRules->topLevelItem(i));
}

void TfrmRelatedBill::AddRows(QTreeWidgetItem* parent, const std::vector<TRuleRow>& rows, const QStringList& rules)
{
    for (const TRuleRow& r : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvRules);
        item->setText(0, r.Caption);
        // A row with children becomes a bold heading with no key and no edit flag; its children
        // are added beneath it.
        if (!r.Children.empty()) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            AddRows(item, r.Children, rules);
            continue;
        }
        item->setData(0, kKeyRole, r.Key);
        item->setText(1, RuleValue(rules, r.Key).value_or(QString()));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TfrmRelatedBill::SelectBill(int index)
{
    // The previous bill's edits are stored before the table is cleared, so switching bills loses
    // nothing.
    StoreRows();
    ClearRows();
    if (index < 0 || index >= static_cast<int>(m_list.Bills.size()))
        return;
    const TRelatedBill& bill = m_list.Bills[static_cast<size_t>(index)];
    // For example, folder "data" and TemplateId "abc" give "data/abc.tpl".
    const QString file = m_folder + u'/' + bill.TemplateId + QStringLiteral(".tpl");
    if (!QFileInfo::exists(file)) {
        m_ask.ShowInfo(QStringLiteral("所关联模板文件已经丢失，当前关联将被删除！"));
        m_list.Bills.erase(m_list.Bills.begin() + index);
        // Blocked so that removing the row and clearing the selection do not re-enter SelectBill
        // through currentRowChanged.
        const QSignalBlocker block(lstBills);
        delete lstBills->takeItem(index);
        lstBills->setCurrentRow(-1);
        return;
    }
    TZqTemplate target;
    try {
        target.LoadFromFile(file);
    } catch (const Error& e) {
        // The rules stay as they are; a damaged target shows no rows to edit.
        m_ask.ShowError(e.message());
        return;
    }
    // m_shown is set only after a successful load; on the early returns above it stays -1 from
    // ClearRows, so StoreRows cannot overwrite the bill's rules from an empty table.
    m_shown = index;
    AddRows(nullptr, TargetRuleRows(target), bill.Rules);
    tvRules->expandAll();
}

void TfrmRelatedBill::AddClick()
{
    if (m_readOnly)
        return;
    TfrmSelChequeTemp chooser(m_folder, this);
    chooser.SetAnyTemplate(true);
    chooser.setWindowTitle(QStringLiteral("选择模板"));
    if (m_ask.Exec(chooser) != QDialog::Accepted || chooser.TemplateId.isEmpty())
        return;
    // The new bill starts with no rules and is not selected; its rules are edited after it is
    // clicked in the list.
    m_list.Bills.push_back({chooser.TemplateName, chooser.TemplateId, {}});
    lstBills->addItem(chooser.TemplateName);
}

void TfrmRelatedBill::DeleteClick()
{
    if (m_readOnly)
        return;
    const int row = lstBills->currentRow();
    if (row < 0 || row >= static_cast<int>(m_list.Bills.size()))
        return;
    // Cleared before the erase: m_shown would otherwise point at a shifted index, and the deleted
    // bill's rows are dropped rather than stored.
    ClearRows();
    m_list.Bills.erase(m_list.Bills.begin() + row);
    const QSignalBlocker block(lstBills);
    delete lstBills->takeItem(row);
    lstBills->setCurrentRow(-1);
}

void TfrmRelatedBill::CloseClick()
{
    if (!m_readOnly) {
        // Edits in the shown table are stored first so the save includes them. A failed save is
        // shown, and the dialog stays open with the edits.
        StoreRows();
        try {
            SaveRelatedBills(m_list, m_folder);
        } catch (const Error& e) {
            m_ask.ShowError(e.message());
            return;
        }
    }
    accept();
}

QTreeWidgetItem* TfrmRelatedBill::RowOfKey(const QString& key) const
{
    QTreeWidgetItemIterator it(tvRules);
    // Visits every row, headings included, in tree order. The first row with the key wins, and
    // nullptr is returned when none has it.
    for (; *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

void ShowRelatedBillEditor(const QString& dataFolder, const QString& templateId, const TZqTemplate& source,
                           TLibraryQuestions& ask, QWidget* parent)
{
    TfrmRelatedBill editor(dataFolder, templateId, source, ask, parent);
    ask.Exec(editor);
}

bool GenerateRelatedBill(const TRelatedBill& bill, const TZqLibrary& library, const TZqTemplate& source,
                         TLibraryQuestions& ask,
                         const std::function<void(const QString& targetId, const QStringList& lines)>& open)
{
    QStringList lines;
    try {
        // Any Error from MakeRelatedBill is shown as information, and `open` is not called.
        lines = MakeRelatedBill(bill, library, source);
    } catch (const Error& e) {
        ask.ShowInfo(e.message());
        return false;
    }
    open(bill.TemplateId, lines);
    return true;
}

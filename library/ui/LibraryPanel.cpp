/*
 * Shows the template library as a tree under two toolbars whose actions run the panel's commands.
 * Most commands that change the library check the selection and the design right, ask their
 * question through TLibraryQuestions, and hand the change to Run. Run shows any zq::Error, refills
 * the tree and selects a node found again by template id or group path. The tree's entries point
 * at library nodes, so Selected refills first whenever the library's generation differs from
 * m_filled. The main window is told through callbacks that are each checked before they are
 * called; drags end in DropLater and DropOn, which confirm and move.
 */
#include "LibraryPanel.h"

#include "LibraryDialogs.h"
#include "LibraryQuestions.h"
#include "LibraryTree.h"
#include "base/Error.h"
#include "designer/ScanSource.h"
#include "designer/ui/ScanSourceDialog.h"
#include "library/TemplateLibrary.h"
#include "model/ZqTemplate.h"
#include "recognize/Scanner.h"

#include <QAction>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The messages shown when a command needs a group, a template or the design right.
const QString kGroupMessage = QStringLiteral("请在[模板列表]中选择[模板分组]后再进行本操作！");
const QString kTemplateMessage = QStringLiteral("请在[模板列表]中选择[模板]后再进行本操作！");
const QString kRightMessage = QStringLiteral("按目前的系统权限设定，您无法执行这些操作！");

// The tree: drops only where the library allows them, and the move is the
// panel's (with its question), never the view's own.
class TLibraryTree : public QTreeWidget {
public:
    // InternalMove lets the view start drags of its own entries; the 600 ms delay opens a
    // collapsed group the pointer rests on during a drag.
    explicit TLibraryTree(TLibraryPanel* panel) : QTreeWidget(panel), m_panel(panel)
    {
        setHeaderHidden(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setAutoExpandDelay(600);
    }

protected:
    // The base handler runs first for autoscroll and auto-expand, then its verdict is replaced:
    // only a drag from this tree onto a node where CanDrop allows the dragged node is accepted.
    // The dragged node is the panel's selection, so Selected may refill the tree here.
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        QTreeWidget::dragMoveEvent(e);
        const TZqNode* dragged = m_panel->Selected();
        if (e->source() == this && CanDrop(dragged, NodeOf(itemAt(e->position().toPoint()))))
            e->acceptProposedAction();
        else
            e->ignore();
    }

    // The drop is accepted with IgnoreAction so the view never moves its entries itself; the real
    // move is deferred to the panel and only happens when the same checks as in dragMoveEvent
    // still pass.
    void dropEvent(QDropEvent* e) override
    {
        const TZqNode* dragged = m_panel->Selected();
        const TZqNode* target = NodeOf(itemAt(e->position().toPoint()));
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        if (e->source() == this && CanDrop(dragged, target))
            m_panel->DropLater(dragged, target);
    }

    // Return and Enter open the selected template through m_onEnter; any other key, or no handler,
    // gets the tree's own handling.
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_onEnter) {
            m_onEnter();
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }

public:
    // Set by the panel's constructor to the same action as a double-click.
    std::function<void()> m_onEnter;

private:
    TLibraryPanel* m_panel;
};

} // namespace

TLibraryPanel::TLibraryPanel(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent)
    : QWidget(parent), m_library(library), m_ask(ask)
{
    // Kept with its own type so m_onEnter can be set below.
    auto* tree = new TLibraryTree(this);
    m_tree = tree;
    // Two short rows: the panel is 180 px wide by default and a toolbar
    // hides what does not fit behind its extension arrow.
    auto* bar = new QToolBar(this);
    auto* bar2 = new QToolBar(this);
    for (QToolBar* b : {bar, bar2}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setIconSize(QSize(1, 1));
    }
    // Creates an action owned by `owner`, runs the member command when triggered and records it in
    // m_actions, where Action finds it by caption.
    auto add = [&](QWidget* owner, const QString& caption, void (TLibraryPanel::*command)()) {
        auto* a = new QAction(caption, owner);
        connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
        m_actions.append(a);
        return a;
    };
    bar->addAction(add(this, QStringLiteral("查找"), &TLibraryPanel::Find));
    // "新建" offers a blank template or one made from a scan; it opens its
    // menu at once, as "分组" does, so the row keeps its four buttons.
    auto* newMenu = new QMenu(this);
    newMenu->addAction(add(newMenu, QStringLiteral("新建模板"), &TLibraryPanel::NewTemplate));
    newMenu->addAction(add(newMenu, QStringLiteral("从扫描件创建"), &TLibraryPanel::NewFromScan));
    auto* newButton = new QToolButton(bar);
    newButton->setText(QStringLiteral("新建"));
    newButton->setMenu(newMenu);
    newButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(newButton);
    bar->addAction(add(this, QStringLiteral("删除"), &TLibraryPanel::DeleteTemplate));
    bar->addAction(add(this, QStringLiteral("设置"), &TLibraryPanel::TemplateProperties));
    bar2->addAction(add(this, QStringLiteral("导入"), &TLibraryPanel::Import));
    bar2->addAction(add(this, QStringLiteral("导出"), &TLibraryPanel::Export));
    auto* groups = new QMenu(QStringLiteral("管理模板分组"), this);
    groups->addAction(add(groups, QStringLiteral("新建模板分组"), &TLibraryPanel::NewGroup));
    groups->addAction(add(groups, QStringLiteral("修改模板分组"), &TLibraryPanel::RenameGroup));
    groups->addAction(add(groups, QStringLiteral("删除模板分组"), &TLibraryPanel::DeleteGroup));
    groups->addSeparator();
    groups->addAction(add(groups, QStringLiteral("删除冗余模板"), &TLibraryPanel::DeleteRedundant));
    groups->addSeparator();
    groups->addAction(add(groups, QStringLiteral("设计模板"), &TLibraryPanel::DesignTemplate));
    groups->addAction(add(groups, QStringLiteral("管理常用票据"), &TLibraryPanel::ManageMyTemplates));
    auto* more = new QToolButton(bar2);
    more->setText(QStringLiteral("分组"));
    more->setMenu(groups);
    more->setPopupMode(QToolButton::InstantPopup);
    bar2->addWidget(more);

    // Opens only template nodes, passing the node's FileName as the template id; groups and an
    // empty selection do nothing.
    auto open = [this] {
        const TZqNode* n = Selected();
        if (n && n->IsTemplate() && OnOpenTemplate)
            OnOpenTemplate(n->FileName);
    };
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, open);
    tree->m_onEnter = open;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(bar2);
    layout->addWidget(m_tree, 1);
    // Drag and drop start off until the main window grants the right; Refill shows the library as
    // it currently is, without reading it.
    SetDesignRight(false);
    Refill();
}

// Drops need both the view and its viewport to accept them, since item views receive drop events
// on the viewport.
void TLibraryPanel::SetDesignRight(bool allowed)
{
    m_designRight = allowed;
    m_tree->setDragEnabled(allowed);
    m_tree->setAcceptDrops(allowed);
    m_tree->viewport()->setAcceptDrops(allowed);
}

// Linear search over the recorded actions: the first with this exact caption, or null when none
// matches.
QAction* TLibraryPanel::Action(const QString& caption) const
{
    for (QAction* a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The tree is refilled even after a failed load, so it shows whatever the library holds then.
bool TLibraryPanel::LoadLibrary()
{
    bool ok = true;
    try {
        m_library.Load();
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
        ok = false;
    }
    Refill();
    return ok;
}

namespace {

// An entry named by the texts from the top down: it survives a refill.
QString textPath(const QTreeWidgetItem* item)
{
    // Texts from the root down, each followed by \x1f: a template "B" in group "A" gives
    // "A\x1fB\x1f"; a null item gives an empty key. Siblings with the same text share a key.
    QString key;
    for (; item; item = item->parent())
        key.prepend(item->text(0) + u'\x1f');
    return key;
}

} // namespace

// The keys are collected before FillTree replaces the entries; m_filled then records the shown
// generation so Selected will not refill again.
void TLibraryPanel::Refill()
{
    // The entries hold nodes: the open groups and the selection are kept by
    // their texts, which outlive the nodes.
    QSet<QString> expanded;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(textPath(*it));
    const QString current = textPath(m_tree->currentItem());
    FillTree(m_tree, m_library.Root(), true);
    m_filled = m_library.Generation();
    // Nothing open and nothing selected: the fresh tree needs no restoring.
    if (expanded.isEmpty() && current.isEmpty())
        return;
    // With duplicate keys every matching entry is expanded and the last match becomes current.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = textPath(*it);
        if (expanded.contains(key))
            (*it)->setExpanded(true);
        if (key == current)
            m_tree->setCurrentItem(*it);
    }
}

// Not const because it may refill; callers must not keep entry pointers across it.
const TZqNode* TLibraryPanel::Selected()
{
    // The library may have been changed elsewhere (the main window's
    // my-templates command, a re-read): the entries' nodes are then stale.
    if (m_filled != m_library.Generation())
        Refill();
    return NodeOf(m_tree->currentItem());
}

void TLibraryPanel::Select(const TZqNode* node)
{
    // A node without an entry leaves the selection unchanged.
    if (QTreeWidgetItem* item = ItemOf(m_tree, node)) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
}

bool TLibraryPanel::NeedGroup(const TZqNode* n)
{
    // A null node counts as no group and shows the group message.
    if (n && !n->IsTemplate())
        return true;
    m_ask.ShowInfo(kGroupMessage);
    return false;
}

bool TLibraryPanel::NeedTemplate(const TZqNode* n)
{
    if (n && n->IsTemplate())
        return true;
    m_ask.ShowInfo(kTemplateMessage);
    return false;
}

bool TLibraryPanel::NeedRight()
{
    if (!m_designRight)
        m_ask.ShowInfo(kRightMessage);
    return m_designRight;
}

// The template id, or for anything else the path, is recorded before the change because the node
// pointer may not survive it. The tree is refilled even when the change threw. When the change
// returns null, or fails, the old selection is looked up again: a failed rename of group "A" finds
// "A" by its path. OnMyTemplatesChanged follows every run, failed or not.
void TLibraryPanel::Run(const std::function<const TZqNode*()>& change)
{
    // What is selected, by something that survives a re-read of the tree.
    const TZqNode* before = Selected();
    const QString id = before && before->IsTemplate() ? before->FileName : QString();
    const QString path = m_library.PathOf(before);
    const TZqNode* after = nullptr;
    try {
        after = change();
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
    }
    Refill();
    if (!after)
        after = id.isEmpty() ? m_library.FindByPath(path) : m_library.FindById(id);
    if (after)
        Select(after);
    // A template deleted, renamed or moved, alone or with its group: the menu of my templates follows.
    if (OnMyTemplatesChanged)
        OnMyTemplatesChanged();
}

// Refresh picks up changes made by another copy of the program; the Refill after it keeps the
// entries in step with the new generation. The my-templates menu is told afterwards because the
// dialog can add to my templates; the returned node lets Run select the opened template.
void TLibraryPanel::Find()
{
    Run([this]() -> const TZqNode* {
        m_library.Refresh();
        Refill();
        TfrmFindTmpl dlg(m_library, m_ask, this);
        const bool open = m_ask.Exec(dlg) == QDialog::Accepted && !dlg.SelectedId.isEmpty();
        if (OnMyTemplatesChanged)
            OnMyTemplatesChanged();
        if (open) {
            auto& handler = OnOpenTemplateInNewTab ? OnOpenTemplateInNewTab : OnOpenTemplate;
            if (handler)
                handler(dlg.SelectedId);
        }
        return m_library.FindById(dlg.SelectedId);
    });
}

// The dialog writes the template file on OK; if adding it to the library throws, that file is
// removed and the error rethrown for Run to show. The designer opens only when the template was
// added.
void TLibraryPanel::NewTemplate()
{
    if (!NeedRight())
        return;
    const TZqNode* group = Selected();
    if (!NeedGroup(group))
        return;
    TfrmNewTemp dlg(m_library, m_ask, false, this);
    if (m_ask.Exec(dlg) != QDialog::Accepted)
        return;
    const TNewTemplateFields f = dlg.Fields();
    const QString id = dlg.TemplateId;
    const TZqNode* added = nullptr;
    Run([&] {
        try {
            added = m_library.AddTemplate(group, f.Name.trimmed(), id, f.Cheque);
        } catch (...) {
            QFile::remove(m_library.TemplatePath(id));
            throw;
        }
        return added;
    });
    if (added && OnDesignTemplate)
        OnDesignTemplate(id);
}

// The design right is checked before the group; the dialog gets file browsing, scanner listing and
// error display from the panel.
void TLibraryPanel::NewFromScan()
{
    if (!NeedRight())
        return;
    const TZqNode* group = Selected();
    if (!NeedGroup(group))
        return;
    TfrmScanSource dlg(this, true);
    dlg.BrowseFile = [this]() -> std::optional<QString> {
        const QString f = m_ask.OpenFileName(QStringLiteral("选择扫描件"), kScanFileFilter);
        return f.isEmpty() ? std::nullopt : std::optional<QString>(f);
    };
    dlg.ListDevices = [] { return zq::rec::ListScanners(); };
    dlg.ShowError = [this](const QString& text) { m_ask.ShowError(text); };
    if (m_ask.Exec(dlg) != QDialog::Accepted)
        return;
    NewFromScanWith(group, dlg.TemplateName(), dlg.Cheque(), dlg.Fields());
}

// The Restore object restores the wait cursor on every exit, including a throw from
// TemplateFromScan; `names` are the proposals to select in the designer. Saving happens inside Run
// so a write error is shown too, and a saved file is removed when AddTemplate fails. The notice is
// shown only once the template is in the library.
void TLibraryPanel::NewFromScanWith(const TZqNode* group, const QString& name, bool cheque,
                                    const TScanSourceFields& source)
{
    TZqTemplate t;
    QString notice;
    QStringList names;
    try {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        names = TemplateFromScan(source, t, notice);
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
        return;
    }
    const QString id = NewTemplateId();
    const QString path = m_library.TemplatePath(id);
    const TZqNode* added = nullptr;
    Run([&] {
        t.SaveToFile(path);
        try {
            added = m_library.AddTemplate(group, name.trimmed(), id, cheque);
        } catch (...) {
            QFile::remove(path);
            throw;
        }
        return added;
    });
    if (!added)
        return;
    if (!notice.isEmpty())
        m_ask.ShowInfo(notice);
    if (OnDesignProposals)
        OnDesignProposals(id, names);
    else if (OnDesignTemplate)
        OnDesignTemplate(id);
}

// An open template is refused. Its id and parent path are copied first because `n` is gone after
// RemoveTemplate; returning the parent moves the selection to its group. OnTemplateDeleted runs
// only when the removal did not throw.
void TLibraryPanel::DeleteTemplate()
{
    const TZqNode* n = Selected();
    if (!NeedTemplate(n) || !NeedRight())
        return;
    if (IsTemplateOpen && IsTemplateOpen(n->FileName)) {
        m_ask.ShowInfo(QStringLiteral("当前模板已被打开，无法删除！"));
        return;
    }
    if (!m_ask.AskYesNo(QStringLiteral("确实要删除当前选择的模板[%1]吗？").arg(n->Name)))
        return;
    const QString id = n->FileName;
    const TZqNode* parent = n->Parent;
    const QString parentPath = m_library.PathOf(parent);
    bool done = false;
    Run([&]() -> const TZqNode* {
        m_library.RemoveTemplate(n);
        done = true;
        return m_library.FindByPath(parentPath);
    });
    if (done && OnTemplateDeleted)
        OnTemplateDeleted(id);
}

// Properties mode leaves size and picture empty. `renamed` is computed before the change, while
// `n` still holds the old name, so tabs are renamed only after a successful change of the name.
void TLibraryPanel::TemplateProperties()
{
    const TZqNode* n = Selected();
    if (!NeedTemplate(n) || !NeedRight())
        return;
    TfrmNewTemp dlg(m_library, m_ask, true, this);
    dlg.SetFields({n->Name, n->IsChequeTemplate, {}, {}, {}});
    if (m_ask.Exec(dlg) != QDialog::Accepted)
        return;
    const QString id = n->FileName, name = dlg.Fields().Name.trimmed();
    const bool renamed = name != n->Name;
    bool done = false;
    Run([&] {
        const TZqNode* changed = m_library.SetProperties(n, name, dlg.Fields().Cheque);
        done = true;
        return changed;
    });
    if (done && renamed && OnTemplateRenamed)
        OnTemplateRenamed(id, name);
}

// With nothing selected the group message comes before the right check; a selected template is
// refused by NeedGroup. After a successful import its group is expanded so the new entry is
// visible.
void TLibraryPanel::Import()
{
    const TZqNode* group = Selected();
    if (!group) {
        m_ask.ShowInfo(kGroupMessage);
        return;
    }
    if (!NeedRight() || !NeedGroup(group))
        return;
    TfrmImportTemp dlg(m_ask, this);
    if (m_ask.Exec(dlg) != QDialog::Accepted)
        return;
    bool done = false;
    Run([&] {
        const TZqNode* added = m_library.ImportTemplate(group, dlg.edtName->text(), dlg.FileName(),
                                                        dlg.ckbCheque->isChecked());
        done = true;
        return added;
    });
    if (done) {
        if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->parent())
            item->parent()->setExpanded(true);
        m_ask.ShowInfo(QStringLiteral("导入成功！"));
    }
}

// Export needs no design right and leaves the library unchanged, so it runs outside Run and the
// tree is not refilled.
void TLibraryPanel::Export()
{
    const TZqNode* n = Selected();
    if (!NeedTemplate(n))
        return;
    const QString target = m_ask.SaveFileName(QStringLiteral("确定导出模板存放位置及名称"),
                                              QStringLiteral("模板文件 (*.tpl)"), QStringLiteral("tpl"));
    if (target.isEmpty())
        return;
    try {
        m_library.ExportTemplate(n, target);
        m_ask.ShowInfo(QStringLiteral("导出成功！"));
    } catch (const zq::Error& e) {
        m_ask.ShowError(e.message());
    }
}

// The new group goes under the selected group; Run selects what AddGroup returns.
void TLibraryPanel::NewGroup()
{
    const TZqNode* n = Selected();
    if (!NeedGroup(n) || !NeedRight())
        return;
    QString name;
    if (!m_ask.InputText(QStringLiteral("输入模板分组名称"), QStringLiteral("模板分组名称："), name))
        return;
    Run([&] { return m_library.AddGroup(n, name); });
}

// As in Import, an empty selection gets the group message before the right is checked; the dialog
// starts from the current name.
void TLibraryPanel::RenameGroup()
{
    const TZqNode* n = Selected();
    if (!n) {
        m_ask.ShowInfo(kGroupMessage);
        return;
    }
    if (!NeedRight() || !NeedGroup(n))
        return;
    QString name = n->Name;
    if (!m_ask.InputText(QStringLiteral("输入模板分组名称"), QStringLiteral("模板分组名称："), name))
        return;
    Run([&] { return m_library.Rename(n, name); });
}

// Stricter than NeedGroup: only a node of kind nkGroup is accepted. Every tab must be closed
// first, and the ids of the group's templates are collected before removal so each deletion can be
// reported afterwards.
void TLibraryPanel::DeleteGroup()
{
    const TZqNode* n = Selected();
    if (!n || n->Kind != nkGroup) {
        m_ask.ShowInfo(kGroupMessage);
        return;
    }
    if (!NeedRight())
        return;
    if (AnyTemplateOpen && AnyTemplateOpen()) {
        m_ask.ShowInfo(QStringLiteral("删除模板分组需要关闭打开的全部模板，请先关闭模板再进行此操作！"));
        return;
    }
    if (!m_ask.AskYesNo(QStringLiteral("确实要删除所选分组吗？")))
        return;
    QStringList ids;
    for (const TZqNode* t : TemplatesInOrder(*n))
        ids.append(t->FileName);
    const QString parentPath = m_library.PathOf(n->Parent);
    bool done = false;
    Run([&]() -> const TZqNode* {
        m_library.RemoveGroup(n);
        done = true;
        return m_library.FindByPath(parentPath);
    });
    if (done && OnTemplateDeleted)
        for (const QString& id : ids)
            OnTemplateDeleted(id);
}

// Runs without the design right check. The question is asked only for a non-empty list; an empty
// list goes straight to DeleteFiles and "处理完成！". A refused question returns before anything is
// deleted.
void TLibraryPanel::DeleteRedundant()
{
    Run([this]() -> const TZqNode* {
        const QStringList files = m_library.RedundantFiles();
        QStringList names;
        for (const QString& f : files)
            names.append(QFileInfo(f).fileName());
        // Deleting files is not undone: the user sees the list first.
        if (!files.isEmpty()
            && !m_ask.AskYesNo(QStringLiteral("以下文件不属于任何模板，确实要删除吗？\r\n")
                               + names.join(QStringLiteral("\r\n"))))
            return nullptr;
        m_library.DeleteFiles(files);
        m_ask.ShowInfo(QStringLiteral("处理完成！"));
        return nullptr;
    });
}

// Only opens the designer; the library is not changed here.
void TLibraryPanel::DesignTemplate()
{
    const TZqNode* n = Selected();
    if (!NeedTemplate(n) || !NeedRight())
        return;
    if (OnDesignTemplate)
        OnDesignTemplate(n->FileName);
}

// As in Find: refresh first, then the dialog, then the my-templates menu is told; nothing is
// selected afterwards beyond what Run finds again.
void TLibraryPanel::ManageMyTemplates()
{
    Run([this]() -> const TZqNode* {
        m_library.Refresh();
        Refill();
        TfrmManageMyTemp dlg(m_library, m_ask, this);
        m_ask.Exec(dlg);
        if (OnMyTemplatesChanged)
            OnMyTemplatesChanged();
        return nullptr;
    });
}

// Nodes are turned into keys that survive a refill: a template becomes its id, anything else "/"
// plus its path. The zero-delay timer runs after the drag's own event loop has finished.
void TLibraryPanel::DropLater(const TZqNode* dragged, const TZqNode* target)
{
    // The question is asked once the drag has ended, with the nodes found
    // again then: the tree may have been refilled meanwhile.
    auto key = [this](const TZqNode* n) { return n->IsTemplate() ? n->FileName : u'/' + m_library.PathOf(n); };
    QTimer::singleShot(0, this, [this, from = key(dragged), to = key(target)] {
        auto find = [this](const QString& k) {
            return k.startsWith(u'/') ? m_library.FindByPath(k.mid(1)) : m_library.FindById(k);
        };
        // Refills when needed so the keys are looked up in current nodes; if either is no longer
        // found, nothing moves.
        Selected(); // refills when the library changed
        if (const TZqNode* d = find(from), *t = find(to); d && t)
            DropOn(d, t);
    });
}

// The right and CanDrop are checked again because this runs after a delay and is also public; the
// move happens only after the user confirms.
void TLibraryPanel::DropOn(const TZqNode* dragged, const TZqNode* target)
{
    if (!m_designRight || !CanDrop(dragged, target))
        return;
    if (!m_ask.AskYesNo(MoveQuestion(*dragged, *target)))
        return;
    Run([&] { return m_library.Move(dragged, target); });
}

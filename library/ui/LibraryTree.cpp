/*
 * Fills a QTreeWidget from a library's node tree and maps between entries and nodes. Each entry
 * stores its TZqNode's address under Qt::UserRole: NodeOf reads that address back, and ItemOf
 * searches every entry for it. The stored pointers refer to the nodes that filled the tree, so the
 * tree has to be refilled when those nodes go away.
 */
#include "LibraryTree.h"

#include "library/TemplateLibrary.h"

#include <QApplication>
#include <QStyle>

namespace {

// Builds an entry and its kept children recursively; n.Kind indexes the three icons, so it has to
// lie in 0 to 2.
QTreeWidgetItem* makeItem(const TZqNode& n, bool showTemplates, const QIcon icons[3])
{
    auto* item = new QTreeWidgetItem(QStringList{n.Name});
    item->setIcon(0, icons[n.Kind]);
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&n)));
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(n.Children.size()));
    // A template that is left out also drops its whole subtree, because its children are never
    // visited.
    for (const auto& c : n.Children)
        if (showTemplates || !c->IsTemplate())
            children.append(makeItem(*c, showTemplates, icons));
    // All children join in one call, in the nodes' own order.
    item->addChildren(children);
    return item;
}

} // namespace

void FillTree(QTreeWidget* tree, const TZqNode* root, bool showTemplates)
{
    // Clearing deletes the entries of the previous fill, and a null root then leaves the tree
    // empty.
    tree->clear();
    if (!root)
        return;
    QStyle* style = tree->style();
    const QIcon icons[3] = {style->standardIcon(QStyle::SP_DriveHDIcon), style->standardIcon(QStyle::SP_DirIcon),
                            style->standardIcon(QStyle::SP_FileIcon)};
    // Built whole before it joins the view: one insertion instead of thousands.
    QTreeWidgetItem* top = makeItem(*root, showTemplates, icons);
    tree->addTopLevelItem(top);
    top->setExpanded(true);
    tree->setCurrentItem(top);
}

const TZqNode* NodeOf(const QTreeWidgetItem* item)
{
    // An entry with nothing stored under Qt::UserRole yields 0 from the QVariant, and therefore a
    // null node.
    return item ? reinterpret_cast<const TZqNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* ItemOf(QTreeWidget* tree, const TZqNode* node)
{
    if (!node)
        return nullptr;
    // A linear pre-order walk over every entry, collapsed or not; a node that was filtered out
    // gives null.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

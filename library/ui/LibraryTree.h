#pragma once
// The tree view of a library: one entry per node in pre-order, the node kept
// in the entry; icons for the root, groups and templates.
#include <QTreeWidget>

class TZqNode;

// Fills `tree` from `root` (templates left out unless `showTemplates`),
// expands the top entry one level and selects it.
void FillTree(QTreeWidget* tree, const TZqNode* root, bool showTemplates);
// The node of an entry; none for none.
const TZqNode* NodeOf(const QTreeWidgetItem* item);
// The entry showing `node`, when it is shown.
QTreeWidgetItem* ItemOf(QTreeWidget* tree, const TZqNode* node);

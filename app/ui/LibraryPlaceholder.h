#pragma once
// STAND-IN for the template library panel: the one place the real library
// (library/ui/LibraryPanel.h, its tree and FindTemplateById) replaces. Until
// then every "<id>.tpl" of the data folder is a template of the library,
// named by its id.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the main window needs of a library node.
struct TTemplateRef {
    QString FileName; // the template id: the base name of its files in the data folder
    QString Name;     // shown on the tab
    bool IsChequeTemplate = false;
};

std::optional<TTemplateRef> FindTemplateById(const QString& dataFolder, const QString& id);

// "导入": a copy of a template file in the data folder under a free id; throws zq::Error.
TTemplateRef ImportTemplate(const QString& dataFolder, const QString& file);

// The docked panel's content; a double-click (or Enter) on an entry calls onOpen with its id.
QWidget* CreateLibraryPanel(const QString& dataFolder, std::function<void(const QString& id)> onOpen,
                            QWidget* parent);

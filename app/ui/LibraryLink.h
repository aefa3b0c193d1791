#pragma once
// What the main window takes from the template library: a template's node by
// its id, the import of a loose template file, and the docked panel.
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TZqLibrary;
class TLibraryQuestions;
class TLibraryPanel;

// A copy of a library node's fields: the library re-reads its tree when
// another copy of the program changed it, so the tabs keep no node pointers.
struct TTemplateRef {
    QString FileName; // the template id: the base name of its files in the data folder
    QString Name;     // shown on the tab
    bool IsChequeTemplate = false;
};

// The template of that id in the library. A "<id>.tpl" of the data folder that
// the library does not list still opens, under its id, so a file put there by
// hand or by a script is not refused.
std::optional<TTemplateRef> FindTemplateById(TZqLibrary& library, const QString& id);

// "导入": the loose file becomes a template at the top of the library, named
// after its file; throws zq::Error.
TTemplateRef ImportTemplate(TZqLibrary& library, const QString& file);

// The docked "模板列表" panel; a double-click (or Enter) on a template calls onOpen with its id.
TLibraryPanel* CreateLibraryPanel(TZqLibrary& library, TLibraryQuestions& ask, bool designRight,
                                  std::function<void(const QString& id)> onOpen, QWidget* parent);

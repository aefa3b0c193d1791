/*
 * Resolves template ids against TZqLibrary, imports loose template files into it and builds the
 * docked panel, handing the main window TTemplateRef copies of nodes.
 */
#include "LibraryLink.h"

#include "base/Error.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"

#include <QFileInfo>

std::optional<TTemplateRef> FindTemplateById(TZqLibrary& library, const QString& id)
{
    // Only a bare base name is looked up: "a/b", "a\b" and ".x" are refused before the library or
    // the disk is touched.
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.startsWith(u'.'))
        return std::nullopt;
    // The first lookup loads the library, and later ones refresh it.
    try {
        if (!library.Loaded())
            library.Load();
        else
            library.Refresh();
    } catch (const zq::Error&) {
        // A damaged library lists nothing; the file test below still applies.
    }
    if (library.Loaded()) {
        if (const TZqNode* n = library.FindById(id); n && n->IsTemplate())
            return TTemplateRef{n->FileName, n->Name, n->IsChequeTemplate};
    }
    if (!IsDataFolderName(id) || !QFileInfo::exists(library.TemplatePath(id)))
        return std::nullopt;
    return TTemplateRef{id, id, false};
}

TTemplateRef ImportTemplate(TZqLibrary& library, const QString& file)
{
    if (!library.Loaded())
        library.Load();
    // The name is the file name without its last suffix: "pay.v2.tpl" becomes "pay.v2".
    const TZqNode* n = library.ImportTemplate(library.Root(), QFileInfo(file).completeBaseName(), file, false);
    return TTemplateRef{n->FileName, n->Name, n->IsChequeTemplate};
}

TLibraryPanel* CreateLibraryPanel(TZqLibrary& library, TLibraryQuestions& ask, bool designRight,
                                  std::function<void(const QString& id)> onOpen, QWidget* parent)
{
    auto* panel = new TLibraryPanel(library, ask, parent);
    panel->SetDesignRight(designRight);
    panel->OnOpenTemplate = std::move(onOpen);
    panel->LoadLibrary();
    return panel;
}

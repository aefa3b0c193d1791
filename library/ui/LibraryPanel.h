#pragma once
// The "模板列表" panel the main window docks: the library tree with its
// toolbar and the "管理模板分组" menu. Every command re-reads the tree when
// another copy of the program changed it and refills the view afterwards.
#include <QWidget>
#include <functional>

class QAction;
class QTreeWidget;
class TLibraryQuestions;
class TZqLibrary;
class TZqNode;
struct TScanSourceFields;

class TLibraryPanel : public QWidget {
public:
    TLibraryPanel(TZqLibrary& library, TLibraryQuestions& ask, QWidget* parent = nullptr);

    // The design right of the logged-in user: without it the commands that
    // change the library refuse and dragging is off.
    void SetDesignRight(bool allowed);
    bool DesignRight() const { return m_designRight; }

    std::function<void(const QString& templateId)> OnOpenTemplate;   // double-click / Enter on a template
    std::function<void(const QString& templateId)> OnDesignTemplate; // "设计模板", and after "新建"
    // After "从扫描件创建": the designer with the proposals of the scan selected
    // (OnDesignTemplate when unset).
    std::function<void(const QString& templateId, const QStringList& select)> OnDesignProposals;
    // "打开选定的模板" of the search window: always a new tab (OnOpenTemplate when unset).
    std::function<void(const QString& templateId)> OnOpenTemplateInNewTab;
    // What the main window knows about its tabs.
    std::function<bool(const QString& templateId)> IsTemplateOpen;
    std::function<bool()> AnyTemplateOpen;
    // Told after a rename (tab captions), a delete (related bills) and after
    // every change of the library (the "常用票据" menu).
    std::function<void(const QString& templateId, const QString& name)> OnTemplateRenamed;
    std::function<void(const QString& templateId)> OnTemplateDeleted;
    std::function<void()> OnMyTemplatesChanged;

    // Reads Templates.dat and fills the tree; a damaged file is shown and the
    // library stays empty and read-only. False then.
    bool LoadLibrary();
    void Refill();

    // The commands, as the toolbar and the menu run them.
    void Find();
    void NewTemplate();
    // "从扫描件创建": the scan's source and the name asked, then NewFromScanWith.
    void NewFromScan();
    // A template recognised from the scan, added under `group` and opened in
    // the designer with its proposals selected. Errors are shown; nothing is
    // added when the scan cannot be read or recognised.
    void NewFromScanWith(const TZqNode* group, const QString& name, bool cheque, const TScanSourceFields& source);
    void DeleteTemplate();
    void TemplateProperties();
    void Import();
    void Export();
    void NewGroup();
    void RenameGroup();
    void DeleteGroup();
    void DeleteRedundant();
    void DesignTemplate();
    void ManageMyTemplates();
    // A drop of `dragged` on `target` (after the tree accepted it): confirm and move.
    void DropOn(const TZqNode* dragged, const TZqNode* target);
    // The same, from the tree's drop: run after the drag has ended.
    void DropLater(const TZqNode* dragged, const TZqNode* target);

    QTreeWidget* Tree() const { return m_tree; }
    // The selected node (the tree is refilled first when the library changed).
    const TZqNode* Selected();
    void Select(const TZqNode* node);
    QAction* Action(const QString& caption) const;

private:
    bool NeedGroup(const TZqNode* n);
    bool NeedTemplate(const TZqNode* n);
    bool NeedRight();
    // Runs a change, shows its error, refills the tree and selects what the
    // change returned (else what was selected before, found again).
    void Run(const std::function<const TZqNode*()>& change);

    TZqLibrary& m_library;
    TLibraryQuestions& m_ask;
    QTreeWidget* m_tree = nullptr;
    bool m_designRight = false;
    quint64 m_filled = ~0ull; // the library generation the entries show
    QList<QAction*> m_actions;
};

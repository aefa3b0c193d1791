#pragma once
// "模板设计": the designer window around the design surface, with rulers on
// two sides, the tool palette, the command toolbars, the batch context menu,
// a dock for the property inspector (which holds the grid toolbar); and
// TZqBPDesign, the modal entry point over a template in memory.
#include "designer/DesignerActions.h"
#include "designer/DesignerQuestions.h"
#include "designer/PropertyRows.h"
#include "designer/ScanSource.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDockWidget;
class QMainWindow;
class QMenu;
class QToolBar;
class TZqWnd;
class TframeInsp;
class TZqDataSources;
class TfrmCreateItemTool;
namespace zqv {
class TZqDesignDoc;
}

// A ruler beside the surface, in template pixels from the surface's scroll position.
class TZqRuler : public QWidget {
public:
    TZqRuler(TZqWnd& surface, bool horizontal, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TZqWnd& m_surface;
    bool m_horz;
};

class TfrmTempDesign : public QDialog {
public:
    // Without questions the window asks through real dialogs; `sources` may be null.
    TfrmTempDesign(QWidget* parent, const TZqDataSources* sources = nullptr, TDesignerQuestions* questions = nullptr);
    ~TfrmTempDesign() override;

    TZqWnd& Surface() { return *m_surface; }
    zqv::TZqDesignDoc& Document();
    const TZqDataSources* DataSources() const { return m_sources; }
    TDesignerQuestions& Questions() { return *m_q; }

    // Places the property inspector and the grid commands fill.
    QDockWidget* InspectorDock() { return m_inspectorDock; }
    // The grid commands live in the inspector, shown while one grid is selected.
    QToolBar* GridToolBar() const;
    TframeInsp& Inspector() const { return *m_inspector; }

    // "设置存储选项": the host's sub-table options dialog on the surface; unset: nothing happens.
    std::function<bool(TZqWnd&)> OnSetStorageOptions;

    QAction* Action(TDesignAction a) const { return m_actions[a]; }
    // The palette's button of an item kind; -1 the arrow.
    QAction* ToolAction(int kind) const;
    // Applies ComputeActions to the actions and the grid toolbar: the one place.
    void UpdateActions();

    // Commands.
    bool Confirm(); // "确认": the check, then OK
    void ImportTemplate();
    // "从扫描件创建": the scan's source asked, then FromScanWith.
    void FromScan();
    // The page replaced by the template recognised from the scan (one undo
    // step, asked first over a page with items) with the proposals selected.
    void FromScanWith(const TScanSourceFields& source);
    // Selects the items of these names alone (the proposals of a scan).
    void SelectItems(const QStringList& names);
    void ExportTemplate();
    void SaveAsPicture();
    void PageSettings();
    void EditFormulas(const QString& target);
    void ShowCreateTool();
    // The batch context menu for the selection (null without a selection); the caller frees it.
    QMenu* BatchMenu();
    void RunBatch(TBatchEntry entry);
    // "关联数据源" over the window's data sources, preset with a table and column.
    zqd::TDataSourceAnswer PickDataSource(const QString& table, const QString& field);

    bool Modified() const;
    // "放弃", Escape and closing: asks before unsaved changes are dropped.
    void reject() override;

private:
    void BuildToolbars(QMainWindow* frame);
    // The inspector's dialog rows and the grid toolbar's range commands.
    void WireInspector();
    void ReportError(const QString& lead, const QString& reason);
    template <class F>
    void Guarded(F&& f);

    std::unique_ptr<TDesignerQuestions> m_ownQuestions;
    TDesignerQuestions* m_q;
    const TZqDataSources* m_sources;
    TZqWnd* m_surface = nullptr;
    TZqRuler* m_hRuler = nullptr;
    TZqRuler* m_vRuler = nullptr;
    QDockWidget* m_inspectorDock = nullptr;
    TframeInsp* m_inspector = nullptr;
    QActionGroup* m_tools = nullptr;
    QAction* m_arrow = nullptr;
    std::array<QAction*, daActionCount> m_actions{};
    QPointer<TfrmCreateItemTool> m_createTool;
    bool m_canPaste = false;
    // The font "字体" of the batch menu and the grid toolbar last chose, shown by both.
    zqd::TFontChoice m_batchFont{QStringLiteral("宋体"), 9};
};

// The designer on a template held in memory: an empty stream starts a blank
// page. True when the user confirmed; `stream` then holds the new template.
// `select` names the items selected when the window opens (a scan's proposals).
bool TZqBPDesign(QWidget* parent, QByteArray& stream, const TZqDataSources& sources,
                 TDesignerQuestions* questions = nullptr, std::function<bool(TZqWnd&)> storageOptions = {},
                 const QStringList& select = {});

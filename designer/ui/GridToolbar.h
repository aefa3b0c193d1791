#pragma once
// The vertical toolbar the inspector shows beside a grid: merging, rows and
// columns, colours, alignment, fonts, cell types, flags and the cell edit mode.
#include "designer/GridCommands.h"

#include <QToolBar>
#include <functional>
#include <map>

class QActionGroup;

namespace zqv {
class TZqDesignDoc;
}

class TGridToolbar : public QToolBar {
public:
    TGridToolbar(zqv::TZqDesignDoc& doc, zqd::TGridQuestions& ask, QWidget* parent = nullptr);

    // The grid the commands work on (none: they do nothing); the edit mode items follow its CellEditMode.
    void SetGrid(TZQGridEx* grid);
    TZQGridEx* Grid() const { return m_grid; }

    zqd::TGridHooks Hooks;
    // Errors raised by a command, shown by the inspector.
    std::function<void(const QString&)> OnError;
    // The font the font command shows and keeps; the designer window may
    // point it at the font its batch font command shares.
    zqd::TFontChoice* LastFont = &m_ownFont;

    QAction* Action(zqd::TGridCmd cmd) const { return m_actions.at(cmd); }
    QAction* ModeAction(int mode) const { return m_modes[mode]; }
    // The range command of a cell edit mode 1-4.
    QAction* RangeAction(int mode) const { return m_ranges[mode]; }
    void Run(zqd::TGridCmd cmd, quint32 arg = 0);
    void ChooseMode(int mode);

private:
    QAction* Add(zqd::TGridCmd cmd, const QString& caption, const QString& glyph);
    QAction* AddPalette(zqd::TGridCmd cmd, const QString& caption, const QString& glyph);
    QAction* AddAlign();

    zqv::TZqDesignDoc& m_doc;
    zqd::TGridQuestions& m_ask;
    TZQGridEx* m_grid = nullptr;
    zqd::TFontChoice m_ownFont{QStringLiteral("宋体"), 12};
    std::map<zqd::TGridCmd, QAction*> m_actions;
    QAction* m_modes[5] = {};
    QAction* m_ranges[5] = {};
    QActionGroup* m_modeGroup = nullptr;
};

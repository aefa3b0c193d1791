#pragma once
// "创建元素": the small stay-on-top tool window of pipe shapes, pipe colours
// and stock pictures, over designer/CreateItemTool.h.
#include "designer/CreateItemTool.h"

#include <QWidget>

class QCheckBox;
class TZqWnd;
class TDesignerQuestions;

class TfrmCreateItemTool : public QWidget {
public:
    // Reads its settings from `settingsPath`; writes them when destroyed.
    TfrmCreateItemTool(QWidget* parent, TZqWnd& surface, TDesignerQuestions& q,
                       QString settingsPath = CreateToolSettingsPath());
    ~TfrmCreateItemTool() override;

    TCreateToolSettings& Settings() { return m_settings; }
    void ShapeClicked(int shape);
    void ColorClicked(int index);

private:
    void ShowSwitch();
    TZqWnd& m_surface;
    TDesignerQuestions& m_q;
    QString m_path;
    TCreateToolSettings m_settings;
    QWidget* m_switch;
    QList<QWidget*> m_colorCells;
};

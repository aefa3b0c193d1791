#pragma once
// The designer's small property dialogs and the page settings, thin views
// over the models of designer/PropertyDialogs.h. Each Run function shows one
// dialog modally and answers whether it closed with OK.
#include "designer/PropertyDialogs.h"

#include <QImage>

class QWidget;
class TZqWnd;

// "关联数据源": the result of its three buttons.
TAssociateResult RunAssociateDialog(QWidget* parent, TAssociateModel& model, TDesignerQuestions& q);
// "设置数据源编组".
bool RunDataSourceGroupDialog(QWidget* parent, QString& group, bool& increment);
// "设置编辑框数字处理方式".
bool RunNumStyleDialog(QWidget* parent, TNumStyleModel& model);
// "行数及缩小模式".
bool RunRowCountDialog(QWidget* parent, TRowCountModel& model, TDesignerQuestions& q);
// "单元格宽度微调" on the single selected amount-box item of the surface (live).
void RunCellWidthDialog(QWidget* parent, TZqWnd& surface, TZqCurrency& item);
// "序号生成规则".
bool RunSNRuleDialog(QWidget* parent, TSNRuleModel& model, TDesignerQuestions& q);

// "模板设置" on the surface: on OK the page settings are applied (one undo step).
bool RunPageSettingsDialog(QWidget* parent, TZqWnd& surface, TDesignerQuestions& q);

#pragma once
// The designer's batch commands on the selected items. Each is one undo step.
#include <QString>
#include <cstdint>
#include <variant>

namespace zqv {
class TZqDesignDoc;
}
class TNumStyleModel;

// "选择同类项目": one selected item; a grid's cell range is cleared first;
// every other item of its kind joins the selection.
void SelectSameClass(zqv::TZqDesignDoc& doc);

// "重命名": the items at selection positions 0, 1, ... become base + 1,
// base + 2, ... (base: the first item's name). Renaming passes through unique
// temporary names, so the references of one item never end up on another
// whose old name equals a new one. Refusals throw zq::Error with their message.
void BatchRename(zqv::TZqDesignDoc& doc);

// Sets a stored field by its name on every selected item that has it (items
// without the field are left alone): "SaveToPrtRec", "TextColor", "HorzAlign",
// "VertAlign", "Transparent", "BgColor", "CheckGroup"...
using TPropValue = std::variant<std::int64_t, QString>;
void SetSelectedProp(zqv::TZqDesignDoc& doc, const QString& undoText, const char* name, const TPropValue& value);

// Check boxes: checked or not (through the value setter, so formulas follow).
void SetSelectedChecked(zqv::TZqDesignDoc& doc, bool checked);

// Edits, combo boxes and postal codes: the data source association; the
// other selected kinds keep theirs.
void SetSelectedDataSource(zqv::TZqDesignDoc& doc, const QString& table, const QString& field);
// Edits, combo boxes and postal codes in selection order: the group text,
// with "递增" followed by 1, 2, ... (only the items set count).
void SetSelectedDataSourceGroup(zqv::TZqDesignDoc& doc, const QString& group, bool increment);
// "清除存储选项": input items lose their sub-table name and field, row -1.
void ClearSelectedStorage(zqv::TZqDesignDoc& doc);
// "设置编辑框数字处理方式" on every selected edit.
void SetSelectedNumStyle(zqv::TZqDesignDoc& doc, const TNumStyleModel& style);

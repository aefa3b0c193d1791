#pragma once
// Preset data on a bill: picking a record fills every item bound to the same
// table and group (SelectFromPreset), and after a print the bound values the
// tables lack are offered for adding (AutoUpdatePreset).
#include "preset/PresetQuestions.h"
#include "store/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TZqTemplate;
class TZqItem;

namespace zq {

class Settings;

// A record as the selection hands it over: column name and trimmed value text.
using TPresetRecord = QList<std::pair<QString, QString>>;
// The preset-data window in selection mode on `table`: the chosen record,
// nothing when cancelled.
using TPresetChooser = std::function<std::optional<TPresetRecord>(const QString& table)>;

// The item (and for a grid the cell) whose pick button asked.
struct TPresetRequester {
    TZqItem* Item = nullptr;
    int Col = -1, Row = -1;
};

// Fills the bill from a chosen record: every other edit, combo box and
// postal-code box bound to `table` and `group` (exact) takes the value of its
// field (found without ASCII case) when the record has it; every picture the
// picture file the value names (relative names in `dataFolder`); every other
// grid cell not covered by a merge, bound to them, the value of its field or
// the empty text. Returns the value of `field` for the requester (empty when
// absent), which the caller sets. Formulas run once, after all of it.
QString FillFromPreset(TZqTemplate& t, const TPresetRequester& requester, const QString& table, const QString& field,
                       const QString& group, const TPresetRecord& record, const QString& dataFolder,
                       TPresetQuestions& questions);

// The selection step of a bound item's pick button. Nothing happens unless
// `table` is one of `presetTables` (ASCII case ignored). On a chosen record
// the bill is filled as above and `value` takes the requester's value; returns
// whether it did. Errors are shown as "出现错误：" and the text.
bool SelectFromPreset(const QStringList& presetTables, TZqTemplate& t, const TPresetRequester& requester,
                      const QString& table, const QString& field, const QString& group, QString& value,
                      const TPresetChooser& choose, const QString& dataFolder, TPresetQuestions& questions);

// The bound values of a bill, per table and group, in item order: lines
// "field=value" of every item with a table and a field and a non-blank value
// (check boxes "-1" checked, "0" not).
struct TCustomData {
    QString TableName;
    QString Group;
    QStringList Values;
};
QList<TCustomData> CollectCustomData(const TZqTemplate& t);
// Those whose record the table lacks. A table, column or value the store
// cannot take counts as present: it could not be added anyway.
QList<TCustomData> MissingCustomData(Database& db, const QList<TCustomData>& data);
// The text of the update question, one block per missing record.
QString PresetUpdateMessage(const QList<TCustomData>& missing);
// Adds each record that is still missing (a field given twice takes its first
// value); a record the store refuses is left out. Returns the records added.
int InsertCustomData(Database& db, const QList<TCustomData>& missing);

// After a print: the bill's new values are added without asking when
// [Interface] AutoUpdCstmD is on; otherwise `confirm` (the window
// TfrmUpdateCustomData, which may switch the setting on) is asked with the
// message and adds them on "是". Without `confirm` nothing is asked and only
// the setting decides. Never throws for the store's errors; returns the
// records added.
int AutoUpdatePreset(Database& db, const QList<TCustomData>& data, const Settings& settings,
                     const std::function<bool(const QString& message)>& confirm);
int AutoUpdatePreset(Database& db, const TZqTemplate& t, const Settings& settings,
                     const std::function<bool(const QString& message)>& confirm);

} // namespace zq

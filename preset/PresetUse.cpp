/*
 * Carries a chosen preset record onto a bill and, after a print, carries the bill's bound values
 * back into the preset tables. SelectFromPreset checks that the table is preset data, gets a
 * record from the chooser and passes it to FillFromPreset, which walks every item and grid cell of
 * the template inside HoldFormulas. In the other direction, CollectCustomData groups the bill's
 * bound input values per table and group as "field=value" lines. MissingCustomData and
 * InsertCustomData look each group up through recordExists, and AutoUpdatePreset chains them
 * behind the setting or the confirm callback. Field names are matched without ASCII case
 * throughout; table and group are matched exactly.
 */
#include "PresetUse.h"

#include "base/Base64.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zq {

namespace {

// The first pair whose name equals `field` without ASCII case wins. An absent field gives nullopt,
// not an empty text, so callers can tell a missing column from an empty value.
std::optional<QString> recordValue(const TPresetRecord& record, QStringView field)
{
    for (const auto& [name, value] : record)
        if (sameTextAscii(name, field))
            return value;
    return std::nullopt;
}

// A picture item takes the picture file a record names.
void loadPicture(TZqPicture& picture, QString file, const QString& dataFolder, TPresetQuestions& questions)
{
    // An empty file name clears the picture without asking anything.
    if (file.isEmpty()) {
        picture.SetPicture(false, {});
        return;
    }
    auto resolved = [&](const QString& f) { return QDir(dataFolder).absoluteFilePath(f); };
    // Relative names resolve in the data folder, so "logo.jpg" is looked for as
    // dataFolder/logo.jpg, while a picked absolute path passes through unchanged. The loop asks
    // again for every name that is still not a file, and a "no" or a cancelled pick clears the
    // picture.
    while (!QFileInfo(resolved(file)).isFile()) {
        std::optional<QString> chosen;
        if (questions.AskYesNo(QStringLiteral("图片文件[%1]不存在，查找吗？").arg(file)))
            chosen = questions.PickPictureFile();
        if (!chosen) {
            picture.SetPicture(false, {});
            return;
        }
        file = *chosen;
    }
    QFile f(resolved(file));
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    // A read error or an empty file falls through to clearing the picture and reporting the file
    // name.
    if (f.error() == QFileDevice::NoError && !data.isEmpty()) {
        // The picture keeps the file's bytes as MIME base64 text.
        picture.SetPicture(false, mimeBase64Encode(data));
        // A file that is no JPEG would print nothing: refused like an unreadable one.
        if (!picture.Picture().isNull())
            return;
    }
    picture.SetPicture(false, {});
    questions.ShowInfo(QStringLiteral("打开图片文件[%1]失败!").arg(file));
}

// Only these kinds take the value as plain text; pictures are handled apart, and every other kind
// is left as it is.
bool fillsFromPreset(const TZqItem& item)
{
    const TZqItemType k = item.Kind();
    return k == itEdit || k == itCombobox || k == itPostalCode;
}

// The lines of a collector as (field, value), the first value of a field kept.
QList<std::pair<QString, QString>> fieldValues(const TCustomData& d)
{
    // Lines without "=" are skipped, and a line splits at its first "=", so "备注=a=b" gives field
    // 备注 and value "a=b". A field seen again, compared without ASCII case, keeps its first value.
    QList<std::pair<QString, QString>> out;
    for (const QString& line : d.Values) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString field = line.left(eq);
        if (std::none_of(out.begin(), out.end(), [&](const auto& p) { return sameTextAscii(p.first, field); }))
            out.append({field, line.mid(eq + 1)});
    }
    return out;
}

// Whether the table holds the record; nothing when the store cannot tell
// (no such table or column, a value its column cannot take).
std::optional<bool> recordExists(Database& db, const TCustomData& d)
{
    // Builds "SELECT 1 FROM t WHERE 1=1 AND c1 = ? AND c2 = ? LIMIT 1", with every name quoted and
    // every value bound. The "1=1" lets each condition start with AND. The column names come from
    // the store's own list, so the SQL spells them as the table does. Any zq::Error, from reading
    // the columns through to the query, turns into "cannot tell".
    try {
        const QList<Column> cols = db.columns(d.TableName);
        QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE 1=1").arg(Database::quoteName(d.TableName));
        QVariantList bound;
        for (const auto& [field, value] : fieldValues(d)) {
            const auto c = std::find_if(cols.begin(), cols.end(),
                                        [&](const Column& col) { return sameTextAscii(col.name, field); });
            if (c == cols.end())
                return std::nullopt;
            sql += QStringLiteral(" AND %1 = ?").arg(Database::quoteName(c->name));
            bound.append(toColumnValue(*c, value));
        }
        Rows r = db.query(sql + QStringLiteral(" LIMIT 1"), bound);
        // True exactly when a matching row came back.
        return r.next();
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

QString FillFromPreset(TZqTemplate& t, const TPresetRequester& requester, const QString& table, const QString& field,
                       const QString& group, const TPresetRecord& record, const QString& dataFolder,
                       TPresetQuestions& questions)
{
    // Grids are visited before the requester, table and group filter below, because a grid can
    // hold cells bound to this table whatever the grid item itself is bound to. Master cells and
    // the requester's own cell are skipped. A cell whose field is missing from the record gets the
    // empty text, whereas an item whose field is missing keeps its value.
    t.HoldFormulas([&] {
        for (int i = 0; i < t.ItemCount(); ++i) {
            TZqItem* item = t.Item(i);
            if (item->Kind() == itGrid) {
                auto* grid = static_cast<TZQGridEx*>(item);
                for (int r = 0; r < grid->RowCount(); ++r)
                    for (int c = 0; c < grid->ColCount(); ++c) {
                        TZqGridCell* cell = grid->Cell(c, r);
                        if (!cell || cell->Master
                            || (item == requester.Item && c == requester.Col && r == requester.Row))
                            continue;
                        if (cell->DataSourceTable == table && cell->Group == group && !cell->DataSourceField.isEmpty())
                            grid->SetCellText(cell, recordValue(record, cell->DataSourceField).value_or(QString()));
                    }
                continue;
            }
            // The requester is skipped here because the caller sets its value from the returned
            // text.
            if (item == requester.Item || item->DataSourceTable != table || item->Group != group)
                continue;
            const std::optional<QString> v = recordValue(record, item->DataSourceField);
            if (!v)
                continue;
            if (fillsFromPreset(*item))
                item->SetValueText(*v);
            else if (item->Kind() == itPicture)
                loadPicture(*static_cast<TZqPicture*>(item), *v, dataFolder, questions);
        }
    });
    return recordValue(record, field).value_or(QString());
}

bool SelectFromPreset(const QStringList& presetTables, TZqTemplate& t, const TPresetRequester& requester,
                      const QString& table, const QString& field, const QString& group, QString& value,
                      const TPresetChooser& choose, const QString& dataFolder, TPresetQuestions& questions)
{
    // Membership is tested on the trimmed name, ignoring ASCII case, and the chooser is given the
    // trimmed name as well.
    if (std::none_of(presetTables.begin(), presetTables.end(),
                     [&](const QString& n) { return sameTextAscii(n, table.trimmed()); }))
        return false;
    try {
        const std::optional<TPresetRecord> record = choose(table.trimmed());
        if (!record)
            return false;
        value = FillFromPreset(t, requester, table, field, group, *record, dataFolder, questions);
        return true;
    } catch (const Error& e) {
        questions.ShowInfo(QStringLiteral("出现错误：\n") + e.message());
        return false;
    }
}

// Only input items bound to both a table and a field count. A check box always yields "-1" or "0",
// so it is never skipped as blank. Other values are trimmed, and a blank one is left out. Groups
// are keyed by exact table and group, in first-seen order.
QList<TCustomData> CollectCustomData(const TZqTemplate& t)
{
    QList<TCustomData> out;
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* item = t.Item(i);
        if (item->DataSourceTable.isEmpty() || item->DataSourceField.isEmpty() || !item->IsInput())
            continue;
        const QString value = item->Kind() == itCheck
                                  ? (static_cast<const TZqCheck*>(item)->Checked ? QStringLiteral("-1")
                                                                                 : QStringLiteral("0"))
                                  : item->GetValueText().trimmed();
        if (value.isEmpty())
            continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const TCustomData& d) {
            return d.TableName == item->DataSourceTable && d.Group == item->Group;
        });
        if (it == out.end())
            it = out.insert(out.end(), TCustomData{item->DataSourceTable, item->Group, {}});
        // An item bound to field 名称 with the value "A" appends the line "名称=A".
        it->Values.append(QStringLiteral("%1=%2").arg(item->DataSourceField, value));
    }
    return out;
}

QList<TCustomData> MissingCustomData(Database& db, const QList<TCustomData>& data)
{
    QList<TCustomData> missing;
    for (const TCustomData& d : data)
        if (recordExists(db, d) == false)
            missing.append(d);
    return missing;
}

QString PresetUpdateMessage(const QList<TCustomData>& missing)
{
    // Each block is a blank line, the heading, a rule of 36 dashes, the lines, the rule again and
    // a blank line.
    const QString rule(36, u'-');
    QString text;
    for (const TCustomData& d : missing) {
        text += u'\n' + QStringLiteral("在【%1】里增加以下内容:").arg(d.TableName) + u'\n' + rule + u'\n';
        text += d.Values.join(u'\n').trimmed() + u'\n' + rule + u'\n' + u'\n';
    }
    return text;
}

int InsertCustomData(Database& db, const QList<TCustomData>& missing)
{
    int added = 0;
    for (const TCustomData& d : missing) {
        // Checked again because the list may be stale. For example, two groups with the same table
        // and values: once the first is inserted, the second now exists and is skipped.
        if (recordExists(db, d) != false)
            continue;
        Values values;
        for (const auto& [field, value] : fieldValues(d))
            values.append({field, value});
        try {
            // A refused insert skips only this record; the rest are still tried and counted.
            db.insert(d.TableName, values);
            ++added;
        } catch (const Error&) {
            // A value the table cannot store is simply not added.
        }
    }
    return added;
}

int AutoUpdatePreset(Database& db, const QList<TCustomData>& data, const Settings& settings,
                     const std::function<bool(const QString& message)>& confirm)
{
    // With the setting on, `confirm` is never called. With it off and no `confirm`, the function
    // returns before any query is made.
    const bool always = settings.get(settings::AutoUpdCstmD);
    if (!always && !confirm)
        return 0;
    const QList<TCustomData> missing = MissingCustomData(db, data);
    if (missing.isEmpty())
        return 0;
    // A "no" from the confirm window adds nothing, even though the missing records were already
    // found.
    if (!always && !confirm(PresetUpdateMessage(missing)))
        return 0;
    return InsertCustomData(db, missing);
}

int AutoUpdatePreset(Database& db, const TZqTemplate& t, const Settings& settings,
                     const std::function<bool(const QString& message)>& confirm)
{
    return AutoUpdatePreset(db, CollectCustomData(t), settings, confirm);
}

} // namespace zq

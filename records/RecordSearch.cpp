#include "RecordSearch.h"

#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "model/ZqItem.h"
#include "model/ZqTemplate.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zq {
namespace {

// The kinds whose values a print record can hold; pictures and drawing kinds are not listed.
bool isListedKind(TZqItemType kind)
{
    switch (kind) {
    case itEdit:
    case itSNEdit:
    case itCombobox:
    case itDate:
    case itCurrency:
    case itBarcod:
    case itPassword:
    case itUpperCurrency:
    case itCheck:
    case itPostalCode:
    case itGrid: return true;
    default: return false;
    }
}

TZqCol fixedCol(const char16_t* name, int type, const char16_t* part)
{
    TZqCol c;
    c.Name = QString::fromUtf16(name);
    c.DataType = type;
    c.RowNos = {QStringLiteral("1")};
    c.PartNames = {QString::fromUtf16(part)};
    c.Values = {QString()};
    c.Searchable = false;
    return c;
}

TZqTable* findTable(std::vector<TZqTable>& tables, const QString& name)
{
    for (TZqTable& t : tables)
        if (t.Name == name)
            return &t;
    return nullptr;
}

void addValue(TZqRecordModel& m, const TZqItemValue& v, bool toSubTable)
{
    if (!toSubTable) {
        TZqCol c;
        c.Name = v.Name;
        c.DataType = v.DataType;
        c.RowNos = {QStringLiteral("1")};
        c.PartNames = {v.Name};
        c.Values = {QString()};
        m.Main.Cols.push_back(std::move(c));
        return;
    }
    TZqTable* t = findTable(m.SubTables, v.SubTblName);
    if (!t) {
        TZqTable added;
        added.Name = v.SubTblName;
        added.IsSubTable = 1;
        m.SubTables.push_back(std::move(added));
        t = &m.SubTables.back();
    }
    TZqCol* c = t->FindCol(v.SubTblFldName);
    if (!c) {
        TZqCol added;
        added.Name = v.SubTblFldName;
        added.DataType = v.DataType;
        t->Cols.push_back(std::move(added));
        c = &t->Cols.back();
    }
    c->RowNos.append(QString::number(v.SubTblRowNo));
    c->PartNames.append(v.Name);
    c->Values.append(QString());
}

// How a stored value reads back: as the bill's items take it.
QString dateText(double serial)
{
    const DateTimeParts p = decodeDateTime(serial);
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0)
        return formatDate(serial);
    return QStringLiteral("%1 %2:%3:%4")
        .arg(formatDate(serial))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'));
}

QString valueText(const Rows& r, int dataType)
{
    switch (dataType) {
    case 1: return r.isNull(u"NumberValue") ? QString() : numberToText(r.number(u"NumberValue"));
    case 2: return r.text(u"StringValue");
    case 3: return r.isNull(u"DatetimeValue") ? QString() : dateText(r.dateTime(u"DatetimeValue"));
    case 4:
        return r.isNull(u"BooleanValue")
                   ? QString()
                   : (r.boolean(u"BooleanValue") ? QStringLiteral("True") : QStringLiteral("False"));
    case 5: return QStringLiteral("[blob]");
    }
    return {};
}

void setColumnValue(TZqCol& c, const QString& partName, const QString& value)
{
    for (qsizetype i = 0; i < c.PartNames.size(); ++i)
        if (c.PartNames[i].compare(partName, Qt::CaseInsensitive) == 0) {
            c.Values[i] = value;
            return;
        }
}

TZqCol* mainCol(TZQNote& n, const char16_t* part)
{
    for (TZqCol& c : n.Main.Cols)
        if (!c.PartNames.isEmpty() && c.PartNames.first() == QStringView(part))
            return &c;
    return nullptr;
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    QString s;
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

// Where the content row of a condition's column is: its part name in the
// main table, its sub-table and column otherwise.
QString contentRowTest(const TRecordField& f, QVariantList& values)
{
    if (f.Table.isEmpty()) {
        values << f.Column;
        return QStringLiteral("[PartName] = ?");
    }
    values << f.Table << f.Column;
    return QStringLiteral("[SubTblName] = ? AND [SubTblFldName] = ?");
}

// Some content row of the record passes the test. Written as IN so that the
// engines can start from the content index when the value is the narrower test.
QString existsContent(const QString& test)
{
    return QStringLiteral("([ID] IN (SELECT [InfoID] FROM [PrtContent] WHERE %1))").arg(test);
}

// Bound values of one search or load per statement; both engines take far more.
constexpr qsizetype kIdsPerStatement = 500;

} // namespace

TZqCol* TZqTable::FindCol(const QString& name)
{
    for (TZqCol& c : Cols)
        if (c.Name == name)
            return &c;
    return nullptr;
}

void SortTabOrders(TTabOrdAr& items)
{
    // The browser's own exchange sort: its order for equal input orders
    // (reverse template order) is what users of the column layout know.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i].Order >= items[j].Order)
                std::swap(items[i], items[j]);
}

TZqRecordModel BuildRecordModel(const TZqTemplate& tpl)
{
    TZqRecordModel m;
    m.Main.Cols.push_back(fixedCol(u"id", 1, u"id"));
    m.Main.Cols.push_back(fixedCol(u"打印时间", 3, u"PrtTime"));
    m.Main.Cols.push_back(fixedCol(u"用户名", 2, u"UserName"));
    m.Main.Cols.push_back(fixedCol(u"作废", 4, u"Trash"));

    TTabOrdAr listed;
    for (int i = 0; i < tpl.ItemCount(); ++i) {
        TZqItem* item = tpl.Item(i);
        if (isListedKind(item->Kind()))
            listed.push_back({item, item->InputOrder()});
    }
    SortTabOrders(listed);
    for (const TTabOrd& t : listed) {
        if (t.Item->Kind() == itGrid) {
            // Cells column by column, as a print stores them.
            QList<TZqItemValue> cells;
            t.Item->AppendValues(cells);
            for (const TZqItemValue& v : cells)
                if (v.SaveToPrtRec)
                    addValue(m, v, !v.SubTblName.isEmpty() && !v.SubTblFldName.isEmpty());
        } else if (t.Item->SaveFlag()) {
            const TZqItemValue v = t.Item->MakeValueRecord();
            addValue(m, v, !v.SubTblFldName.isEmpty());
        }
    }
    return m;
}

QList<TRecordField> SearchFields(const TZqRecordModel& model, int dataType)
{
    QList<TRecordField> out;
    for (const TZqCol& c : model.Main.Cols)
        if (c.Searchable && c.DataType == dataType)
            out.append({QString(), c.Name});
    for (const TZqTable& t : model.SubTables)
        for (const TZqCol& c : t.Cols)
            if (c.Searchable && c.DataType == dataType)
                out.append({t.Name, c.Name});
    return out;
}

std::optional<TRecordField> FindSearchField(const TZqRecordModel& model, int dataType, const QString& caption)
{
    for (const TRecordField& f : SearchFields(model, dataType))
        if (f.Caption() == caption)
            return f;
    return std::nullopt;
}

std::pair<double, double> ParseNumberBounds(const QString& min, const QString& max)
{
    auto number = [](const QString& text) -> std::optional<double> {
        const std::optional<QString> plain = plainNumberInput(text.trimmed());
        return plain ? parseNumber(*plain) : std::nullopt;
    };
    const std::optional<double> lo = number(min), hi = number(max);
    if (!lo || !hi)
        throw Error(QStringLiteral("最小值或最大值输入错误！"));
    return {*lo, *hi};
}

Condition BuildRecordCondition(const TRecordQuery& q, const QDate& today)
{
    Condition c;
    auto period = [&](const SerialRange& r) {
        c.add(QStringLiteral("([PrtTime] >= ?)"), {r.from});
        c.add(QStringLiteral("([PrtTime] < ?)"), {r.to});
    };
    switch (q.Period) {
    case TPrintPeriod::All: break;
    case TPrintPeriod::ThisYear: period(yearRange(today)); break;
    case TPrintPeriod::ThisMonth: period(monthRange(today)); break;
    case TPrintPeriod::Today: period(dayRange(today)); break;
    case TPrintPeriod::Days:
        if (q.From)
            c.add(QStringLiteral("([PrtTime] >= ?)"), {dateToSerial(*q.From)});
        if (q.To) // the whole last day
            c.add(QStringLiteral("([PrtTime] < ?)"), {dateToSerial(q.To->addDays(1))});
        break;
    }
    if (q.SpecifiedUser) {
        if (q.User.trimmed().isEmpty())
            throw Error(QStringLiteral("未指定打印用户！"));
        c.add(QStringLiteral("([UserName] = ?)"), {q.User.trimmed()});
    }
    if (q.ExcludeTrash)
        c.add(QStringLiteral("([Trash] = ?)"), {false});

    for (const TNumberCondition& n : q.Numbers) {
        if (!n.Field.isSet())
            continue;
        QVariantList values;
        QString test = contentRowTest(n.Field, values);
        if (n.Min) {
            test += QStringLiteral(" AND [NumberValue] >= ?");
            values << *n.Min;
        }
        if (n.Max) {
            test += QStringLiteral(" AND [NumberValue] <= ?");
            values << *n.Max;
        }
        if (!n.Min && !n.Max)
            test += QStringLiteral(" AND [NumberValue] IS NOT NULL");
        c.add(existsContent(test), values);
    }
    for (int i = 0; i < q.Texts.size(); ++i) {
        const TTextCondition& t = q.Texts[i];
        if (!t.Field.isSet())
            continue;
        QString op;
        switch (t.Op) {
        case TTextOp::Equal: op = QStringLiteral("="); break;
        case TTextOp::Contains: op = QStringLiteral("LIKE"); break;
        case TTextOp::NotContains: op = QStringLiteral("NOT LIKE"); break;
        case TTextOp::None:
            // Left unchosen, the operator must not silently become "不包含".
            throw Error(QStringLiteral("请为文字类条件%1“%2”选择比较方式（=、包含或不包含）！")
                            .arg(i + 1)
                            .arg(t.Field.Caption()));
        }
        QVariantList values;
        const QString test = contentRowTest(t.Field, values) + QStringLiteral(" AND [StringValue] %1 ?").arg(op);
        values << t.Value;
        c.add(existsContent(test), values);
    }
    for (const TDateCondition& d : q.Dates) {
        if (!d.Field.isSet())
            continue;
        if (d.From) {
            QVariantList values;
            const QString test = contentRowTest(d.Field, values) + QStringLiteral(" AND [DatetimeValue] >= ?");
            values << dateToSerial(*d.From);
            c.add(existsContent(test), values);
        }
        if (d.To) {
            QVariantList values;
            const QString test = contentRowTest(d.Field, values) + QStringLiteral(" AND [DatetimeValue] < ?");
            values << dateToSerial(d.To->addDays(1));
            c.add(existsContent(test), values);
        }
    }
    return c;
}

QList<qint64> SearchRecords(Database& db, const QString& templateId, const TRecordQuery& q, const QDate& today)
{
    const Condition c = BuildRecordCondition(q, today);
    QString sql = QStringLiteral("SELECT [ID] FROM [PrtInfo] WHERE [TmpName] = ?");
    if (!c.isEmpty())
        sql += QStringLiteral("\nAND\n") + c.text();
    sql += QStringLiteral("\nORDER BY ");
    if (q.SortByUser)
        sql += QStringLiteral("[UserName] ASC, ");
    sql += q.NewestFirst ? QStringLiteral("[ID] DESC") : QStringLiteral("[ID] ASC");
    QList<qint64> ids;
    Rows r = db.query(sql, QVariantList{templateId} + c.values());
    while (r.next())
        ids.append(r.integer(u"ID"));
    return ids;
}

std::vector<TZQNote> LoadRecords(Database& db, const TZqRecordModel& model, const QList<qint64>& ids)
{
    QHash<qint64, size_t> at;
    std::vector<TZQNote> notes;
    notes.reserve(static_cast<size_t>(ids.size()));
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        const QList<qint64> part = ids.mid(from, kIdsPerStatement);
        QVariantList values;
        for (qint64 id : part)
            values << id;
        const QString in = placeholders(part.size());

        // Headers first, in the order asked for.
        QHash<qint64, TZQNote> headers;
        Rows h = db.query(
            QStringLiteral("SELECT [ID], [PrtTime], [UserName], [Trash] FROM [PrtInfo] WHERE [ID] IN (%1)").arg(in),
            values);
        while (h.next()) {
            TZQNote n;
            n.ID = h.integer(u"ID");
            n.Trash = h.boolean(u"Trash");
            n.Main = model.Main;
            n.SubTables = model.SubTables;
            mainCol(n, u"id")->Values[0] = QString::number(n.ID);
            mainCol(n, u"PrtTime")->Values[0] = h.isNull(u"PrtTime") ? QString() : dateText(h.dateTime(u"PrtTime"));
            mainCol(n, u"UserName")->Values[0] = h.text(u"UserName");
            mainCol(n, u"Trash")->Values[0] = n.Trash ? QStringLiteral("作废") : QString();
            headers.insert(n.ID, std::move(n));
        }
        for (qint64 id : part) {
            auto it = headers.find(id);
            if (it == headers.end() || at.contains(id))
                continue;
            at.insert(id, notes.size());
            notes.push_back(std::move(*it));
            headers.erase(it);
        }

        Rows r = db.query(QStringLiteral("SELECT [InfoID], [PartName], [NumberValue], [StringValue], [DatetimeValue], "
                                         "[BooleanValue], [SubTblName], [SubTblFldName] FROM [PrtContent] "
                                         "WHERE [InfoID] IN (%1)")
                              .arg(in),
                          values);
        while (r.next()) {
            const auto n = at.constFind(r.integer(u"InfoID"));
            if (n == at.constEnd())
                continue;
            TZQNote& note = notes[*n];
            const QString table = r.text(u"SubTblName").trimmed(), part = r.text(u"PartName").trimmed();
            TZqCol* col = nullptr;
            if (!table.isEmpty()) {
                if (TZqTable* t = findTable(note.SubTables, table))
                    col = t->FindCol(r.text(u"SubTblFldName").trimmed());
            } else {
                col = note.Main.FindCol(part);
                if (col && !col->Searchable) // the fixed columns are not items
                    col = nullptr;
            }
            if (col)
                setColumnValue(*col, part, valueText(r, col->DataType));
        }
    }
    return notes;
}

QStringList RecordUsers(Database& db, const QString& templateId)
{
    QSet<QString> seen;
    QStringList users;
    Rows r = db.query(QStringLiteral("SELECT DISTINCT [UserName] FROM [PrtInfo] WHERE [TmpName] = ?"), {templateId});
    while (r.next()) {
        const QString name = r.text(u"UserName").trimmed();
        if (!name.isEmpty() && !seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            users.append(name);
        }
    }
    users.sort(Qt::CaseInsensitive);
    return users;
}

void VoidRecord(Database& db, qint64 id)
{
    if (db.exec(QStringLiteral("UPDATE [PrtInfo] SET [Trash] = ? WHERE [ID] = ?"), {true, id}) == 0)
        throw Error(QStringLiteral("当前票据记录可能已经被删除！"));
}

void DeleteRecords(Database& db, const QList<qint64>& ids)
{
    // Contents and header go together: a failure in between must not leave
    // content rows without their header.
    db.transaction([&] {
        for (qint64 id : ids) {
            db.exec(QStringLiteral("DELETE FROM [PrtContent] WHERE [InfoID] = ?"), {id});
            db.exec(QStringLiteral("DELETE FROM [PrtInfo] WHERE [ID] = ?"), {id});
        }
    });
}

QStringList RecordValueLines(Database& db, const TZqRecordModel& model, qint64 id)
{
    const std::vector<TZQNote> notes = LoadRecords(db, model, {id});
    if (notes.empty())
        throw Error(QStringLiteral("该票据记录可能已被删除"));
    const TZQNote& n = notes.front();
    QStringList lines;
    auto addTable = [&](const TZqTable& t) {
        for (const TZqCol& c : t.Cols) {
            if (!c.Searchable)
                continue;
            for (qsizetype i = 0; i < c.PartNames.size(); ++i)
                lines.append(c.PartNames[i] + u'=' + c.Values[i]);
        }
    };
    addTable(n.Main);
    for (const TZqTable& t : n.SubTables)
        addTable(t);
    return lines;
}

} // namespace zq

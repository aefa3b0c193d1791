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

// How a stored value reads back: as the bill's items take it. Written digit by
// digit: a page of records formats hundreds of these and QString::arg showed
// in the profile of the search.
QString dateText(double serial)
{
    const DateTimeParts p = decodeDateTime(serial);
    const bool time = p.hour != 0 || p.minute != 0 || p.second != 0 || p.msec != 0;
    QString out(time ? 19 : 10, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    auto put = [&d](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            d[i] = static_cast<char16_t>(u'0' + value % 10);
        d += width;
    };
    put(p.year, 4); // 1..9999: decodeDateTime refuses the rest
    *d++ = u'-';
    put(p.month, 2);
    *d++ = u'-';
    put(p.day, 2);
    if (time) {
        *d++ = u' ';
        put(p.hour, 2);
        *d++ = u':';
        put(p.minute, 2);
        *d++ = u':';
        put(p.second, 2);
    }
    return out;
}

// The columns a load reads, by position: the header's, then those of one of
// its content rows (null when it has none).
enum LoadColumn {
    hID,
    hPrtTime,
    hUserName,
    hTrash,
    cPartName,
    cNumberValue,
    cStringValue,
    cDatetimeValue,
    cBooleanValue,
    cSubTblName,
    cSubTblFldName
};

QString valueText(const Rows& r, int dataType)
{
    switch (dataType) {
    case 1: return r.isNull(cNumberValue) ? QString() : numberToText(r.number(cNumberValue));
    case 2: return r.text(cStringValue);
    case 3: return r.isNull(cDatetimeValue) ? QString() : dateText(r.dateTime(cDatetimeValue));
    case 4:
        return r.isNull(cBooleanValue) ? QString()
                                       : (r.boolean(cBooleanValue) ? QStringLiteral("True") : QStringLiteral("False"));
    case 5: return QStringLiteral("[blob]");
    }
    return {};
}

// Where a record's values go: the position in TZQNote::Values of every value
// of the model's columns, found by hash once per load instead of comparing
// names column by column for every content row.
class TValueSlots {
public:
    explicit TValueSlots(const TZqRecordModel& model)
    {
        int slot = 0;
        for (const TZqCol& c : model.Main.Cols) {
            if (!c.PartNames.isEmpty())
                for (const char16_t* fixed : {u"id", u"PrtTime", u"UserName", u"Trash"})
                    if (c.PartNames.first() == QStringView(fixed) && fixedSlot(fixed) < 0)
                        m_fixed.push_back({fixed, slot});
            // A content row names its column by part name; the first column of that
            // name takes it, and the fixed columns are not items: none of theirs.
            if (!m_main.contains(c.Name))
                m_main.insert(c.Name, c.Searchable && !c.PartNames.isEmpty() ? slot : -1);
            addColumn(c, slot);
        }
        for (const TZqTable& t : model.SubTables)
            for (const TZqCol& c : t.Cols) {
                const QString key = t.Name + QChar(0) + c.Name;
                if (!m_sub.contains(key))
                    m_sub.insert(key, static_cast<int>(m_cols.size()));
                m_cols.push_back({slot, c.PartNames});
                addColumn(c, slot);
            }
        m_count = slot;
    }

    int count() const { return m_count; }
    int dataType(int slot) const { return m_types[slot]; }
    // The slot of a fixed main-table column by its part name; -1 when the model lacks it.
    int fixedSlot(const char16_t* part) const
    {
        for (const auto& [name, slot] : m_fixed)
            if (QStringView(name) == QStringView(part))
                return slot;
        return -1;
    }
    // The slot of a content row: a main-table item by its part name, a
    // sub-table cell by its sub-table, column and part name (without letter
    // case). -1 when the model has no place for it.
    int find(const QString& table, const QString& field, const QString& part) const
    {
        if (table.isEmpty()) {
            // Every record names the same few items, mostly in the same
            // order: comparing with the names met so far is quicker than
            // hashing each one again.
            for (const auto& [name, slot] : m_met)
                if (name == part)
                    return slot;
            const int slot = m_main.value(part, -1);
            if (m_met.size() < kMetNames)
                m_met.push_back({part, slot});
            return slot;
        }
        const int col = m_sub.value(table + QChar(0) + field, -1);
        if (col < 0)
            return -1;
        const TCol& c = m_cols[col];
        for (qsizetype i = 0; i < c.Parts.size(); ++i)
            if (c.Parts[i].compare(part, Qt::CaseInsensitive) == 0)
                return c.First + static_cast<int>(i);
        return -1;
    }

private:
    struct TCol {
        int First;
        QStringList Parts;
    };
    static constexpr size_t kMetNames = 32;
    mutable std::vector<std::pair<QString, int>> m_met;
    void addColumn(const TZqCol& c, int& slot)
    {
        for (qsizetype i = 0; i < c.PartNames.size(); ++i)
            m_types.push_back(c.DataType);
        slot += static_cast<int>(c.PartNames.size());
    }

    int m_count = 0;
    std::vector<int> m_types;
    std::vector<std::pair<const char16_t*, int>> m_fixed;
    QHash<QString, int> m_main; // part name -> slot, -1 for a fixed column
    QHash<QString, int> m_sub;  // sub-table name, NUL, column name -> index into m_cols
    std::vector<TCol> m_cols;
};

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

// The search's conditions on PrtInfo: its template, then its own; bound
// values are the template id and the condition's values.
QString foundWhere(const TFoundRecords& found)
{
    QString sql = QStringLiteral("[TmpName] = ?");
    if (!found.Where.isEmpty())
        sql += QStringLiteral("\nAND\n") + found.Where.text();
    return sql;
}

// Whether the ids run strictly up or strictly down: then a page of them is
// exactly the found records in its id range.
bool inIdOrder(const QList<qint64>& ids)
{
    if (ids.size() < 2)
        return false;
    const bool up = ids[1] > ids[0];
    for (qsizetype i = 1; i < ids.size(); ++i)
        if (up ? ids[i] <= ids[i - 1] : ids[i] >= ids[i - 1])
            return false;
    return true;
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

TFoundRecords FindRecords(Database& db, const QString& templateId, const TRecordQuery& q, const QDate& today)
{
    TFoundRecords found{templateId, BuildRecordCondition(q, today), {}, !q.SortByUser};
    QString sql = QStringLiteral("SELECT [ID] FROM [PrtInfo] WHERE ") + foundWhere(found);
    sql += QStringLiteral("\nORDER BY ");
    if (q.SortByUser)
        sql += QStringLiteral("[UserName] ASC, ");
    sql += q.NewestFirst ? QStringLiteral("[ID] DESC") : QStringLiteral("[ID] ASC");
    Rows r = db.query(sql, QVariantList{templateId} + found.Where.values());
    while (r.next())
        found.Ids.append(r.integer(0));
    return found;
}

QList<qint64> SearchRecords(Database& db, const QString& templateId, const TRecordQuery& q, const QDate& today)
{
    return FindRecords(db, templateId, q, today).Ids;
}

std::vector<TZQNote> LoadRecords(Database& db, const TZqRecordModel& model, const QList<qint64>& ids,
                                 const TFoundRecords* search)
{
    const TValueSlots slots(model);
    const int idSlot = slots.fixedSlot(u"id"), timeSlot = slots.fixedSlot(u"PrtTime"),
              userSlot = slots.fixedSlot(u"UserName"), trashSlot = slots.fixedSlot(u"Trash");
    // A run of the found ids in id order holds every found record of its id
    // range; sorted by user, a range would take in other users' records too.
    const bool byRange = search && search->ByID && inIdOrder(ids);
    QSet<qint64> taken; // an id asked for twice comes once
    taken.reserve(ids.size());
    std::vector<TZQNote> notes;
    notes.reserve(static_cast<size_t>(ids.size()));
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        const QList<qint64> part = ids.mid(from, kIdsPerStatement);

        // Which records: the search's in the part's id range, or the ids one by one.
        QString where;
        QVariantList values;
        auto byIds = [&] {
            values.clear();
            values.reserve(part.size());
            for (qint64 id : part)
                values << id;
            where = QStringLiteral("[ID] IN (%1)").arg(placeholders(part.size()));
        };
        if (byRange) {
            where = foundWhere(*search) + QStringLiteral("\nAND [ID] >= ? AND [ID] <= ?");
            values = QVariantList{search->TemplateId} + search->Where.values();
            values << std::min(part.first(), part.last()) << std::max(part.first(), part.last());
        } else {
            byIds();
        }

        // The headers with their content rows in one statement, as the page's
        // records are read together; a header comes once per content row.
        QHash<qint64, TZQNote> headers;
        headers.reserve(part.size());
        auto read = [&] {
            headers.clear();
            Rows r = db.query(
                QStringLiteral("SELECT i.[ID], i.[PrtTime], i.[UserName], i.[Trash], c.[PartName], c.[NumberValue], "
                               "c.[StringValue], c.[DatetimeValue], c.[BooleanValue], c.[SubTblName], "
                               "c.[SubTblFldName] FROM (SELECT [ID], [PrtTime], [UserName], [Trash] FROM [PrtInfo] "
                               "WHERE %1) AS i LEFT JOIN [PrtContent] AS c ON c.[InfoID] = i.[ID]")
                    .arg(where),
                values);
            QHash<qint64, TZQNote>::iterator n = headers.end();
            while (r.next()) {
                const qint64 id = r.integer(hID);
                if (n == headers.end() || n->ID != id) {
                    n = headers.find(id);
                    if (n == headers.end()) {
                        TZQNote h;
                        h.ID = id;
                        h.Trash = r.boolean(hTrash);
                        h.Values.resize(slots.count());
                        auto set = [&h](int slot, QString text) {
                            if (slot >= 0)
                                h.Values[slot] = std::move(text);
                        };
                        set(idSlot, QString::number(id));
                        set(timeSlot, r.isNull(hPrtTime) ? QString() : dateText(r.dateTime(hPrtTime)));
                        set(userSlot, r.text(hUserName));
                        set(trashSlot, h.Trash ? QStringLiteral("作废") : QString());
                        n = headers.insert(id, std::move(h));
                    }
                }
                if (r.isNull(cPartName))
                    continue;
                const int slot = slots.find(r.text(cSubTblName).trimmed(), r.text(cSubTblFldName).trimmed(),
                                            r.text(cPartName).trimmed());
                if (slot >= 0)
                    n->Values[slot] = valueText(r, slots.dataType(slot));
            }
        };
        read();
        if (byRange && std::any_of(part.begin(), part.end(), [&](qint64 id) { return !headers.contains(id); })) {
            // A record of the page left the range's search since (deleted, or
            // no longer meeting it): read the page's ids themselves.
            byIds();
            read();
        }
        // In the order asked for.
        for (qint64 id : part) {
            auto it = headers.find(id);
            if (it == headers.end() || taken.contains(id))
                continue;
            taken.insert(id);
            notes.push_back(std::move(*it));
            headers.erase(it);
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

void VoidRecord(Database& db, qint64 id, bool voided)
{
    if (db.exec(QStringLiteral("UPDATE [PrtInfo] SET [Trash] = ? WHERE [ID] = ?"), {voided, id}) == 0)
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
    qsizetype slot = 0;
    auto addTable = [&](const TZqTable& t) {
        for (const TZqCol& c : t.Cols)
            for (qsizetype i = 0; i < c.PartNames.size(); ++i, ++slot)
                if (c.Searchable)
                    lines.append(c.PartNames[i] + u'=' + n.Values[slot]);
    };
    addTable(model.Main);
    for (const TZqTable& t : model.SubTables)
        addTable(t);
    return lines;
}

} // namespace zq

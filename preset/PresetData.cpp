/*
 * Manages the preset data tables, which are the tables named in CustomTbl apart from the system
 * ones. Free functions check names and change schema and list entries inside transactions.
 * TPresetTable loads one table into memory as a Qt model. It keeps at most one row in Insert or
 * Edit state until Post writes it and reloads, or Cancel undoes it. TPresetFilter asks that
 * model's RowMatches which rows to show. PresetActions decides which commands are enabled, and the
 * layout functions keep column order and widths in a per-table ini file in the data folder.
 */
#include "PresetData.h"

#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "base/NumberText.h"
#include "model/DataSources.h"
#include "preset/Pinyin.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace zq {

namespace {

const QString kSysId = QStringLiteral("sys_id");
const QString kSysCategory = QStringLiteral("sys_category");

// The tables and the view of the system itself: never preset data.
constexpr const char16_t* kSystemTables[] = {u"PrtInfo", u"PrtContent", u"PrtInfo_v", u"ChequeBook",
                                             u"Account", u"User",       u"CustomTbl"};

// These columns stay in the model's m_all but are left out of the grid's columns.
bool hiddenColumn(QStringView name) { return sameTextAscii(name, kSysId) || sameTextAscii(name, kSysCategory); }

// A table the management may touch: listed in CustomTbl and present.
void requirePresetTable(Database& db, const QString& table)
{
    // The table must be both listed and present, compared after trimming. A listed name with no
    // table, or a table that is not listed, is refused.
    if (!IsPresetTable(db, table) || !db.tableExists(table.trimmed()))
        throw Error(QStringLiteral("“%1”不是预置数据表").arg(table));
}

void requireNewTableName(Database& db, const QString& name)
{
    // The name rules come first. Then the name must not clash with an existing table or a listed
    // name.
    CheckPresetName(name, false);
    if (db.tableExists(name) || IsPresetTable(db, name))
        throw Error(QStringLiteral("已经有名为“%1”的表").arg(name));
}

const Column* findColumn(const QList<Column>& cols, QStringView name)
{
    for (const Column& c : cols)
        if (sameTextAscii(c.name, name))
            return &c;
    return nullptr;
}

} // namespace

QStringList PresetTableNames(Database& db)
{
    QStringList names;
    Rows r = db.query(QStringLiteral("select tblname from customtbl order by id"));
    // Rows are read in id order. Empty names, system table names and names sameTextAscii finds
    // already taken are skipped, so the first spelling wins.
    while (r.next()) {
        const QString name = r.text(u"tblname").trimmed();
        // A system table listed there (a damaged or forged list) is still no preset data.
        const bool system = std::any_of(std::begin(kSystemTables), std::end(kSystemTables),
                                        [&](const char16_t* t) { return sameTextAscii(name, QStringView(t)); });
        if (!name.isEmpty() && !system
            && std::none_of(names.begin(), names.end(), [&](const QString& n) { return sameTextAscii(n, name); }))
            names.append(name);
    }
    return names;
}

bool IsPresetTable(Database& db, const QString& table)
{
    const QString name = table.trimmed();
    // Runs the query again on every call.
    const QStringList names = PresetTableNames(db);
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return sameTextAscii(n, name); });
}

// This test is case-sensitive, while CheckPresetName lower-cases before comparing.
bool IsSystemColumn(QStringView name) { return name.startsWith(u"sys_"); }

QString CheckPresetName(const QString& name, bool column)
{
    const QString what = column ? QStringLiteral("列名") : QStringLiteral("表名");
    // A name of only blanks counts as empty.
    if (name.trimmed().isEmpty())
        throw Error(what + QStringLiteral("不能为空"));
    if (name.trimmed() != name)
        throw Error(QStringLiteral("%1“%2”的前后不能有空格").arg(what, name));
    // The limit is counted in UTF-16 units.
    if (name.size() > 50)
        throw Error(QStringLiteral("%1“%2”太长：最多 50 个字").arg(what, name));
    for (const QChar c : name) {
        const bool ok = c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'-' || c == u'(' || c == u')'
                        || c == u'（' || c == u'）';
        // The surrogate test refuses characters outside the basic plane even when their halves
        // pass the first test.
        if (!ok || c.isSurrogate())
            throw Error(
                QStringLiteral("%1“%2”中不能有字符“%3”：只能用文字、字母、数字、空格、下划线、减号和括号")
                    .arg(what, name,
                         c.isPrint() ? QString(c) : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0'))));
    }
    // "SYS_x" is refused like "sys_x", since the prefix is tested on the lower-cased name.
    if (column && asciiLower(name).startsWith(u"sys_"))
        throw Error(QStringLiteral("列名“%1”以 sys_ 开头：这是系统保留的列名").arg(name));
    if (!column)
        for (const char16_t* t : kSystemTables)
            if (sameTextAscii(name, QStringView(t)))
                throw Error(QStringLiteral("“%1”是系统表的名称，不能用作预置数据表名").arg(name));
    // The name is returned unchanged when every rule passes.
    return name;
}

QString PresetColumnTypeName(TPresetColumnType type)
{
    switch (type) {
    case TPresetColumnType::Text: return QStringLiteral("文本");
    case TPresetColumnType::Integer: return QStringLiteral("整数");
    case TPresetColumnType::Number: return QStringLiteral("数字");
    case TPresetColumnType::YesNo: return QStringLiteral("是/否");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

namespace {

ColumnDecl columnDecl(const QString& name, TPresetColumnType type)
{
    switch (type) {
    // Text compares without case, and a yes/no column gives existing rows 0 when it is added.
    case TPresetColumnType::Text: return {name, QStringLiteral("TEXT"), QStringLiteral("COLLATE NOCASE")};
    case TPresetColumnType::Integer: return {name, QStringLiteral("INTEGER"), {}};
    case TPresetColumnType::Number: return {name, QStringLiteral("DOUBLE"), {}};
    case TPresetColumnType::YesNo: return {name, QStringLiteral("BOOLEAN"), QStringLiteral("NOT NULL DEFAULT 0")};
    }
    return {};
}

} // namespace

void CreatePresetTable(Database& db, const QString& name)
{
    requireNewTableName(db, name);
    // The table and its CustomTbl entry are created together or not at all.
    db.transaction([&] {
        db.createTable(name, {{kSysId, QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT")},
                              {kSysCategory, QStringLiteral("TEXT"), {}}});
        db.insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), name}});
    });
}

void RenamePresetTable(Database& db, const QString& from, const QString& to)
{
    requirePresetTable(db, from);
    // A change of letter case only would clash with the table's own name, so only the name rules
    // are checked.
    if (!sameTextAscii(from.trimmed(), to))
        requireNewTableName(db, to);
    else
        CheckPresetName(to, false);
    db.transaction([&] {
        // The table is renamed only when the text differs, so "Goods " to "Goods" rewrites only
        // the list entries.
        if (from.trimmed() != to)
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                        .arg(Database::quoteName(from.trimmed()), Database::quoteName(to)));
        // Every entry naming the table, blanks around it or not.
        QList<qint64> ids;
        // The ids are collected first and updated afterwards, and every duplicate entry is updated
        // too.
        Rows r = db.query(QStringLiteral("select id, tblname from customtbl"));
        while (r.next())
            if (sameTextAscii(r.text(u"tblname").trimmed(), from.trimmed()))
                ids.append(r.integer(u"id"));
        for (const qint64 id : ids)
            db.update(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), to}},
                      Condition(QStringLiteral("id = ?"), {id}));
    });
}

void DropPresetTable(Database& db, const QString& name)
{
    requirePresetTable(db, name);
    db.transaction([&] {
        // The drop and the removal of every list entry happen in one transaction.
        db.exec(QStringLiteral("DROP TABLE %1").arg(Database::quoteName(name.trimmed())));
        QList<qint64> ids;
        Rows r = db.query(QStringLiteral("select id, tblname from customtbl"));
        while (r.next())
            if (sameTextAscii(r.text(u"tblname").trimmed(), name.trimmed()))
                ids.append(r.integer(u"id"));
        for (const qint64 id : ids)
            db.exec(QStringLiteral("delete from customtbl where id = ?"), {id});
    });
}

void AddPresetColumn(Database& db, const QString& table, const QString& column, TPresetColumnType type)
{
    requirePresetTable(db, table);
    CheckPresetName(column, true);
    // A column that sameTextAscii finds equal counts as already present.
    if (findColumn(db.columns(table.trimmed()), column))
        throw Error(QStringLiteral("表“%1”中已经有列“%2”").arg(table.trimmed(), column));
    db.addColumn(table.trimmed(), columnDecl(column, type));
}

void RenamePresetColumn(Database& db, const QString& table, const QString& from, const QString& to)
{
    requirePresetTable(db, table);
    const QList<Column> cols = db.columns(table.trimmed());
    const Column* c = findColumn(cols, from);
    if (!c || IsSystemColumn(c->name))
        throw Error(QStringLiteral("表“%1”中没有可以改名的列“%2”").arg(table.trimmed(), from));
    CheckPresetName(to, true);
    // Allows a rename to a case variant of the column itself.
    if (const Column* other = findColumn(cols, to); other && other != c)
        throw Error(QStringLiteral("表“%1”中已经有列“%2”").arg(table.trimmed(), to));
    // The column is renamed only when its spelling changes.
    if (c->name != to)
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                    .arg(Database::quoteName(table.trimmed()), Database::quoteName(c->name), Database::quoteName(to)));
}

void DropPresetColumn(Database& db, const QString& table, const QString& column)
{
    requirePresetTable(db, table);
    const Column* c = findColumn(db.columns(table.trimmed()), column);
    if (!c || IsSystemColumn(c->name))
        throw Error(QStringLiteral("表“%1”中没有可以删除的列“%2”").arg(table.trimmed(), column));
    db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                .arg(Database::quoteName(table.trimmed()), Database::quoteName(c->name)));
}

QString PresetValueText(const Column& column, const QVariant& value)
{
    // Null and invalid values give empty text.
    if (value.isNull() || !value.isValid())
        return {};
    switch (column.type) {
    case ColumnType::Boolean:
        // A true value, or the text "true" in any case, gives "-1"; every other value gives "0".
        return value.toBool() || value.toString().compare(u"true", Qt::CaseInsensitive) == 0 ? QStringLiteral("-1")
                                                                                             : QStringLiteral("0");
    case ColumnType::Autonumber:
    case ColumnType::Integer: return QString::number(value.toLongLong());
    case ColumnType::Double:
    case ColumnType::Decimal: return numberToText(value.toDouble());
    case ColumnType::DateTime: {
        const double d = value.toDouble();
        // A whole day number shows as a date only. A fraction, as in 45000.5, shows as date and
        // time cut to 19 characters.
        return d == std::floor(d) ? formatDate(d) : formatDateTimeMs(d).left(19);
    }
    default: return value.toString();
    }
}

namespace {

// The quick find's test with the find text already trimmed and upper cased.
bool textMatches(const QString& upperFind, QStringView value, const QString& upperHead)
{
    // Matches either the upper-cased value itself or its upper-cased initials.
    return asciiUpper(value.trimmed()).contains(upperFind) || upperHead.contains(upperFind);
}

QString upperHead(QStringView value) { return asciiUpper(PyHeadOf(value.trimmed())); }

} // namespace

bool PresetTextMatches(QStringView find, QStringView value)
{
    const QString f = asciiUpper(find.trimmed());
    // An empty find matches every value. A find of " zy " becomes "ZY" and matches 中央 through its
    // initials.
    return f.isEmpty() || textMatches(f, value, upperHead(value));
}

// ---------------------------------------------------------------- TPresetTable

TPresetTable::TPresetTable(Database& db, const QString& table, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_table(table.trimmed())
{
    // m_all holds every column, m_columns the visible ones, and m_map[i] the index in m_all of
    // visible column i.
    m_all = m_db.columns(m_table);
    for (int i = 0; i < m_all.size(); ++i) {
        // Found by sameTextAscii, so any letter case is accepted.
        if (sameTextAscii(m_all[i].name, kSysId))
            m_idColumn = i;
        if (!hiddenColumn(m_all[i].name)) {
            m_map.append(i);
            m_columns.append(m_all[i]);
        }
    }
    if (m_idColumn < 0)
        throw Error(QStringLiteral("表“%1”没有 sys_id 列，不能作为预置数据表").arg(m_table));
    Reload();
}

void TPresetTable::Reload()
{
    QList<QVariantList> rows;
    // Rows come in sys_id order, and each row's values follow m_all's order.
    Rows r = m_db.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                            .arg(Database::quoteName(m_table), Database::quoteName(m_all[m_idColumn].name)));
    while (r.next()) {
        QVariantList row;
        row.reserve(m_all.size());
        for (const Column& c : m_all)
            row.append(r.value(c.name));
        rows.append(std::move(row));
    }
    // The reset drops any insert or edit in progress and the cached initials.
    beginResetModel();
    m_rows = std::move(rows);
    m_heads.clear();
    m_state = State::Browse;
    m_editRow = -1;
    m_saved.clear();
    endResetModel();
}

int TPresetTable::BeginInsert()
{
    // While a row is already being edited or inserted, that row is returned and nothing new is
    // added.
    if (m_state != State::Browse)
        return m_editRow;
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    QVariantList blank;
    for (const Column& c : m_all)
        blank.append(c.type == ColumnType::Boolean ? QVariant(false) : QVariant());
    m_rows.append(blank);
    m_state = State::Insert;
    m_editRow = row;
    endInsertRows();
    return row;
}

void TPresetTable::BeginEdit(int row)
{
    if (m_state != State::Browse || row < 0 || row >= m_rows.size())
        return;
    m_state = State::Edit;
    m_editRow = row;
    // The snapshot that Cancel restores.
    m_saved = m_rows[row];
}

void TPresetTable::SetField(int column, const QVariant& value)
{
    if (m_state == State::Browse || column < 0 || column >= m_map.size())
        return;
    // `column` is a visible column, mapped through m_map to m_all.
    m_rows[m_editRow][m_map[column]] = value;
    // The row's cached initials are cleared so RowMatches rebuilds them.
    if (m_editRow < m_heads.size())
        m_heads[m_editRow].clear();
    dataChanged(index(m_editRow, column), index(m_editRow, column));
}

QVariant TPresetTable::Field(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_map.size())
        return {};
    return m_rows[row][m_map[column]];
}

int TPresetTable::Post()
{
    if (m_state == State::Browse)
        return -1;
    Values values;
    // Only visible columns are written, so sys_id and sys_category are left to the database.
    for (int i = 0; i < m_map.size(); ++i) {
        const QVariant& v = m_rows[m_editRow][m_map[i]];
        // A blank text in a number column is "no value", as the editor shows it.
        values.append({m_all[m_map[i]].name, v});
    }
    qint64 id = 0;
    try {
        if (m_state == State::Insert) {
            id = m_db.insert(m_table, values);
        } else {
            // Updates the row whose sys_id equals the edited row's id.
            id = RowId(m_editRow);
            m_db.update(m_table, values,
                        Condition(Database::quoteName(m_all[m_idColumn].name) + QStringLiteral(" = ?"), {id}));
        }
    } catch (const Error& e) {
        throw Error(QStringLiteral("出错了:") + e.message());
    }
    // Reload ends the edit. The row with the written id is then looked up, because the order may
    // have changed.
    Reload();
    for (int r = 0; r < m_rows.size(); ++r)
        if (RowId(r) == id)
            return r;
    // Gives -1 when the table is empty.
    return static_cast<int>(m_rows.size()) - 1;
}

void TPresetTable::Cancel()
{
    if (m_state == State::Insert) {
        // An inserted row is removed, not restored, since it was never written.
        beginRemoveRows({}, m_editRow, m_editRow);
        m_rows.removeAt(m_editRow);
        if (m_editRow < m_heads.size())
            m_heads.removeAt(m_editRow);
        m_state = State::Browse;
        m_editRow = -1;
        endRemoveRows();
        return;
    }
    if (m_state == State::Edit) {
        // An edited row gets back the snapshot that BeginEdit took.
        m_rows[m_editRow] = m_saved;
        if (m_editRow < m_heads.size())
            m_heads[m_editRow].clear();
        const int row = m_editRow;
        m_state = State::Browse;
        m_editRow = -1;
        dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void TPresetTable::DeleteRow(int row)
{
    // Ignored while a row is being edited or inserted.
    if (m_state != State::Browse || row < 0 || row >= m_rows.size())
        return;
    try {
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(Database::quoteName(m_table), Database::quoteName(m_all[m_idColumn].name)),
                  {RowId(row)});
    } catch (const Error& e) {
        throw Error(QStringLiteral("出错了:") + e.message());
    }
    Reload();
}

QList<std::pair<QString, QString>> TPresetTable::RecordTexts(int row) const
{
    QList<std::pair<QString, QString>> out;
    if (row < 0 || row >= m_rows.size())
        return out;
    // Covers every column, hidden ones included, as trimmed text.
    for (int i = 0; i < m_all.size(); ++i)
        out.append({m_all[i].name, PresetValueText(m_all[i], m_rows[row][i]).trimmed()});
    return out;
}

qint64 TPresetTable::RowId(int row) const
{
    // Gives 0 for a row outside the table.
    return row >= 0 && row < m_rows.size() ? m_rows[row][m_idColumn].toLongLong() : 0;
}

bool TPresetTable::RowMatches(int row, QStringView find) const
{
    // The row being edited always matches, so it stays visible while its text changes.
    if (row == m_editRow && m_state != State::Browse)
        return true;
    // A row without a positive id never matches.
    if (row < 0 || row >= m_rows.size() || RowId(row) <= 0)
        return false;
    const QString f = asciiUpper(find.trimmed());
    if (f.isEmpty())
        return true;
    // The cache grows lazily. A row's entry is rebuilt whenever its size differs from the column
    // count, for example after it was cleared.
    if (m_heads.size() < m_rows.size())
        m_heads.resize(m_rows.size());
    QStringList& heads = m_heads[row];
    if (heads.size() != m_all.size()) {
        heads.clear();
        for (int i = 0; i < m_all.size(); ++i)
            heads.append(m_all[i].type == ColumnType::Text ? upperHead(m_rows[row][i].toString()) : QString());
    }
    // Only text columns are searched.
    for (int i = 0; i < m_all.size(); ++i)
        if (m_all[i].type == ColumnType::Text && textMatches(f, m_rows[row][i].toString(), heads[i]))
            return true;
    return false;
}

int TPresetTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TPresetTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TPresetTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Column& c = m_columns[index.column()];
    const QVariant& v = m_rows[index.row()][m_map[index.column()]];
    if (c.type == ColumnType::Boolean) {
        // Yes/no cells show a check box and no display text. "是" or "否" serve as their edit text.
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return v.isNull() ? QVariant() : QVariant(v.toBool() ? QStringLiteral("是") : QStringLiteral("否"));
        return {};
    }
    // The whole text on hover: a narrow column cuts it short.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return PresetValueText(c, v);
    // Numbers are edited as numbers, and null stays empty.
    if (role == Qt::EditRole) {
        if (c.type == ColumnType::Integer || c.type == ColumnType::Autonumber)
            return v.isNull() ? QVariant() : QVariant(v.toLongLong());
        if (c.type == ColumnType::Double || c.type == ColumnType::Decimal)
            return v.isNull() ? QVariant() : QVariant(v.toDouble());
        return PresetValueText(c, v);
    }
    return {};
}

QVariant TPresetTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].name;
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

// ---------------------------------------------------------------- TPresetFilter

void TPresetFilter::SetFindText(const QString& text)
{
    m_find = text.trimmed();
    // Re-runs filterAcceptsRow on every source row.
    invalidateRowsFilter();
}

QVariant TPresetFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool TPresetFilter::filterAcceptsRow(int row, const QModelIndex&) const
{
    if (m_find.isEmpty())
        return true;
    // With any other source model no row passes a non-empty find.
    const auto* table = dynamic_cast<const TPresetTable*>(sourceModel());
    return table && table->RowMatches(row, m_find);
}

// ---------------------------------------------------------------- actions and layouts

TPresetActions PresetActions(TPresetTable::State state, int rowCount, bool selectionMode, bool canEdit)
{
    TPresetActions a;
    const bool browse = state == TPresetTable::State::Browse;
    // Finding, moving, export, grid and tabs need the browse state. Save and Cancel are enabled
    // only while editing.
    a.Find = a.Navigate = a.Export = a.Grid = a.Tabs = browse;
    a.Add = a.Import = a.Manage = browse && canEdit;
    a.Delete = browse && canEdit && rowCount > 0;
    a.Select = browse && selectionMode && rowCount > 0;
    a.Save = a.Cancel = !browse;
    return a;
}

std::optional<QString> PresetLayoutFile(const QString& dataFolder, const QString& table)
{
    const QString name = table.trimmed();
    // A name from the database that would leave the data folder or name no file is not used as one.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)))
        return std::nullopt;
    // Gives "<table>.ini" in the data folder.
    return QDir(dataFolder).filePath(name + QStringLiteral(".ini"));
}

QList<TPresetColumnLayout> LoadPresetLayout(const QString& dataFolder, const QString& table, const QStringList& columns)
{
    QList<TPresetColumnLayout> layout;
    auto taken = [&](const QString& n) {
        return std::any_of(layout.begin(), layout.end(),
                           [&](const TPresetColumnLayout& l) { return sameTextAscii(l.Name, n); });
    };
    const std::optional<QString> file = PresetLayoutFile(dataFolder, table);
    if (file && QFileInfo(*file).isFile()) {
        try {
            const IniDocument ini = IniDocument::load(*file);
            const QString section = table.trimmed();
            // The count is clamped to 0..1000, so a damaged count of 99999 reads at most 1000
            // entries.
            const int count = std::clamp(ini.readInt(section, u"Count", 0), 0, 1000);
            for (int i = 1; i <= count; ++i) {
                const QString name = ini.readString(section, QStringLiteral("Col%1").arg(i));
                const auto it = std::find_if(columns.begin(), columns.end(),
                                             [&](const QString& c) { return sameTextAscii(c, name); });
                // Unknown and repeated names are skipped. The spelling kept is the one from
                // `columns`.
                if (it == columns.end() || taken(*it))
                    continue;
                const int width = ini.readInt(section, QStringLiteral("Width%1").arg(i), 80);
                // The width is clamped to 10..200, so 500 becomes 200 and a missing width becomes
                // 80.
                layout.append({*it, std::clamp(width, 10, 200)});
            }
        } catch (const Error&) {
            layout.clear(); // an unreadable layout is only a layout: the defaults serve
        }
    }
    // Columns the file does not place follow in their own order, with width 80.
    for (const QString& c : columns)
        if (!taken(c))
            layout.append({c, 80});
    return layout;
}

void SavePresetLayout(const QString& dataFolder, const QString& table, const QList<TPresetColumnLayout>& layout)
{
    const std::optional<QString> file = PresetLayoutFile(dataFolder, table);
    if (!file)
        return;
    // Starts from an empty document, so it holds only this table's section.
    IniDocument ini;
    const QString section = table.trimmed();
    ini.writeInt(section, QStringLiteral("Count"), static_cast<int>(layout.size()));
    for (int i = 0; i < layout.size(); ++i) {
        ini.writeString(section, QStringLiteral("Col%1").arg(i + 1), layout[i].Name);
        ini.writeInt(section, QStringLiteral("Width%1").arg(i + 1), layout[i].Width);
    }
    ini.save(*file);
}

void BuildDesignerDataSources(Database& db, TZqDataSources& sources)
{
    sources.Clear();
    for (const QString& table : PresetTableNames(db)) {
        QStringList columns;
        // Every column is offered, sys_id and sys_category included.
        for (const Column& c : db.columns(table))
            columns.append(c.name);
        sources.AddTable(table, columns);
    }
}

} // namespace zq

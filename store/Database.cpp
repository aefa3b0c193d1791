#include "Database.h"

#include "DataFolder.h"
#include "DbServer.h"
#include "Password.h"
#include "Settings.h"
#include "SqliteLocks.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "base/Rounding.h"
#include "base/SysError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <sqlite3.h>
#include <atomic>
#include <cmath>
#include <functional>

namespace zq {
namespace {

// ---------------------------------------------------------------- schema

struct ColumnDef {
    const char16_t* name;
    const char* type;       // declared type
    const char* extra = ""; // constraints after the type
};

struct TableDef {
    const char16_t* name;
    std::vector<ColumnDef> columns;
    // A table this system added to the original schema: a database made before
    // it gets it at the next start (Database::addMissingTables), and until then
    // its absence is no fault of the schema.
    bool added = false;
};

constexpr const char* kNoCase = "COLLATE NOCASE";
constexpr const char* kAuto = "PRIMARY KEY AUTOINCREMENT";

const std::vector<TableDef>& schemaTables()
{
    static const std::vector<TableDef> tables = [] {
        std::vector<TableDef> t;
        t.push_back({u"PrtInfo",
                     {{u"ID", "INTEGER", kAuto},
                      {u"TmpName", "TEXT", kNoCase},
                      {u"PrtTime", "DATETIME"},
                      {u"UserName", "TEXT", kNoCase},
                      {u"HostName", "VARCHAR(255)", kNoCase},
                      {u"Trash", "BOOLEAN", "NOT NULL DEFAULT 0"}}});
        t.push_back({u"PrtContent",
                     {{u"InfoID", "INTEGER"},
                      {u"PartName", "TEXT", kNoCase},
                      {u"DataType", "INTEGER"},
                      {u"NumberValue", "DOUBLE"},
                      {u"StringValue", "TEXT", kNoCase},
                      {u"DatetimeValue", "DATETIME"},
                      {u"BooleanValue", "BOOLEAN"},
                      {u"SubTblName", "TEXT", kNoCase},
                      {u"SubTblFldName", "TEXT", kNoCase},
                      {u"SubTblRowNo", "INTEGER"}}});
        t.push_back({u"ChequeBook",
                     {{u"ID", "INTEGER", kAuto},
                      {u"账户ID", "INTEGER"},
                      {u"模板名称", "VARCHAR(50)", kNoCase},
                      {u"模板文件名称", "VARCHAR(50)", kNoCase},
                      {u"支票号码", "VARCHAR(50)", kNoCase},
                      {u"出票日期", "DATETIME"},
                      {u"收款人", "VARCHAR(50)", kNoCase},
                      {u"金额", "DECIMAL(18,2)"},
                      {u"用途", "VARCHAR(50)", kNoCase},
                      {u"限额", "VARCHAR(10)", kNoCase},
                      {u"支票密码", "VARCHAR(50)", kNoCase},
                      {u"状态", "VARCHAR(2)", kNoCase},
                      {u"领用人", "VARCHAR(50)", kNoCase},
                      {u"核销人", "VARCHAR(50)", kNoCase},
                      {u"审批人", "VARCHAR(50)", kNoCase},
                      {u"备注", "VARCHAR(50)", kNoCase}}});
        t.push_back({u"Account",
                     {{u"ID", "INTEGER", kAuto},
                      {u"账户名称", "VARCHAR(50)", kNoCase},
                      {u"账户描述", "VARCHAR(50)", kNoCase},
                      {u"银行账号", "VARCHAR(50)", kNoCase},
                      {u"开户行", "VARCHAR(50)", kNoCase},
                      {u"公司名称", "VARCHAR(50)", kNoCase}}});
        // Password holds a salted slow hash, hence the width.
        TableDef user{u"User",
                      {{u"id", "INTEGER", kAuto},
                       {u"Name", "VARCHAR(50)", kNoCase},
                       {u"Password", "VARCHAR(255)"},
                       {u"Admin", "VARCHAR(1)", kNoCase}}};
        static const char16_t* opts[] = {u"Opt1", u"Opt2", u"Opt3", u"Opt4", u"Opt5",
                                         u"Opt6", u"Opt7", u"Opt8", u"Opt9", u"Opt10"};
        for (const char16_t* o : opts)
            user.columns.push_back({o, "VARCHAR(1)", kNoCase});
        t.push_back(std::move(user));
        t.push_back({u"CustomTbl", {{u"id", "INTEGER", kAuto}, {u"TblName", "TEXT", kNoCase}}});
        // The serial-number counters of every template, one row per serial-number
        // item: several clerks (or copies of the program) take numbers from one row,
        // one statement at a time, so no number is handed out twice.
        t.push_back({u"SerialCounter",
                     {{u"TmpName", "TEXT", kNoCase},
                      {u"ItemName", "TEXT", kNoCase},
                      {u"Value", "BIGINT", "NOT NULL DEFAULT 0"},
                      {u"PrtDate", "VARCHAR(10)"}},
                     true});
        // The key of every print whose records are stored: a print kept pending
        // after a failed (or seemingly failed) write is written only when its key
        // is not here yet, so no print is recorded twice.
        t.push_back({u"PrtWritten", {{u"PrintKey", "VARCHAR(40)"}}, true});
        return t;
    }();
    return tables;
}

// The record browser addresses the header's columns by their qualified names.
constexpr char16_t kViewSql[] =
    u"CREATE VIEW [PrtInfo_v] AS SELECT "
    u"PrtInfo.ID AS [PrtInfo.id], PrtInfo.UserName AS [PrtInfo.UserName], "
    u"PrtInfo.TmpName AS TmpName, PrtInfo.PrtTime AS PrtTime, PrtInfo.UserName AS UserName, "
    u"PrtInfo.Trash AS Trash, PrtContent.PartName AS PartName, PrtContent.NumberValue AS NumberValue, "
    u"PrtContent.StringValue AS StringValue, PrtContent.DatetimeValue AS DatetimeValue, "
    u"PrtContent.SubTblName AS SubTblName, PrtContent.SubTblFldName AS SubTblFldName "
    u"FROM PrtInfo LEFT JOIN PrtContent ON PrtContent.InfoID = PrtInfo.ID";
constexpr const char16_t* kViewColumns[] = {
    u"PrtInfo.id", u"PrtInfo.UserName", u"TmpName",     u"PrtTime",       u"UserName",   u"Trash",
    u"PartName",   u"NumberValue",      u"StringValue", u"DatetimeValue", u"SubTblName", u"SubTblFldName",
};

// Indexes for the searches of the record browser and the cheque register.
constexpr const char16_t* kIndexSql[] = {
    u"CREATE INDEX IF NOT EXISTS ix_PrtInfo_TmpName ON PrtInfo (TmpName, PrtTime)",
    u"CREATE INDEX IF NOT EXISTS ix_PrtInfo_PrtTime ON PrtInfo (PrtTime)",
    u"CREATE INDEX IF NOT EXISTS ix_PrtContent_InfoID ON PrtContent (InfoID)",
    u"CREATE INDEX IF NOT EXISTS ix_PrtContent_PartDate ON PrtContent (PartName, DatetimeValue)",
    u"CREATE INDEX IF NOT EXISTS ix_PrtContent_PartNumber ON PrtContent (PartName, NumberValue)",
    u"CREATE INDEX IF NOT EXISTS ix_PrtContent_PartString ON PrtContent (PartName, StringValue)",
    u"CREATE INDEX IF NOT EXISTS ix_ChequeBook_Account ON ChequeBook ([账户ID])",
    u"CREATE INDEX IF NOT EXISTS ix_ChequeBook_Number ON ChequeBook ([模板文件名称], [支票号码])",
    u"CREATE INDEX IF NOT EXISTS ix_User_Name ON [User] (Name)",
};
// The keys the added tables' upserts rely on (ON CONFLICT names them).
constexpr const char16_t* kAddedIndexSql[] = {
    u"CREATE UNIQUE INDEX IF NOT EXISTS ix_SerialCounter_Item ON SerialCounter (TmpName, ItemName)",
    u"CREATE UNIQUE INDEX IF NOT EXISTS ix_PrtWritten_Key ON PrtWritten (PrintKey)",
};

QString typeWord(ColumnType t)
{
    switch (t) {
    case ColumnType::Autonumber: return QStringLiteral("自动编号");
    case ColumnType::Integer: return QStringLiteral("整数");
    case ColumnType::Double: return QStringLiteral("数字");
    case ColumnType::Decimal: return QStringLiteral("小数");
    case ColumnType::DateTime: return QStringLiteral("日期/时间");
    case ColumnType::Boolean: return QStringLiteral("是/否");
    case ColumnType::Text: return QStringLiteral("文本");
    case ColumnType::Any: break;
    }
    return QStringLiteral("任意");
}

// Whether a found column serves where the schema wants `want`.
bool compatible(const Column& want, const Column& have)
{
    if (want.type == ColumnType::Text)
        return have.type == ColumnType::Text && (have.width == 0 || (want.width != 0 && have.width >= want.width));
    if (want.type == ColumnType::Integer)
        return have.type == ColumnType::Integer || have.type == ColumnType::Autonumber;
    if (want.type == ColumnType::Decimal)
        return have.type == ColumnType::Decimal && have.precision >= want.precision && have.scale == want.scale;
    return have.type == want.type;
}

// ---------------------------------------------------------------- values

[[noreturn]] void badValue(const Column& c, const QVariant& v, const QString& why)
{
    throw Error(QStringLiteral("字段“%1”不能取值“%2”：%3").arg(c.name, v.toString(), why));
}

std::optional<double> numberOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: return parseNumber(v.toString());
    default: return std::nullopt;
    }
}

std::optional<bool> booleanOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (sameTextAscii(t, u"True"))
            return true;
        if (sameTextAscii(t, u"False"))
            return false;
    }
    if (const auto n = numberOf(v))
        return *n != 0;
    return std::nullopt;
}

std::optional<double> dateTimeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().isValid() ? std::optional(dateToSerial(v.toDate())) : std::nullopt;
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? std::optional(dateTimeToSerial(v.toDateTime())) : std::nullopt;
    case QMetaType::QString: return parseDateTimeText(v.toString());
    case QMetaType::Bool: return std::nullopt;
    default: return numberOf(v);
    }
}

QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return numberToText(v.toDouble());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

// What a bound value of a free statement becomes: dates as day counts, so they
// compare with the stored ones. (Booleans are the store's business: Database::bound.)
QVariant boundValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        if (const auto d = dateTimeOf(v))
            return *d;
        return QVariant();
    default: return v;
    }
}

// The error of a statement. Damage to the file (or a file that cannot be
// read) names the file and says what to do: the statement did not fail on
// its own. A read that fails part-way names the database too: the rows so far
// are not all of them.
Error statementError(const QString& source, bool server, const QSqlError& e, bool partWay = false)
{
    const QString why = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const int code = e.nativeErrorCode().toInt() & 0xff; // the engine's primary result code
    constexpr int kIoErr = 10, kCorrupt = 11, kNotADb = 26;
    if (!server && (code == kIoErr || code == kCorrupt || code == kNotADb))
        return Error(QStringLiteral("读取数据库“%1”时出错，数据库可能已损坏：%2。请用“zqbp-batch db check”检查，"
                                    "损坏时用备份恢复")
                         .arg(QDir::toNativeSeparators(source), why));
    if (partWay)
        return Error(QStringLiteral("读取数据库“%1”时出错，结果不完整：%2").arg(QDir::toNativeSeparators(source), why));
    return Error(QStringLiteral("数据库错误：%1").arg(why));
}

// ---------------------------------------------------------------- the shared connection

std::unique_ptr<Database>& sharedConnection()
{
    static std::unique_ptr<Database> db;
    return db;
}

// Connections of several threads (each thread opens its own) need distinct names.
std::atomic<int> g_connectionCounter = 0;

} // namespace

Column columnOfDeclaredType(const QString& name, const QString& declaredType, bool primaryKey)
{
    Column c;
    c.name = name;
    c.declaredType = declaredType;
    const QString t = asciiUpper(declaredType.trimmed());
    QList<int> args;
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    for (auto it = numbers.globalMatch(t.mid(std::max<qsizetype>(0, t.indexOf(u'(')))); it.hasNext();)
        args.append(it.next().captured().toInt());
    if (!t.contains(u'('))
        args.clear();
    if (primaryKey && t.contains(u"INT"))
        c.type = ColumnType::Autonumber;
    else if (t.contains(u"BOOL") || t == u"BIT" || t == u"YESNO")
        c.type = ColumnType::Boolean;
    else if (t.contains(u"DATE") || t.contains(u"TIME"))
        c.type = ColumnType::DateTime;
    else if (t.contains(u"INT"))
        c.type = ColumnType::Integer;
    else if (t.contains(u"CHAR") || t.contains(u"TEXT") || t.contains(u"CLOB") || t.contains(u"MEMO")
             || t.contains(u"STRING")) {
        c.type = ColumnType::Text;
        c.width = args.isEmpty() ? 0 : args.front();
    } else if ((t.startsWith(u"DEC") || t.startsWith(u"NUMERIC")) && args.size() >= 1) {
        c.type = ColumnType::Decimal;
        c.precision = args[0];
        c.scale = args.size() >= 2 ? args[1] : 0;
    } else if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.contains(u"DEC")
               || t.contains(u"NUMERIC") || t.contains(u"MONEY") || t.contains(u"CURRENCY"))
        c.type = ColumnType::Double;
    return c;
}

QVariant toColumnValue(const Column& c, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (c.type == ColumnType::Any)
        return boundValue(v);
    if (c.type == ColumnType::Text) {
        const QString s = textOf(v);
        if (c.width > 0 && s.size() > c.width)
            badValue(c, v, QStringLiteral("超过 %1 个字符").arg(c.width));
        return s;
    }
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant();
    switch (c.type) {
    case ColumnType::Boolean: {
        const auto b = booleanOf(v);
        if (!b)
            badValue(c, v, QStringLiteral("不是是/否值"));
        return *b;
    }
    case ColumnType::DateTime: {
        const auto d = dateTimeOf(v);
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 3e6)
            badValue(c, v, QStringLiteral("不是日期"));
        return *d;
    }
    case ColumnType::Autonumber:
    case ColumnType::Integer: {
        // A 64-bit column (the serial counters) takes its integers as they are.
        const bool wide = c.declaredType.contains(u"BIGINT", Qt::CaseInsensitive);
        if (wide && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int))
            return v.toLongLong();
        const auto n = numberOf(v);
        if (!n || !std::isfinite(*n))
            badValue(c, v, QStringLiteral("不是数字"));
        const double r = roundHalfEven(*n);
        if (wide ? std::fabs(r) > 9e18
                 : (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max()))
            badValue(c, v, QStringLiteral("超出范围"));
        return static_cast<qint64>(r);
    }
    case ColumnType::Decimal: {
        const auto n = numberOf(v);
        if (!n || !std::isfinite(*n))
            badValue(c, v, QStringLiteral("不是数字"));
        const double r = roundDecimal(*n, c.scale, HalfRule::Even);
        if (std::fabs(r) >= std::pow(10.0, c.precision - c.scale))
            badValue(c, v, QStringLiteral("超出范围"));
        return r;
    }
    case ColumnType::Double: {
        const auto n = numberOf(v);
        if (!n || !std::isfinite(*n))
            badValue(c, v, QStringLiteral("不是数字"));
        return *n;
    }
    default: return boundValue(v);
    }
}

SerialRange yearRange(const QDate& day) { return {encodeDate(day.year(), 1, 1), encodeDate(day.year() + 1, 1, 1)}; }

SerialRange monthRange(const QDate& day)
{
    const int y = day.year(), m = day.month();
    return {encodeDate(y, m, 1), m == 12 ? encodeDate(y + 1, 1, 1) : encodeDate(y, m + 1, 1)};
}

SerialRange dayRange(const QDate& day) { return daysRange(day, day); }

SerialRange daysRange(const QDate& first, const QDate& last)
{
    return {dateToSerial(first), dateToSerial(last.addDays(1))};
}

// ---------------------------------------------------------------- Condition

Condition& Condition::add(const QString& line, const QVariantList& values)
{
    if (line.count(u'?') != values.size())
        throw Error(QStringLiteral("条件“%1”的参数个数不符").arg(line));
    m_lines.append(line);
    m_values.append(values);
    return *this;
}

QString Condition::text() const { return m_lines.join(QStringLiteral("\nand\n")); }

// ---------------------------------------------------------------- Rows

Rows::Rows(std::shared_ptr<QSqlQuery> query, QString source, bool onServer)
    : m_query(std::move(query)), m_source(std::move(source)), m_onServer(onServer)
{
    const QSqlRecord r = m_query->record();
    for (int i = 0; i < r.count(); ++i)
        m_names.append(r.fieldName(i));
}

Rows::~Rows()
{
    // Done reading: the engine lets go of the statement's snapshot, so the
    // kept statement holds no lock while it waits for its next use.
    if (m_query)
        m_query->finish();
}

bool Rows::next()
{
    if (m_query->next())
        return true;
    // The engine ends a read at a damaged page with an error, which the query
    // reports as the end of its rows unless asked.
    if (const QSqlError e = m_query->lastError(); e.isValid())
        throw statementError(m_source, m_onServer, e, true);
    return false;
}

QStringList Rows::names() const { return m_names; }

int Rows::index(QStringView name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (sameTextAscii(m_names[i], name))
            return i;
    return -1;
}

bool Rows::has(QStringView name) const { return index(name) >= 0; }

int Rows::existing(QStringView name) const
{
    const int i = index(name);
    if (i < 0)
        throw Error(QStringLiteral("查询结果中没有字段“%1”").arg(name));
    return i;
}

QVariant Rows::value(QStringView name) const { return value(existing(name)); }
bool Rows::isNull(QStringView name) const { return isNull(existing(name)); }
QString Rows::text(QStringView name) const { return text(existing(name)); }
qint64 Rows::integer(QStringView name) const { return integer(existing(name)); }
double Rows::number(QStringView name) const { return number(existing(name)); }
double Rows::dateTime(QStringView name) const { return dateTime(existing(name)); }
bool Rows::boolean(QStringView name) const { return boolean(existing(name)); }

QVariant Rows::value(int column) const
{
    if (column < 0 || column >= m_names.size())
        throw Error(QStringLiteral("查询结果中没有第%1列").arg(column + 1));
    return m_query->value(column);
}

bool Rows::isNull(int column) const { return value(column).isNull(); }

QString Rows::text(int column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : textOf(v);
}

qint64 Rows::integer(int column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong(); // exact beyond a double's 53 bits
    const auto n = v.isNull() ? std::optional<double>(0) : numberOf(v);
    if (!n)
        throw Error(QStringLiteral("字段“%1”的值“%2”不是数字").arg(m_names[column], v.toString()));
    return static_cast<qint64>(roundHalfEven(*n));
}

double Rows::number(int column) const
{
    const QVariant v = value(column);
    const auto n = v.isNull() ? std::optional<double>(0) : numberOf(v);
    if (!n)
        throw Error(QStringLiteral("字段“%1”的值“%2”不是数字").arg(m_names[column], v.toString()));
    return *n;
}

double Rows::dateTime(int column) const
{
    const QVariant v = value(column);
    const auto d = v.isNull() ? std::optional<double>(0) : dateTimeOf(v);
    if (!d)
        throw Error(QStringLiteral("字段“%1”的值“%2”不是日期").arg(m_names[column], v.toString()));
    return *d;
}

bool Rows::boolean(int column) const
{
    const QVariant v = value(column);
    return !v.isNull() && booleanOf(v).value_or(false);
}

// ---------------------------------------------------------------- Database

QString Database::quoteName(QStringView name)
{
    if (name.contains(QChar(0)))
        throw Error(QStringLiteral("无效的名称"));
    QString q = name.toString();
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

Database::Database(const QString& file, Access access) : m_file(QDir::cleanPath(QFileInfo(file).absoluteFilePath()))
{
    if (!QFileInfo(m_file).isFile())
        throw Error(QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(m_file)));
    guardSqliteLocks();
    m_connectionName = QStringLiteral("zqbp-%1").arg(++g_connectionCounter);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: the engine must never create a missing file behind our back.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        QString mode = QStringLiteral("?mode=rw");
        if (access == Access::ReadOnly) {
            mode = QStringLiteral("?mode=ro");
            // On read-only media nobody can change the file, and the engine
            // could not make the shared-memory file its journal mode needs.
            if (!folderWriteProblem(QFileInfo(m_file).absolutePath()).isEmpty())
                mode += QStringLiteral("&immutable=1");
        }
        db.setDatabaseName(QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded) + mode);
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            // A damaged file or one that is not a database fails here, not later.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
                why = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
            // The record browser reads the same indexes search after search:
            // up to 16 MiB of pages kept instead of the engine's 2 MiB, so a
            // repeated search reads memory rather than the file.
            if (why.isEmpty())
                q.exec(QStringLiteral("PRAGMA cache_size=-16384"));
        }
        if (!why.isEmpty())
            db.close();
    }
    if (!why.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw Error(QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(m_file), why));
    }
}

Database::Database(const ServerAddress& server)
    : m_file(server.describe()), m_server(std::make_unique<ServerAddress>(server))
{
    m_connectionName = QStringLiteral("zqbp-%1").arg(++g_connectionCounter);
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    try {
        openServer();
    } catch (...) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

void Database::openServer()
{
    QString why;
    {
        QSqlDatabase db = connection();
        db.close();
        db.setHostName(m_server->Host);
        db.setPort(m_server->Port > 0 ? m_server->Port : -1);
        db.setDatabaseName(m_server->Name);
        db.setUserName(m_server->User);
        // No password here: libpq reads ~/.pgpass and PGPASSWORD itself.
        // A server that vanishes without a word (a cable pulled) is noticed within
        // about a minute rather than the system's two hours.
        QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=zqbp"),
                            QStringLiteral("keepalives_idle=30"), QStringLiteral("keepalives_interval=10"),
                            QStringLiteral("keepalives_count=3")};
        if (!m_server->SslMode.isEmpty())
            options.append(QStringLiteral("sslmode=") + m_server->SslMode);
        db.setConnectOptions(options.join(u';'));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            why = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).simplified();
        } else {
            QSqlQuery q(db);
            // Texts go both ways as UTF-8; another server encoding would mangle or refuse Chinese.
            if (q.exec(QStringLiteral("SHOW server_encoding")) && q.next() && q.value(0).toString() != u"UTF8")
                why = QStringLiteral("数据库的编码是 %1，应为 UTF8").arg(q.value(0).toString());
            q.finish();
        }
        if (!why.isEmpty())
            db.close();
    }
    if (!why.isEmpty())
        throw Error(QStringLiteral("无法连接数据库服务器“%1”：%2").arg(m_file, why));
    m_columns.clear();
}

void Database::forgetStatements()
{
    m_statements.clear();
    m_reads.clear();
}

Database::~Database()
{
    forgetStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const { return QSqlDatabase::database(m_connectionName, false); }

void Database::run(QSqlQuery& q, const QString&)
{
    if (!q.exec())
        throw statementError(m_file, m_server != nullptr, q.lastError());
}

QVariant Database::bound(const QVariant& value) const
{
    const QVariant v = boundValue(value);
    if (!m_server && v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

void Database::reopenWhenLost()
{
    // A server connection lost since the last statement (the server restarted,
    // the network dropped) is opened again, so pending work goes through once
    // the server is back. Inside a transaction the loss must surface instead.
    if (m_server && !m_inTransaction && !connection().isOpen()) {
        forgetStatements();
        openServer();
    }
}

QSqlQuery Database::execute(const QString& sql, const QVariantList& values)
{
    if (!values.isEmpty()) {
        QSqlQuery q = prepare(sql, values, false);
        run(q, sql);
        return q;
    }
    // Without values the text runs as it is: the server prepares only queries
    // and row changes, not CREATE or SET.
    reopenWhenLost();
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!q.exec(m_server ? server::statement(sql) : sql))
        throw statementError(m_file, m_server != nullptr, q.lastError());
    return q;
}

QSqlQuery Database::prepare(const QString& sql, const QVariantList& values, bool cached)
{
    reopenWhenLost();
    if (!cached || !m_statements.contains(sql)) {
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(m_server ? server::statement(sql) : sql))
            throw statementError(m_file, m_server != nullptr, q.lastError());
        if (!cached) {
            bind(q, values);
            return q;
        }
        m_statements.insert(sql, q);
    }
    QSqlQuery q = m_statements.value(sql);
    bind(q, values);
    return q;
}

void Database::bind(QSqlQuery& q, const QVariantList& values) const
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, bound(values[i]));
}

std::shared_ptr<QSqlQuery> Database::read(const QString& sql, const QVariantList& values)
{
    // The server plans a statement it keeps for any values after a few runs,
    // and such a plan can miss the index a search's value picks: there every
    // query is prepared for its values.
    if (values.isEmpty() || m_server)
        return std::make_shared<QSqlQuery>(execute(sql, values));
    std::shared_ptr<QSqlQuery> q = m_reads.value(sql);
    if (!q || q.use_count() > 2) { // 2: the table's and ours, so nobody reads it
        // Statements built for their values (a list of ids of any length)
        // are not kept beyond the first few dozen texts.
        const bool keep = !q && m_reads.size() < kKeptReads;
        q = std::make_shared<QSqlQuery>(prepare(sql, values, false));
        if (keep)
            m_reads.insert(sql, q);
    } else {
        bind(*q, values);
    }
    run(*q, sql);
    return q;
}

Rows Database::query(const QString& sql, const QVariantList& values)
{
    return Rows(read(sql, values), m_file, m_server != nullptr);
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    Rows r(read(sql, values), m_file, m_server != nullptr);
    return r.next() ? r.value(0) : QVariant();
}

int Database::exec(const QString& sql, const QVariantList& values)
{
    // Tables may change shape: forget what was learnt about them.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(sql).hasMatch()) {
        m_columns.clear();
        forgetStatements();
    }
    return execute(sql, values).numRowsAffected();
}

namespace {

// A name as the server's catalogue functions take it: quoted, lower case.
QString serverRegName(const QString& table) { return server::statement(Database::quoteName(table)); }

} // namespace

bool Database::isEmpty()
{
    if (m_server)
        return scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p')"))
                   .toLongLong()
               == 0;
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view')")).toLongLong()
           == 0;
}

bool Database::tableExists(const QString& table)
{
    if (m_server)
        return scalar(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {serverRegName(table)}).toBool();
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') "
                                 "AND name = ? COLLATE NOCASE"),
                  {table})
               .toInt()
           > 0;
}

void Database::readServerColumns(const QStringList& tables)
{
    // One catalogue query for all of them: a clerk's program checks the schema at
    // every start, and each round trip to the server counts there.
    QStringList marks;
    QVariantList names;
    for (const QString& t : tables) {
        marks.append(QStringLiteral("to_regclass(?)::oid"));
        names.append(serverRegName(t));
    }
    // The declared type as the server spells it; a citext width lives in its CHECK;
    // identity and serial columns are autonumbers.
    Rows r = query(
        QStringLiteral("SELECT c.relname AS tbl, a.attname AS name, format_type(a.atttypid, a.atttypmod) AS type, "
                       "(a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)) "
                       "AS auto, (SELECT min(substring(pg_get_constraintdef(k.oid) FROM '<= *([0-9]+)')::int) "
                       "FROM pg_constraint k WHERE k.conrelid = a.attrelid AND k.contype = 'c' "
                       "AND cardinality(k.conkey) = 1 AND a.attnum = ANY (k.conkey)) AS width "
                       "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                       "WHERE a.attrelid IN (%1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attrelid, a.attnum")
            .arg(marks.join(QStringLiteral(", "))),
        names);
    QHash<QString, QList<Column>> found;
    while (r.next()) {
        const QString type = r.text(u"type")
                             + (r.isNull(u"width") ? QString() : QStringLiteral("(%1)").arg(r.integer(u"width")));
        found[asciiLower(r.text(u"tbl"))].append(columnOfDeclaredType(r.text(u"name"), type, r.boolean(u"auto")));
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_columns.insert(it.key(), it.value());
}

QList<Column> Database::columns(const QString& table)
{
    const QString key = asciiLower(table);
    if (const auto it = m_columns.constFind(key); it != m_columns.constEnd())
        return *it;
    QList<Column> cols;
    if (m_server) {
        readServerColumns({table});
        if (!m_columns.contains(key))
            throw Error(QStringLiteral("数据库中没有表“%1”").arg(table));
        return m_columns.value(key);
    }
    QList<bool> keyed;
    Rows r = query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(table)));
    while (r.next()) {
        cols.append(columnOfDeclaredType(r.text(u"name"), r.text(u"type"), false));
        keyed.append(r.integer(u"pk") > 0);
    }
    if (cols.isEmpty())
        throw Error(QStringLiteral("数据库中没有表“%1”").arg(table));
    // An INTEGER key is the row id (an autonumber) only when it is the sole key column.
    if (keyed.count(true) == 1) {
        const qsizetype i = keyed.indexOf(true);
        cols[i] = columnOfDeclaredType(cols[i].name, cols[i].declaredType, true);
    }
    m_columns.insert(key, cols);
    return cols;
}

namespace {

const Column& findColumn(const QList<Column>& cols, const QString& table, const QString& name)
{
    for (const Column& c : cols)
        if (sameTextAscii(c.name, name))
            return c;
    throw Error(QStringLiteral("表“%1”中没有字段“%2”").arg(table, name));
}

} // namespace

qint64 Database::insert(const QString& table, const Values& values)
{
    const QList<Column> cols = columns(table);
    QStringList names, marks;
    QVariantList bound;
    for (const auto& [name, value] : values) {
        const Column& c = findColumn(cols, table, name);
        names.append(quoteName(c.name));
        marks.append(QStringLiteral("?"));
        bound.append(toColumnValue(c, value));
    }
    QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteName(table), names.join(u','), marks.join(u','));
    if (!m_server) {
        QSqlQuery q = prepare(sql, bound, true);
        run(q, sql);
        return q.lastInsertId().toLongLong();
    }
    // The server has no "last row id": the identity comes back with the row.
    const auto identity = std::find_if(cols.begin(), cols.end(),
                                       [](const Column& c) { return c.type == ColumnType::Autonumber; });
    if (identity != cols.end())
        sql += QStringLiteral(" RETURNING ") + quoteName(identity->name);
    QSqlQuery q = prepare(sql, bound, true);
    run(q, sql);
    return identity != cols.end() && q.next() ? q.value(0).toLongLong() : 0;
}

int Database::update(const QString& table, const Values& values, const Condition& where)
{
    const QList<Column> cols = columns(table);
    QStringList sets;
    QVariantList bound;
    for (const auto& [name, value] : values) {
        const Column& c = findColumn(cols, table, name);
        sets.append(quoteName(c.name) + QStringLiteral(" = ?"));
        bound.append(toColumnValue(c, value));
    }
    if (sets.isEmpty())
        return 0;
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoteName(table), sets.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.text();
    bound.append(where.values());
    return execute(sql, bound).numRowsAffected();
}

void Database::begin()
{
    if (m_inTransaction)
        throw Error(QStringLiteral("数据库事务已经开始"));
    reopenWhenLost();
    QSqlDatabase db = connection();
    if (!db.transaction())
        throw Error(QStringLiteral("无法开始数据库事务：%1").arg(db.lastError().text()));
    m_inTransaction = true;
}

void Database::commit()
{
    QSqlDatabase db = connection();
    if (!m_inTransaction)
        throw Error(QStringLiteral("没有进行中的数据库事务"));
    if (!db.commit())
        throw Error(QStringLiteral("无法提交数据库事务：%1").arg(db.lastError().text()));
    m_inTransaction = false;
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    connection().rollback();
}

QString Database::columnDefinition(const ColumnDecl& c) const
{
    const QString name = quoteName(c.name);
    if (!m_server)
        return QStringLiteral("%1 %2 %3").arg(name, c.type, c.extra).trimmed();
    const Column col = columnOfDeclaredType(c.name, c.type, c.extra.contains(u"PRIMARY KEY", Qt::CaseInsensitive));
    QString def = name + u' ' + server::columnType(col, name, c.extra.contains(u"NOCASE", Qt::CaseInsensitive));
    if (c.extra.contains(u"NOT NULL", Qt::CaseInsensitive))
        def += QStringLiteral(" NOT NULL");
    static const QRegularExpression byDefault(QStringLiteral("DEFAULT\\s+(\\S+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const auto m = byDefault.match(c.extra); m.hasMatch())
        def += QStringLiteral(" DEFAULT ")
               + (col.type == ColumnType::Boolean
                      ? (m.captured(1) == u"0" ? QStringLiteral("false") : QStringLiteral("true"))
                      : m.captured(1));
    return def;
}

void Database::createTable(const QString& table, const QList<ColumnDecl>& columns)
{
    QStringList defs;
    for (const ColumnDecl& c : columns)
        defs.append(columnDefinition(c));
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(table), defs.join(QStringLiteral(", "))));
}

void Database::addColumn(const QString& table, const ColumnDecl& column)
{
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(table), columnDefinition(column)));
}

void Database::createSchema(bool withAdministrator)
{
    for (const TableDef& t : schemaTables()) {
        QList<ColumnDecl> cols;
        for (const ColumnDef& c : t.columns)
            cols.append({QString::fromUtf16(c.name), QString::fromLatin1(c.type), QString::fromLatin1(c.extra)});
        createTable(QString::fromUtf16(t.name), cols);
    }
    exec(QString::fromUtf16(kViewSql));
    for (const char16_t* sql : kIndexSql)
        exec(QString::fromUtf16(sql));
    for (const char16_t* sql : kAddedIndexSql)
        exec(QString::fromUtf16(sql));
    if (withAdministrator)
        insert(QStringLiteral("User"), {{QStringLiteral("Name"), QString::fromUtf16(kFirstAdminName)},
                                        {QStringLiteral("Password"), hashPassword(QString())},
                                        {QStringLiteral("Admin"), QStringLiteral("Y")}});
}

void Database::createOnServer(const ServerAddress& server, bool withAdministrator)
{
    Database db(server);
    if (!db.isEmpty())
        throw Error(QStringLiteral("数据库“%1”不是空的：请指定一个新建的空数据库").arg(db.fileName()));
    db.transaction([&] { db.installSchema(withAdministrator); });
}

void Database::installSchema(bool withAdministrator)
{
    if (m_server) {
        // citext: text that compares without letter case, as the statements expect.
        exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
        if (scalar(QStringLiteral("SELECT to_regtype('datetime') IS NULL")).toBool())
            exec(QStringLiteral("CREATE DOMAIN datetime AS double precision"));
    }
    createSchema(withAdministrator);
}

void Database::addMissingTables()
{
    for (const TableDef& t : schemaTables()) {
        const QString table = QString::fromUtf16(t.name);
        if (!t.added || tableExists(table))
            continue;
        try {
            transaction([&] {
                QList<ColumnDecl> cols;
                for (const ColumnDef& c : t.columns)
                    cols.append(
                        {QString::fromUtf16(c.name), QString::fromLatin1(c.type), QString::fromLatin1(c.extra)});
                createTable(table, cols);
                for (const char16_t* sql : kAddedIndexSql)
                    if (QStringView(sql).contains(QStringLiteral(" ON %1 ").arg(table)))
                        exec(QString::fromUtf16(sql));
            });
        } catch (const Error& e) {
            // Another copy starting at the same moment may have made it first.
            if (!tableExists(table))
                throw Error(
                    QStringLiteral("数据库“%1”缺少表“%2”，也无法建立：%3%4")
                        .arg(QDir::toNativeSeparators(m_file), table, e.message(),
                             m_server ? QStringLiteral("。请数据库的所有者连接一次，或授予建表的权限") : QString()));
        }
    }
}

QStringList Database::checkIntegrity()
{
    QStringList problems;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        const QSqlError e = q.lastError();
        problems.append(
            QStringLiteral("数据库已损坏：%1").arg(e.databaseText().isEmpty() ? e.text() : e.databaseText()));
        return problems;
    }
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != u"ok")
            problems.append(QStringLiteral("数据库已损坏：%1").arg(line));
    }
    // The check reads every page it reaches; a step that fails part-way is damage too.
    if (q.lastError().isValid() && problems.isEmpty())
        problems.append(QStringLiteral("数据库已损坏：%1").arg(q.lastError().databaseText()));
    // A file cut short inside its last page reads as zeros there and can pass
    // the engine's check; the file's length tells. (Pages still in the
    // write-ahead log are not yet in the file.)
    const qint64 pageSize = scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 pages = scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 size = QFileInfo(m_file).size();
    const QFileInfo wal(m_file + QStringLiteral("-wal"));
    if (pageSize > 0 && (size % pageSize != 0 || ((!wal.exists() || wal.size() == 0) && size < pages * pageSize)))
        problems.append(QStringLiteral("数据库已损坏：文件长 %1 字节，应为 %2 字节（%3 页，每页 %4 字节），文件不完整")
                            .arg(size)
                            .arg(pages * pageSize)
                            .arg(pages)
                            .arg(pageSize));
    return problems;
}

namespace {

// Stops a statement once its time is up (the engine asks every few thousand steps).
int stopWhenDue(void* deadline) { return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0; }

} // namespace

QStringList Database::quickCheck(int budgetMs)
{
    if (m_server)
        return {};
    const QVariant handle = connection().driver()->handle();
    sqlite3* engine = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                          ? *static_cast<sqlite3* const*>(handle.data())
                          : nullptr;
    QDeadlineTimer deadline(budgetMs);
    if (engine)
        sqlite3_progress_handler(engine, 10000, &stopWhenDue, &deadline);
    QStringList problems;
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    const bool ran = q.exec(QStringLiteral("PRAGMA quick_check(20)"));
    while (ran && q.next())
        if (const QString line = q.value(0).toString(); line != u"ok")
            problems.append(QStringLiteral("数据库已损坏：%1").arg(line));
    const QSqlError e = q.lastError();
    q.finish();
    if (engine)
        sqlite3_progress_handler(engine, 0, nullptr, nullptr);
    constexpr int kInterrupted = 9;
    if (e.isValid() && (e.nativeErrorCode().toInt() & 0xff) != kInterrupted && problems.isEmpty())
        problems.append(
            QStringLiteral("数据库已损坏：%1").arg(e.databaseText().isEmpty() ? e.text() : e.databaseText()));
    return problems;
}

QStringList Database::checkSchema()
{
    QStringList problems;
    const QString view = QStringLiteral("PrtInfo_v");
    std::function<bool(const QString&)> exists = [this](const QString& t) { return tableExists(t); };
    if (m_server) {
        QStringList all{view};
        for (const TableDef& t : schemaTables())
            all.append(QString::fromUtf16(t.name));
        m_columns.clear();
        readServerColumns(all);
        exists = [this](const QString& t) { return m_columns.contains(asciiLower(t)); };
    }
    for (const TableDef& t : schemaTables()) {
        const QString table = QString::fromUtf16(t.name);
        const bool found = exists(table);
        if (!found && t.added)
            continue;
        if (!found) {
            problems.append(QStringLiteral("缺少表“%1”").arg(table));
            continue;
        }
        const QList<Column> have = columns(table);
        for (const ColumnDef& d : t.columns) {
            const Column want = columnOfDeclaredType(QString::fromUtf16(d.name), QString::fromLatin1(d.type),
                                                     QByteArray(d.extra).contains("PRIMARY KEY"));
            const auto it = std::find_if(have.begin(), have.end(),
                                         [&](const Column& c) { return sameTextAscii(c.name, want.name); });
            if (it == have.end())
                problems.append(QStringLiteral("表“%1”缺少字段“%2”").arg(table, want.name));
            else if (!compatible(want, *it))
                problems.append(QStringLiteral("表“%1”的字段“%2”类型为“%3”，应为%4%5")
                                    .arg(table, want.name, it->declaredType, typeWord(want.type),
                                         want.width ? QStringLiteral("(%1)").arg(want.width) : QString()));
        }
    }
    if (!exists(view)) {
        problems.append(QStringLiteral("缺少查询“%1”").arg(view));
    } else {
        QList<Column> have;
        try {
            have = columns(view);
        } catch (const Error& e) {
            problems.append(QStringLiteral("查询“%1”无法使用：%2").arg(view, e.message()));
        }
        for (const char16_t* name : kViewColumns) {
            const QString n = QString::fromUtf16(name);
            if (!have.isEmpty()
                && std::none_of(have.begin(), have.end(), [&](const Column& c) { return sameTextAscii(c.name, n); }))
                problems.append(QStringLiteral("查询“%1”缺少字段“%2”").arg(view, n));
        }
    }
    return problems;
}

void Database::create(const QString& file)
{
    const QString target = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (QFileInfo::exists(target))
        throw Error(QStringLiteral("数据库文件“%1”已存在").arg(QDir::toNativeSeparators(target)));
    const QString folder = QFileInfo(target).absolutePath();
    auto failed = [&](const QString& why) {
        return Error(QStringLiteral("无法创建数据库文件“%1”：%2")
                         .arg(QDir::toNativeSeparators(target), writeFailureReason(folder, why)));
    };
    // Built aside and renamed into place: a failure leaves no half-made database.
    const QString aside = target + QStringLiteral(".new");
    auto removeAside = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(aside + QLatin1String(suffix));
    };
    removeAside();
    {
        QFile f(aside);
        if (!f.open(QIODevice::WriteOnly))
            throw failed(f.errorString());
    }
    try {
        Database db(aside);
        // One sync per commit instead of several, and readers never wait for
        // the writer: print runs commit often.
        db.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.transaction([&] { db.createSchema(true); });
    } catch (const Error& e) {
        const Error why = failed(e.message()); // asked while the disk is still as full as the write found it
        removeAside();
        throw why;
    } catch (...) {
        removeAside();
        throw;
    }
    if (!QFile::rename(aside, target)) {
        const Error why = failed(QStringLiteral("无法改名"));
        removeAside();
        throw why;
    }
}

void Database::createDataFolder(const QString& folder)
{
    // The highest folder this call makes: a failure takes it away again.
    QString made;
    for (QString f = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(f);) {
        made = f;
        const QString up = QFileInfo(f).absolutePath();
        if (up == f)
            break;
        f = up;
    }
    if (!QDir().mkpath(folder)) {
        QString existing = made.isEmpty() ? folder : QFileInfo(made).absolutePath();
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        throw Error(
            QStringLiteral("无法创建数据文件夹“%1”：%2")
                .arg(QDir::toNativeSeparators(folder), writeFailureReason(existing, QStringLiteral("无法创建"))));
    }
    try {
        create(folder + u'/' + QString::fromUtf16(kDatabaseFileName));
    } catch (...) {
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        throw;
    }
}

Database& GetDataConnection()
{
    auto& db = sharedConnection();
    if (!db) {
        // config.ini chooses the store. A server that cannot be reached is an
        // error, never a reason to fall back to the local file: that would
        // split the office's records in two.
        const std::optional<ServerAddress> server = configuredServer(Settings());
        auto opened = server ? std::make_unique<Database>(*server)
                             : std::make_unique<Database>(dataFile(QString::fromUtf16(kDatabaseFileName)));
        // Nothing is written into a damaged file: each write would spread the
        // damage or land beside rows that are lost. (A server checks its own.)
        constexpr int kCheckBudgetMs = 2000;
        if (const QStringList damage = opened->quickCheck(kCheckBudgetMs); !damage.isEmpty())
            throw Error(QStringLiteral("数据库“%1”已损坏，程序不再向它写入：%2。请用“zqbp-batch db check”查看，"
                                       "然后用备份替换这个文件（或请管理员修复）")
                            .arg(QDir::toNativeSeparators(opened->fileName()), damage.join(QStringLiteral("；"))));
        QStringList problems = opened->checkSchema();
        if (problems.isEmpty()) {
            opened->addMissingTables();
            problems = opened->checkSchema();
        }
        if (!problems.isEmpty())
            throw Error(QStringLiteral("数据库“%1”结构不完整：%2%3")
                            .arg(QDir::toNativeSeparators(opened->fileName()), problems.join(QStringLiteral("；")),
                                 server && opened->isEmpty()
                                     ? QStringLiteral("。新的服务器数据库请先用“zqbp-batch db init --server”建立")
                                     : QString()));
        // Indexes only speed up searches: put back any that went missing. (Not on
        // a server: its owner keeps the schema, and clerks must not lock tables.)
        if (!server)
            for (const char16_t* sql : kIndexSql)
                opened->exec(QString::fromUtf16(sql));
        db = std::move(opened);
    }
    return *db;
}

void closeDataConnection() { sharedConnection().reset(); }

} // namespace zq

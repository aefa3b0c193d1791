#pragma once
// The database: one SQLite file "Data.db" in the data folder, or for an
// office the shared PostgreSQL server config.ini names (DbServer.h), reached
// through QtSql over one process-wide connection.
//
// SQL text never contains a value: every value is bound ("?") and an
// identifier taken from data (a preset table's name) goes through quoteName.
// Values written through insert/update are converted by the declared type of
// their column, and a value that does not convert is an error, so a bad cell
// stops an import instead of being stored as something else.
//
// Stored forms: date-times are REAL day counts from 1899-12-30 (the system's
// own date representation), booleans 0/1, decimals REAL rounded to their
// scale. Text columns compare without letter case (COLLATE NOCASE), and LIKE
// ignores ASCII case with "%" and "_" as wildcards.
//
// Statements keep the bracketed names ([User], [PrtInfo.id], [金额]); a date
// literal #y-m-d# becomes a bound day count (QDate or a SerialRange bound),
// True/False a bound bool, "top 1" a trailing "limit 1", Left(x, n)
// substr(x, 1, n). The same statements run on the server (DbServer.h says how).
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

namespace zq {

struct ServerAddress;

enum class ColumnType { Autonumber, Integer, Double, Decimal, DateTime, Boolean, Text, Any };

struct Column {
    QString name;
    QString declaredType;
    ColumnType type = ColumnType::Any;
    int width = 0;                // Text: at most this many characters; 0 means no limit
    int precision = 0, scale = 0; // Decimal(precision, scale)
};

// The column as its declared SQL type describes it (SQLite's own naming rules,
// plus BOOLEAN/DATETIME/DECIMAL(p,s)); an integer primary key is an autonumber.
Column columnOfDeclaredType(const QString& name, const QString& declaredType, bool primaryKey = false);

// Converts a value to what the column stores (a null stays null; an empty or
// blank text is null in a non-text column). Throws zq::Error naming the
// column when the value does not convert, is out of range or too long.
// Booleans accept true/false, numbers (0 false) and the texts "True"/"False"
// in any case and "-1"/"0"; date-times accept QDate, QDateTime, day counts
// and the texts of zq::parseDateTimeText (base/DateSerial.h).
QVariant toColumnValue(const Column& column, const QVariant& value);

// Half-open day-count ranges [from, to) of the search periods.
struct SerialRange {
    double from = 0, to = 0;
};
SerialRange yearRange(const QDate& day);
SerialRange monthRange(const QDate& day); // December ends at the next year's January 1
SerialRange dayRange(const QDate& day);
SerialRange daysRange(const QDate& first, const QDate& last); // both days included

// A condition of several lines joined by "and", with the values its "?"
// placeholders take, in order.
class Condition {
public:
    Condition() = default;
    Condition(const QString& line, const QVariantList& values = {}) { add(line, values); }
    Condition& add(const QString& line, const QVariantList& values = {});
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString text() const; // lines joined with "\nand\n"; empty when none
    const QVariantList& values() const { return m_values; }

private:
    QStringList m_lines;
    QVariantList m_values;
};

// A forward-only result. Columns are found by name, without letter case;
// "PrtInfo.id" names the view's qualified column.
class Rows {
public:
    // The statement may be one the database keeps prepared: its reading
    // ends when the rows go. source names the database in errors.
    explicit Rows(std::shared_ptr<QSqlQuery> query, QString source = {}, bool onServer = false);
    Rows(Rows&&) = default;
    Rows& operator=(Rows&&) = default;
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows();
    // The next row; false at the end. A row that cannot be read (a damaged
    // page, a lost server) throws zq::Error naming the database: a part of
    // the rows must never pass for all of them.
    bool next();
    QStringList names() const;
    bool has(QStringView name) const;
    QVariant value(QStringView name) const; // throws zq::Error for an unknown column
    bool isNull(QStringView name) const;
    // Reads of a null give "", 0, 0.0 and false; isNull tells them apart.
    // A date-time column holds a day count: read it with dateTime().
    QString text(QStringView name) const;
    qint64 integer(QStringView name) const;
    double number(QStringView name) const;
    double dateTime(QStringView name) const; // day count
    bool boolean(QStringView name) const;
    // The same by position in the select list, for loops over many rows.
    QVariant value(int column) const; // throws zq::Error for a position out of range
    bool isNull(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    double number(int column) const;
    double dateTime(int column) const;
    bool boolean(int column) const;

private:
    int index(QStringView name) const;
    int existing(QStringView name) const; // index(name); throws zq::Error for an unknown column
    std::shared_ptr<QSqlQuery> m_query;
    QStringList m_names;
    QString m_source;
    bool m_onServer = false;
};

// Column name and value pairs, in order.
using Values = QList<std::pair<QString, QVariant>>;

// A column of a table to create, in the schema's notation: SQLite's declared
// types and constraints ("VARCHAR(50)", "COLLATE NOCASE", "PRIMARY KEY
// AUTOINCREMENT", "NOT NULL DEFAULT 0"); the server gets its own equivalents.
struct ColumnDecl {
    QString name, type, extra;
};

class Database {
public:
    // A new database file with the whole schema and the administrator row;
    // built aside and renamed into place, so a failure leaves no file. Throws
    // zq::Error when the file exists or cannot be made.
    static void create(const QString& file);
    // A new data folder (created when missing) with the empty database.
    static void createDataFolder(const QString& folder);

    // Opens an existing database file; never creates one. Throws zq::Error
    // when the file is missing or is not a readable database. Read-only
    // connections never write; on read-only media they read the file as it is.
    enum class Access { ReadWrite, ReadOnly };
    explicit Database(const QString& file, Access access = Access::ReadWrite);
    // Connects to a server database; never creates one. Throws zq::Error
    // naming the server and libpq's reason when it is down or refuses.
    explicit Database(const ServerAddress& server);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // An empty server database (no table, no view) gets the whole schema and,
    // unless told otherwise, the administrator row, in one transaction.
    // Throws zq::Error when it holds anything or the server refuses.
    static void createOnServer(const ServerAddress& server, bool withAdministrator = true);
    // The tables, the view and the indexes (and on a server what they need),
    // with the administrator row when asked; run it inside a transaction.
    void installSchema(bool withAdministrator);

    // Tables this system added to the original schema (serial counters, keys
    // of written prints) that a database made before them lacks: made now.
    // Throws zq::Error naming the table when the store refuses.
    void addMissingTables();

    // The file, or for a server "USER@HOST:PORT/NAME".
    const QString& fileName() const { return m_file; }
    bool isServer() const { return m_server != nullptr; }
    // Whether the database holds no table and no view.
    bool isEmpty();
    void createTable(const QString& table, const QList<ColumnDecl>& columns);
    // ALTER TABLE ... ADD COLUMN, in the same notation as createTable.
    void addColumn(const QString& table, const ColumnDecl& column);

    // Problems with the tables, columns and the view the system needs, one
    // line each; empty when the schema is sound.
    QStringList checkSchema();
    // Damage the engine's own integrity check finds (overwritten pages, a
    // file cut short), one line each; empty when the file is sound.
    QStringList checkIntegrity();
    // The engine's quick check (pages and their structure, not the indexes'
    // contents) for at most budgetMs: what a start-up can afford. Damage found, one line each; empty when none was
    // found in time.
    QStringList quickCheck(int budgetMs);

    // Statements with bound values. QDate/QDateTime values are bound as day
    // counts, booleans as 0/1. Errors throw zq::Error with the engine's text.
    Rows query(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {}); // first column of the first row
    int exec(const QString& sql, const QVariantList& values = {});        // rows changed

    // Writes converted by the columns' declared types (names found without
    // letter case). insert returns the new row's identity.
    qint64 insert(const QString& table, const Values& values);
    int update(const QString& table, const Values& values, const Condition& where);

    bool tableExists(const QString& table);
    // The columns of a table or view; throws zq::Error when there is none.
    QList<Column> columns(const QString& table);

    // Transactions on the connection. transaction(f) runs f inside one
    // (joining an active one), commits, and on any exception rolls back and
    // rethrows, so nothing of f is stored.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    template <class F>
    void transaction(F&& f)
    {
        if (m_inTransaction) {
            f();
            return;
        }
        begin();
        try {
            f();
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

    // An identifier quoted for SQL text: "name" with embedded quotes doubled
    // (on the server it is folded to lower case like every name).
    static QString quoteName(QStringView name);

    QSqlDatabase connection() const;

private:
    QSqlQuery prepare(const QString& sql, const QVariantList& values, bool cached);
    QSqlQuery execute(const QString& sql, const QVariantList& values);
    std::shared_ptr<QSqlQuery> read(const QString& sql, const QVariantList& values);
    void bind(QSqlQuery& q, const QVariantList& values) const;
    void forgetStatements();
    void reopenWhenLost();
    void run(QSqlQuery& q, const QString& sql);
    void createSchema(bool withAdministrator);
    QString columnDefinition(const ColumnDecl& c) const;
    QVariant bound(const QVariant& value) const;
    void openServer();
    void readServerColumns(const QStringList& tables); // into m_columns, those that exist

    QString m_file;
    std::unique_ptr<ServerAddress> m_server;
    QString m_connectionName;
    bool m_inTransaction = false;
    QHash<QString, QList<Column>> m_columns; // by lower-case table name
    QHash<QString, QSqlQuery> m_statements;  // prepared writes, by SQL text
    // Prepared queries with values on SQLite, by SQL text. A search runs the
    // same few statements again and again, and parsing them costs about as
    // much as reading a page of records. One that some Rows still reads is not
    // shared: a second reader gets a statement of its own.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_reads;
    static constexpr qsizetype kKeptReads = 64;
};

// The one process-wide connection to the data folder's database, opened on
// first use and checked; callers never close it. Throws zq::Error when the
// database is missing, unreadable or lacks part of the schema.
Database& GetDataConnection();
// Frees the connection (at exit; tests switching data folders).
void closeDataConnection();

// The administrator row the first run writes.
inline constexpr char16_t kFirstAdminName[] = u"系统管理员";

} // namespace zq

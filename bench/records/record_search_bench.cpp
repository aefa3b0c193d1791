// The record browser's search over 1,000,000 print records (200,000 headers
// with 5 content rows each; 20 templates, the first printed most, 8 users,
// three years of print times), to the filled first page of the worksheet:
// by template and month, and by template and an item value.
//
// Beside it, a hand-written sqlite3 query returning the same rows of the
// same file (the first page's headers and content rows). With ZQBP_TEST_PG
// naming a PostgreSQL socket directory the same search runs on the server too,
// beside the same hand-written query through libpq.
#include "base/DateSerial.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "records/RecordSearch.h"
#include "records/RecordSheet.h"
#include "store/Database.h"
#include "store/DbServer.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <memory>
#include <string>
#include <vector>

using namespace zq;

namespace {

// Number of headers. Print times and the 日期 item divide n × 1096 by it, so the spread stays 0 to
// 1,096 days whatever the count. For example, n = 100,000 gives day offset 548.
constexpr int kHeaders = 200000;
// Page size of the worksheet. The hand-written queries use the same number in LIMIT 200, so they
// return the same headers as the first page.
constexpr int kPage = 200;
// A fixed today, so ThisMonth in FindRecords and monthRange in the hand-written runs select the
// same month on every run.
const QDate kToday(2025, 6, 15);
const QString kTemplate = QStringLiteral("T1");
const QString kPayee = QString::fromUtf8("客户123");

// Rows made by the engine itself from a series of n, the same on both stores.
QString headerRows(const QString& series)
{
    // Modulo signs are written %% and turned back into % only after both arg calls, so arg treats
    // only %1 and %2 as placeholders. n = 1 gives 7919 % 1000 = 919, which is not below 300, so
    // the template is T(1 % 19 + 2) = T3. A residue below 300 gives T1. Every 50th header has
    // trash set, and (n × 13) % 8 picks one of the eight user names.
    return QStringLiteral(
               "INSERT INTO prtinfo (id, tmpname, prttime, username, hostname, trash) SELECT n, "
               "'T' || (CASE WHEN (n * 7919) %% 1000 < 300 THEN 1 ELSE (n %% 19) + 2 END), "
               "45292 + (n * 1096 / %1) + ((n * 37) %% 600 + 480) / 1440.0, "
               "CASE (n * 13) %% 8 WHEN 0 THEN '张三' WHEN 1 THEN '李四' WHEN 2 THEN '王五' WHEN 3 THEN '赵六' "
               "WHEN 4 THEN '出纳 陈' WHEN 5 THEN '会计 刘' WHEN 6 THEN '周七' ELSE '吴八' END, "
               "'pc', (n %% 50 = 0) FROM %2")
        .arg(kHeaders)
        .arg(series)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QStringList contentRows(const QString& series)
{
    // Five inserts, each adding one content row per header n, for the five items in kBill: five
    // rows per header. All rows take the same series as headerRows, so infoid always matches a
    // header id.
    const QString head = QStringLiteral(
        "INSERT INTO prtcontent (infoid, partname, datatype, numbervalue, stringvalue, "
        "datetimevalue, booleanvalue, subtblname, subtblfldname, subtblrowno) ");
    QStringList sql;
    // Payees cycle through 2,000 values. Because 31 and 2,000 share no factor, exactly one n in
    // every 2,000 gets 客户123, which is 100 headers before the template filter.
    sql << head
               + QStringLiteral("SELECT n, '收款人', 2, NULL, '客户' || ((n * 31) % 2000), NULL, NULL, '', '', 0 FROM ")
               + series;
    sql << head
               + QStringLiteral(
                   "SELECT n, '金额', 1, ((n * 7907) % 1000000) / 100.0, NULL, NULL, NULL, '', '', 0 FROM ")
               + series;
    // Uses the same day offset as the header's print time but without the time-of-day fraction.
    sql << head
               + QStringLiteral("SELECT n, '日期', 3, NULL, NULL, 45292 + (n * 1096 / %1), NULL, '', '', 0 FROM ")
                     .arg(kHeaders)
               + series;
    sql << head + QStringLiteral("SELECT n, '用途', 2, NULL, '用途' || (n % 30), NULL, NULL, '', '', 0 FROM ") + series;
    sql << head + QStringLiteral("SELECT n, '加急', 4, NULL, NULL, NULL, (n % 7 = 0), '', '', 0 FROM ") + series;
    return sql;
}

// The header and content inserts run in a single transaction. ANALYZE afterwards gives the query
// planner statistics on either engine before any search runs.
void fill(Database& db, const QString& series)
{
    db.transaction([&] {
        db.exec(headerRows(series));
        for (const QString& s : contentRows(series))
            db.exec(s);
    });
    db.exec(QStringLiteral("ANALYZE"));
}

// The item names match the partname values that contentRows writes. The record model that browse
// reads through is built from this template.
const char* kBill = R"({"Items":[
 {"Kind":"itEdit","Name":"收款人","TabOrder":1},
 {"Kind":"itEdit","Name":"金额","OnlyDigit":1,"TabOrder":2},
 {"Kind":"itDate","Name":"日期","TabOrder":3},
 {"Kind":"itEdit","Name":"用途","TabOrder":4},
 {"Kind":"itCheck","Name":"加急","TabOrder":5}]})";

// Shared state built once by store(): the data folder, the SQLite database, the optional server
// database and the record model.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<Database> lite;
    std::unique_ptr<Database> server;
    TZqRecordModel model;
};

Store& store()
{
    // Built on first use and never freed, so the application object, the file and the connections
    // last for the whole process. QCoreApplication is created first because QtSql needs one before
    // any database connection.
    static Store* s = [] {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        auto* st = new Store;
        const QString file = st->dir.filePath(QStringLiteral("Data.db"));
        Database::create(file);
        st->lite = std::make_unique<Database>(file);
        // A recursive CTE yields n from 1 to kHeaders for SQLite. The server uses generate_series,
        // so both stores hold identical rows.
        fill(*st->lite, QStringLiteral("(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                       "SELECT n FROM s) AS s")
                            .arg(kHeaders));
        // The server copy is built only when ZQBP_TEST_PG is set. Otherwise server stays null, and
        // the server benchmarks check for that.
        if (!qEnvironmentVariableIsEmpty("ZQBP_TEST_PG")) {
            ServerAddress a;
            a.Host = qEnvironmentVariable("ZQBP_TEST_PG");
            a.User = qEnvironmentVariable("ZQBP_TEST_PG_USER", QStringLiteral("postgres"));
            a.Name = QStringLiteral("postgres");
            {
                // The connection to the postgres database is scoped so it closes before the bench
                // database is used. WITH (FORCE) drops the old database even if sessions are still
                // connected to it.
                Database maintenance(a);
                maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS zqbp_bench_records WITH (FORCE)"));
                maintenance.exec(QStringLiteral("CREATE DATABASE zqbp_bench_records"));
            }
            a.Name = QStringLiteral("zqbp_bench_records");
            Database::createOnServer(a);
            st->server = std::make_unique<Database>(a);
            fill(*st->server, QStringLiteral("generate_series(1, %1) AS s(n)").arg(kHeaders));
        }
        TZqTemplate t;
        TemplateFromJson(QByteArray(kBill), t);
        st->model = BuildRecordModel(t);
        return st;
    }();
    return *s;
}

// ThisMonth is resolved against the kToday that browse passes to FindRecords.
TRecordQuery monthQuery()
{
    TRecordQuery q;
    q.Period = TPrintPeriod::ThisMonth;
    return q;
}

// An Equal text condition on the 收款人 item with the value kPayee.
TRecordQuery payeeQuery()
{
    TRecordQuery q;
    q.Texts.append({{QString(), QString::fromUtf8("收款人")}, TTextOp::Equal, kPayee});
    return q;
}

// The search and the first page of the worksheet, every cell read as the view reads it.
void browse(benchmark::State& state, Database& db, const TRecordQuery& q)
{
    const TZqRecordModel& model = store().model;
    qint64 found = 0, cells = 0;
    for (auto _ : state) {
        // The search runs inside the loop together with the sheet, so every iteration times
        // finding the records plus reading the first page.
        TFoundRecords records = FindRecords(db, kTemplate, q, kToday);
        // The id count is taken before records is moved into the sheet, so it does not depend on
        // what the move leaves behind.
        const qsizetype ids = records.Ids.size();
        TRecordSheet sheet(db, model, std::move(records), false, kPage);
        // The sheet was given kPage as its page size. One fetchMore runs before the cells are
        // read.
        sheet.fetchMore();
        // Every cell goes through data(), as a view would request it.
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c)
                benchmark::DoNotOptimize(sheet.data(sheet.index(r, c)));
        found = ids;
        cells = sheet.rowCount();
    }
    // Both counters come from the last iteration. page_rows is the sheet's row count.
    state.counters["found"] = static_cast<double>(found);
    state.counters["page_rows"] = static_cast<double>(cells);
}

void BM_Zqbp_TemplateMonth(benchmark::State& state) { browse(state, *store().lite, monthQuery()); }
void BM_Zqbp_TemplateItemValue(benchmark::State& state) { browse(state, *store().lite, payeeQuery()); }

void BM_Zqbp_Server_TemplateMonth(benchmark::State& state)
{
    // Without a server database the run is reported as skipped, not timed.
    if (!store().server) {
        state.SkipWithError("ZQBP_TEST_PG is not set");
        return;
    }
    browse(state, *store().server, monthQuery());
}
void BM_Zqbp_Server_TemplateItemValue(benchmark::State& state)
{
    if (!store().server) {
        state.SkipWithError("ZQBP_TEST_PG is not set");
        return;
    }
    browse(state, *store().server, payeeQuery());
}

// The hand-written query: the first page's headers joined with their content
// rows, read column by column, as a programmer would write it against sqlite3.
// With programCache, the connection keeps as many pages as the program's own
// (16 MiB instead of the engine's 2 MiB): the comparison on equal settings.
void handWritten(benchmark::State& state, const char* sql, const std::vector<std::string>& texts,
                 const std::vector<double>& numbers, bool programCache = false)
{
    // Opened read-only on the same file the engine searches, on a connection of its own.
    sqlite3* db = nullptr;
    const QByteArray file = store().lite->fileName().toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the file");
        return;
    }
    // A negative cache_size is a size in KiB, so -16384 is 16 MiB.
    if (programCache)
        sqlite3_exec(db, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once, outside the loop. If preparation fails, the SQLite message is reported and
    // the connection closed.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        // reset lets the same statement run again. Text parameters are bound first from index 1
        // and numbers continue the numbering. kMonthSql therefore gets TmpName as ?1 and the two
        // time bounds as ?2 and ?3. SQLITE_STATIC is used because the strings in texts outlive the
        // stepping.
        sqlite3_reset(st);
        int i = 1;
        for (const std::string& t : texts)
            sqlite3_bind_text(st, i++, t.c_str(), static_cast<int>(t.size()), SQLITE_STATIC);
        for (double x : numbers)
            sqlite3_bind_double(st, i++, x);
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // sqlite3_column_text converts each value to text, so every column of every row is
            // actually read.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Statements through bare QSqlQuery objects on the bench's own connection:
// prepared once, forward only, every value read by index, each taking the
// same values. The hand-written query alone is what QtSql itself costs over
// sqlite3; with the search's list of all found ids before it, the floor of
// any search through QtSql that also counts its records and pages through them.
void bareQtSql(benchmark::State& state, const std::vector<const char*>& sqls, const QVariantList& values)
{
    // Each statement is prepared once on the engine's own connection. If any of them fails, the
    // whole run is skipped.
    std::vector<QSqlQuery> queries;
    for (const char* sql : sqls) {
        QSqlQuery q(store().lite->connection());
        q.setForwardOnly(true);
        if (!q.prepare(QString::fromUtf8(sql))) {
            state.SkipWithError("cannot prepare");
            return;
        }
        queries.push_back(q);
    }
    qint64 rows = 0;
    for (auto _ : state) {
        for (QSqlQuery& q : queries) {
            // Every query receives the same list by index. The id query and the page query take
            // the same placeholders in the same order, so one list fits both.
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            q.exec();
            const int columns = q.record().count();
            // Reset for each query, so the counter reports the row count of the last statement,
            // the page query.
            rows = 0;
            while (q.next()) {
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(q.value(c));
                ++rows;
            }
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The ids-only queries return every matching header in id order, without paging.
const char* kMonthIdsSql = "SELECT ID FROM PrtInfo WHERE TmpName = ? AND PrtTime >= ? AND PrtTime < ? ORDER BY ID";
const char* kItemValueIdsSql =
    "SELECT ID FROM PrtInfo WHERE TmpName = ? AND ID IN "
    "(SELECT InfoID FROM PrtContent WHERE PartName = ? AND StringValue = ?) ORDER BY ID";
// The inner SELECT keeps the first 200 headers before the join. The result is therefore at most
// 200 × 5 = 1,000 rows, grouped by id.
const char* kMonthSql =
    "SELECT i.ID, i.PrtTime, i.UserName, i.Trash, c.PartName, c.NumberValue, c.StringValue, "
    "c.DatetimeValue, c.BooleanValue, c.SubTblName, c.SubTblFldName "
    "FROM (SELECT ID, PrtTime, UserName, Trash FROM PrtInfo WHERE TmpName = ? AND PrtTime >= ? "
    "AND PrtTime < ? ORDER BY ID LIMIT 200) AS i JOIN PrtContent c ON c.InfoID = i.ID ORDER BY i.ID";
const char* kItemValueSql =
    "SELECT i.ID, i.PrtTime, i.UserName, i.Trash, c.PartName, c.NumberValue, c.StringValue, "
    "c.DatetimeValue, c.BooleanValue, c.SubTblName, c.SubTblFldName "
    "FROM (SELECT ID, PrtTime, UserName, Trash FROM PrtInfo WHERE TmpName = ? AND ID IN "
    "(SELECT InfoID FROM PrtContent WHERE PartName = ? AND StringValue = ?) ORDER BY ID LIMIT 200) AS i "
    "JOIN PrtContent c ON c.InfoID = i.ID ORDER BY i.ID";

void BM_Sqlite3_TemplateMonth(benchmark::State& state)
{
    // monthRange gives the serial bounds, which are bound as doubles after the template name.
    const SerialRange m = monthRange(kToday);
    handWritten(state, kMonthSql, {kTemplate.toStdString()}, {m.from, m.to});
}

void BM_Sqlite3Cache_TemplateMonth(benchmark::State& state)
{
    const SerialRange m = monthRange(kToday);
    handWritten(state, kMonthSql, {kTemplate.toStdString()}, {m.from, m.to}, true);
}

void BM_QtSql_TemplateMonth(benchmark::State& state)
{
    const SerialRange m = monthRange(kToday);
    bareQtSql(state, {kMonthSql}, {kTemplate, m.from, m.to});
}

void BM_QtSql_TemplateMonthWithIds(benchmark::State& state)
{
    const SerialRange m = monthRange(kToday);
    bareQtSql(state, {kMonthIdsSql, kMonthSql}, {kTemplate, m.from, m.to});
}

void BM_Sqlite3_TemplateItemValue(benchmark::State& state)
{
    // This query takes three text parameters and no numbers.
    handWritten(state, kItemValueSql, {kTemplate.toStdString(), "收款人", kPayee.toStdString()}, {});
}

void BM_Sqlite3Cache_TemplateItemValue(benchmark::State& state)
{
    handWritten(state, kItemValueSql, {kTemplate.toStdString(), "收款人", kPayee.toStdString()}, {}, true);
}

void BM_QtSql_TemplateItemValue(benchmark::State& state)
{
    bareQtSql(state, {kItemValueSql}, {kTemplate, QString::fromUtf8("收款人"), kPayee});
}

void BM_QtSql_TemplateItemValueWithIds(benchmark::State& state)
{
    bareQtSql(state, {kItemValueIdsSql, kItemValueSql}, {kTemplate, QString::fromUtf8("收款人"), kPayee});
}

// The hand-written query on the server through libpq: prepared once, every
// value of every row read as text (what the wire brings).
void handWrittenPg(benchmark::State& state, const char* sql, const std::vector<std::string>& values)
{
    // Skipped the same way as the engine's server runs when no server was set up.
    if (!store().server) {
        state.SkipWithError("ZQBP_TEST_PG is not set");
        return;
    }
    // Built from the same variables and default user that store() used, pointing at the bench
    // database.
    const std::string conninfo = "host=" + qEnvironmentVariable("ZQBP_TEST_PG").toStdString() + " user="
                                 + qEnvironmentVariable("ZQBP_TEST_PG_USER", QStringLiteral("postgres")).toStdString()
                                 + " dbname=zqbp_bench_records";
    PGconn* pg = PQconnectdb(conninfo.c_str());
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    // "?" placeholders become "$1", "$2"...
    std::string text;
    // The rewrite turns "TmpName = ? AND PrtTime >= ?" into "TmpName = $1 AND PrtTime >= $2". n
    // counts the placeholders and becomes the parameter count. Any ? in the text is rewritten,
    // including one inside a literal, and these queries contain none.
    int n = 0;
    for (const char* c = sql; *c; ++c)
        text += *c == '?' ? "$" + std::to_string(++n) : std::string(1, *c);
    // Prepared once under the name q. Null parameter types let the server infer them from the
    // query.
    PGresult* prep = PQprepare(pg, "q", text.c_str(), n, nullptr);
    if (PQresultStatus(prep) != PGRES_COMMAND_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQclear(prep);
        PQfinish(pg);
        return;
    }
    PQclear(prep);
    std::vector<const char*> params;
    for (const std::string& v : values)
        params.push_back(v.c_str());
    qint64 rows = 0;
    for (auto _ : state) {
        // Parameters are sent as text, with null lengths and formats, and result format 0 asks for
        // text. Every value is then read with PQgetvalue.
        PGresult* r = PQexecPrepared(pg, "q", n, params.data(), nullptr, nullptr, 0);
        rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, i, c));
        PQclear(r);
    }
    state.counters["rows"] = static_cast<double>(rows);
    PQfinish(pg);
}

// Seventeen significant digits let a double survive the round trip through text, so the server
// compares against the same bounds SQLite is given.
std::string serialText(double x) { return QString::number(x, 'g', 17).toStdString(); }

void BM_Libpq_TemplateMonth(benchmark::State& state)
{
    const SerialRange m = monthRange(kToday);
    handWrittenPg(state, kMonthSql, {kTemplate.toStdString(), serialText(m.from), serialText(m.to)});
}

void BM_Libpq_TemplateItemValue(benchmark::State& state)
{
    handWrittenPg(state, kItemValueSql, {kTemplate.toStdString(), "收款人", kPayee.toStdString()});
}

} // namespace

// Each engine search is registered before its hand-written and QtSql baselines. The four server
// runs come last and are skipped when ZQBP_TEST_PG is unset.
BENCHMARK(BM_Zqbp_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Cache_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSql_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSql_TemplateMonthWithIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zqbp_TemplateItemValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3_TemplateItemValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Cache_TemplateItemValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSql_TemplateItemValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSql_TemplateItemValueWithIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zqbp_Server_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zqbp_Server_TemplateItemValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_TemplateMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpq_TemplateItemValue)->Unit(benchmark::kMillisecond);

// Print-record writes and searches on a database file in a temporary folder
// and, when ZQBP_BENCH_PG names the socket directory of a PostgreSQL cluster
// (its superuser "postgres"), on a server database "zqbp_bench" made afresh.
#include "base/DateSerial.h"
#include "store/Database.h"
#include "store/DbServer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace zq;

namespace {

// The template name stamped on every page and matched by the search.
const QString kTemplate = QStringLiteral("cheque01");

// One printed page: the header and its values, in one transaction.
void writePage(Database& db, int page, int values)
{
    // The header and its values commit together; the id returned for the header becomes each
    // value's InfoID.
    db.transaction([&] {
        const qint64 id = db.insert(QStringLiteral("PrtInfo"),
                                    {{QStringLiteral("TmpName"), kTemplate},
                                     {QStringLiteral("PrtTime"), encodeDate(2014, 1, 1) + page % 365},
                                     {QStringLiteral("UserName"), QStringLiteral("user%1").arg(page % 5)},
                                     {QStringLiteral("HostName"), QStringLiteral("pc")},
                                     {QStringLiteral("Trash"), false}});
        for (int i = 0; i < values; ++i) {
            Values v = {{QStringLiteral("InfoID"), id},
                        {QStringLiteral("PartName"), QStringLiteral("item%1").arg(i)},
                        {QStringLiteral("SubTblName"), QString()},
                        {QStringLiteral("SubTblFldName"), QString()},
                        {QStringLiteral("SubTblRowNo"), 0}};
            // Types rotate by i % 3, so 50 values give 17 dates (type 3), 17 numbers held as text
            // (type 1) and 16 strings (type 2).
            switch (i % 3) {
            case 0:
                v.append({QStringLiteral("DataType"), 3});
                // Offsets wrap at 3650: page 3, value 9 gives (21 + 9) % 3650 = 30.
                v.append({QStringLiteral("DatetimeValue"), encodeDate(2010, 1, 1) + (page * 7 + i) % 3650});
                break;
            case 1:
                v.append({QStringLiteral("DataType"), 1});
                // Page 2, value 1 gives the text "3.25".
                v.append({QStringLiteral("NumberValue"), QStringLiteral("%1.25").arg(page + i)});
                break;
            default:
                v.append({QStringLiteral("DataType"), 2});
                v.append({QStringLiteral("StringValue"), QStringLiteral("value %1").arg(page * 50 + i)});
            }
            db.insert(QStringLiteral("PrtContent"), v);
        }
    });
}

// The environment variable is used as the host, the socket directory of the cluster.
ServerAddress benchServer(const QString& name)
{
    ServerAddress a;
    a.Host = qEnvironmentVariable("ZQBP_BENCH_PG");
    a.User = QStringLiteral("postgres");
    a.Name = name;
    return a;
}

// An empty server database with the schema.
std::unique_ptr<Database> newServerDatabase()
{
    {
        // Connects to the "postgres" database, because a database cannot be dropped from its own
        // connection; FORCE ends other sessions still on zqbp_bench, and the inner scope closes
        // this connection before the schema is made.
        Database maintenance(benchServer(QStringLiteral("postgres")));
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS zqbp_bench WITH (FORCE)"));
        maintenance.exec(QStringLiteral("CREATE DATABASE zqbp_bench"));
    }
    Database::createOnServer(benchServer(QStringLiteral("zqbp_bench")));
    return std::make_unique<Database>(benchServer(QStringLiteral("zqbp_bench")));
}

// Only the server variant can be skipped; the SQLite one always runs.
bool skipWithoutServer(benchmark::State& state, bool server)
{
    if (server && qEnvironmentVariableIsEmpty("ZQBP_BENCH_PG")) {
        state.SkipWithError("ZQBP_BENCH_PG is not set: no PostgreSQL cluster");
        return true;
    }
    return false;
}

void BM_WritePrintPages(benchmark::State& state, bool server)
{
    if (skipWithoutServer(state, server))
        return;
    // The folder outlives the loop; its file is used only when no server is asked for.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.db"));
    std::unique_ptr<Database> opened;
    if (server) {
        opened = newServerDatabase();
    } else {
        Database::create(file);
        opened = std::make_unique<Database>(file);
    }
    Database& db = *opened;
    // A rising page number gives each iteration different dates, users and values.
    int page = 0;
    for (auto _ : state)
        writePage(db, page++, 50);
    // One item is one page; the rate counter counts 50 values per page.
    state.SetItemsProcessed(state.iterations());
    state.counters["values/s"] = benchmark::Counter(double(state.iterations()) * 50, benchmark::Counter::kIsRate);
}
// MinTime(2.0) keeps writing pages for at least two seconds of timed work.
BENCHMARK_CAPTURE(BM_WritePrintPages, SQLite, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_WritePrintPages, PostgreSQL, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 20,000 pages of 50 values: 1,000,000 content rows, built once.
struct BigDatabase {
    // Declared before db, so db is destroyed first and its file is closed before the folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    explicit BigDatabase(bool server)
    {
        if (server) {
            // Header IDs are set explicitly to p + 1 so that the content rows' InfoID p + 1
            // matches them without reading ids back.
            db = newServerDatabase();
            // The same rows writePage makes, made by the server itself: a million
            // round trips would only measure the socket.
            db->exec(
                QStringLiteral(
                    "INSERT INTO PrtInfo (ID, TmpName, PrtTime, UserName, HostName, Trash) "
                    "SELECT p + 1, ?, ? + p % 365, 'user' || (p % 5), 'pc', false FROM generate_series(0, 19999) p"),
                {kTemplate, encodeDate(2014, 1, 1)});
            db->exec(
                QStringLiteral(
                    "INSERT INTO PrtContent (InfoID, PartName, DataType, DatetimeValue, NumberValue, StringValue, "
                    "SubTblName, SubTblFldName, SubTblRowNo) "
                    "SELECT p + 1, 'item' || i, CASE i % 3 WHEN 0 THEN 3 WHEN 1 THEN 1 ELSE 2 END, "
                    "CASE WHEN i % 3 = 0 THEN ? + (p * 7 + i) % 3650 END, CASE WHEN i % 3 = 1 THEN p + i + 0.25 END, "
                    "CASE WHEN i % 3 = 2 THEN 'value ' || (p * 50 + i) END, '', '', 0 "
                    "FROM generate_series(0, 19999) p, generate_series(0, 49) i"),
                {encodeDate(2010, 1, 1)});
            // Refreshes the planner's statistics after the bulk load, so the plan printed below
            // reflects a million rows.
            db->exec(QStringLiteral("ANALYZE"));
        } else {
            const QString file = dir.filePath(QStringLiteral("Data.db"));
            Database::create(file);
            db = std::make_unique<Database>(file);
            // All 20,000 pages are written inside one outer transaction.
            db->transaction([&] {
                for (int page = 0; page < 20000; ++page)
                    writePage(*db, page, 50);
            });
        }
        // A load check on stderr: both branches should report 1,000,000.
        std::fprintf(stderr, "content rows: %lld\n",
                     db->scalar(QStringLiteral("select count(*) from PrtContent")).toLongLong());
    }
};

// One static per backend, so each big database is built at most once, on the first search against
// it, and before any timed loop.
BigDatabase& big(bool server)
{
    if (server) {
        static BigDatabase b(true);
        return b;
    }
    static BigDatabase b(false);
    return b;
}

// Four placeholders: template, part name, and the start and end of the date window; matching
// records come newest first.
const QString kSearch = QStringLiteral(
    "select distinct [PrtInfo.UserName], [PrtInfo.id] from [PrtInfo_v] where [TmpName] = ?\nand\n"
    "([PartName] = ? and [DatetimeValue] >= ? and [DatetimeValue] < ?)\norder by [PrtInfo.id] desc");

void BM_SearchByPartAndDateRange(benchmark::State& state, bool server)
{
    if (skipWithoutServer(state, server))
        return;
    Database& db = *big(server).db;
    // Indexed by the bool, 0 for SQLite and 1 for the server, so each plan is printed once however
    // often the benchmark runs.
    static bool planShown[2] = {false, false};
    if (!planShown[server]) {
        planShown[server] = true;
        // The server explains a prepared statement with its values, not one with placeholders.
        QString numbered = kSearch;
        // Each pass replaces the first remaining ?, so the four placeholders become $1 to $4 in
        // order.
        for (int n = 1; numbered.contains(u'?'); ++n)
            numbered.replace(numbered.indexOf(u'?'), 1, QStringLiteral("$%1").arg(n));
        if (server)
            db.exec(QStringLiteral("PREPARE zq_search AS ") + numbered);
        // The two backends name their plan column differently, "QUERY PLAN" and "detail", hence
        // the switch when printing.
        Rows plan = server ? db.query(QStringLiteral("EXPLAIN EXECUTE zq_search('%1', 'item9', 0, 1)").arg(kTemplate))
                           : db.query(QStringLiteral("explain query plan ") + kSearch,
                                      {kTemplate, QStringLiteral("item9"), 0.0, 1.0});
        while (plan.next())
            std::fprintf(stderr, "plan: %s\n", plan.text(server ? u"QUERY PLAN" : u"detail").toUtf8().constData());
    }
    // item9 has i % 3 == 0, so it always carries a DatetimeValue; with offsets spread over 3650
    // days from 2010, a December 2014 window selects only a slice of them.
    const SerialRange month = monthRange(QDate(2014, 12, 1));
    qint64 found = 0;
    for (auto _ : state) {
        Rows r = db.query(kSearch, {kTemplate, QStringLiteral("item9"), month.from, month.to});
        while (r.next())
            ++found;
    }
    // Reports the average number of rows one search returns.
    state.counters["records"] = double(found) / double(state.iterations());
}
// Microseconds, since a single search is far shorter than a page write.
BENCHMARK_CAPTURE(BM_SearchByPartAndDateRange, SQLite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchByPartAndDateRange, PostgreSQL, true)->Unit(benchmark::kMicrosecond);

} // namespace

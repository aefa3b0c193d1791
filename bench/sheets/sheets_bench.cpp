// Reading spreadsheets that once took minutes: an .xls of 20,000 rows of 10
// cells, an .xls of 3 cells spanning A1:BI65536, and an .xlsx whose 8 sheet
// entries all name one part of 100,000 rows (read whole, and only its first
// sheet as `--sheet 1` asks). The .xls files are written by python3-xlwt.
#include "base/AtomicFile.h"
#include "sheets/Sheet.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zip.h>

namespace {

// One temporary directory shared by every benchmark here, made on first use and held in a
// function-local static, so all files written below land in the same place and are removed with it
// when the process ends.
QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

// Every file name resolves inside that one directory, so the writers and the benchmarks agree on
// paths without passing them around.
QString path(const char* name) { return dir().filePath(QLatin1String(name)); }

// The .xls files, written once; false when python3-xlwt is missing.
bool xlsFiles()
{
    // The static lambda runs the script at most once per process, so both .xls benchmarks share
    // one result; a failure is remembered and never retried.
    static const bool made = [] {
        // The first book holds 20,000 rows of 10 cells, numbers in odd columns and text in even
        // ones (row 3, column 1 holds 31; column 0 holds 'text 3'); the second has cells only at
        // A1, B2 and zero-based (65535, 60), which is BI65536.
        const QString script = QStringLiteral(R"(
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet('wide')
for r in range(20000):
    for c in range(10):
        sheet.write(r, c, r * 10 + c if c % 2 else 'text %d' % r)
book.save(sys.argv[1])
book = xlwt.Workbook()
sheet = book.add_sheet('sparse')
sheet.write(0, 0, 'first')
sheet.write(1, 1, 2)
sheet.write(65535, 60, 'last')
book.save(sys.argv[2])
)");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), script, path("wide.xls"), path("sparse.xls")});
        // Waits up to 300,000 ms; a timeout, a crash or a non-zero exit, such as a failed xlwt
        // import, all give false.
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return made;
}

// The .xlsx: eight sheets, one part.
QString eightSheets()
{
    static const QString file = [] {
        QByteArray rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        QByteArray wb = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
        // Each of the eight relationships points at the same worksheets/sheet1.xml, and sheet Si
        // uses rIdi, so all eight sheet entries resolve to one part.
        for (int i = 1; i <= 8; ++i) {
            rels +=
                QStringLiteral(R"(<Relationship Id="rId%1" Type="x" Target="worksheets/sheet1.xml"/>)").arg(i).toUtf8();
            wb += QStringLiteral(R"(<sheet name="S%1" sheetId="%1" r:id="rId%1"/>)").arg(i).toUtf8();
        }
        rels += "</Relationships>";
        wb += "</sheets></workbook>";
        QByteArray sheet =
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
        // 100,000 rows of ten numeric cells with no row or cell references; the value is r*10+c,
        // so row 2, column 3 holds 23.
        for (int r = 1; r <= 100000; ++r) {
            sheet += "<row>";
            for (int c = 0; c < 10; ++c)
                sheet += "<c><v>" + QByteArray::number(r * 10 + c) + "</v></c>";
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        const QString out = path("eight.xlsx");
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        const std::pair<const char*, const QByteArray*> parts[] = {
            {"xl/workbook.xml", &wb}, {"xl/_rels/workbook.xml.rels", &rels}, {"xl/worksheets/sheet1.xml", &sheet}};
        // The buffers are not copied or freed by libzip (freep 0), and their data is read at
        // zip_close, so wb, rels and sheet must stay alive until then, as they do here.
        for (const auto& [name, data] : parts)
            zip_file_add(z, name, zip_source_buffer(z, data->constData(), data->size(), 0), ZIP_FL_ENC_UTF_8);
        zip_close(z);
        return out;
    }();
    return file;
}

// Each iteration reads the whole workbook afresh; an empty sheet argument reads every sheet, and
// DoNotOptimize keeps the result from being discarded.
void read(benchmark::State& state, const QString& file, const QString& sheet = {})
{
    for (auto _ : state) {
        const zq::TWorkbook book = zq::ReadWorkbook(file, sheet);
        benchmark::DoNotOptimize(book.Sheets.size());
    }
}

void BM_XlsTwentyThousandRows(benchmark::State& state)
{
    if (!xlsFiles())
        return state.SkipWithError("python3-xlwt is missing");
    read(state, path("wide.xls"));
}
// A fixed, small iteration count, since a single read here is slow.
BENCHMARK(BM_XlsTwentyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsThreeCellsSpanningA1ToBI65536(benchmark::State& state)
{
    if (!xlsFiles())
        return state.SkipWithError("python3-xlwt is missing");
    read(state, path("sparse.xls"));
}
BENCHMARK(BM_XlsThreeCellsSpanningA1ToBI65536)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxEightSheetsOnePart(benchmark::State& state) { read(state, eightSheets()); }
BENCHMARK(BM_XlsxEightSheetsOnePart)->Unit(benchmark::kMillisecond)->Iterations(1);

// Asks for sheet "1" only, so the same 100,000-row part is read once rather than for all eight
// entries.
void BM_XlsxFirstOfEightSheets(benchmark::State& state) { read(state, eightSheets(), QStringLiteral("1")); }
BENCHMARK(BM_XlsxFirstOfEightSheets)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

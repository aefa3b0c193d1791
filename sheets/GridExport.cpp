/*
 * Writes a Qt item model to a text, CSV, HTML, RTF or xlsx file. ExportTable builds a Reader,
 * which takes the horizontal header titles once and turns each EditRole value into a Cell through
 * cellOf. A Cell holds both a typed value and its display text. The chosen writer walks the rows
 * in order, calling Reader::start before the first data row and rowDone after each, and stops with
 * false when the progress callback declines. The text formats build the whole document in a
 * QString and write it only at the end; libxlsxwriter streams the workbook into a temporary file
 * that is renamed over the target. HeadingLayout turns "|"-separated titles into merged heading
 * cells for the HTML and workbook writers.
 */
#include "GridExport.h"

#include "base/AtomicFile.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zq {

namespace {

// One cell as every format sees it.
struct Cell {
    // Kind decides how the workbook and HTML writers treat the value; the delimited, RTF and
    // TableCsv paths use only text.
    enum Kind { Empty, Number, Date, Text } kind = Empty;
    double number = 0; // Number, or a day serial for Date
    // Set only for a QDateTime whose time is not midnight; it picks the date-time workbook format
    // and the text with seconds.
    bool withTime = false;
    QString text; // Text, and what the text formats write for the others
};

// Maps a variant by its metatype id. Invalid or null gives Empty. Unlisted types fall through to
// toString, where an empty result also gives Empty.
Cell cellOf(const QVariant& v)
{
    Cell c;
    if (v.isNull() || !v.isValid())
        return c;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        // A workbook number holds 53 bits: a larger integer goes as its digits.
        constexpr qint64 kExact = qint64(1) << 53;
        // ULongLong and ULong are read unsigned so values above the qint64 range keep their
        // digits; every other integer type goes through toLongLong.
        const bool isSigned = v.metaType().id() != QMetaType::ULongLong && v.metaType().id() != QMetaType::ULong;
        const qint64 i = v.toLongLong();
        const quint64 u = v.toULongLong();
        // The comparison is strict: 2^53 itself stays a Number, while 2^53 + 1 = 9007199254740993
        // becomes Text.
        if (isSigned ? (i > kExact || i < -kExact) : u > quint64(kExact)) {
            c.kind = Cell::Text;
            c.text = isSigned ? QString::number(i) : QString::number(u);
            return c;
        }
        c.kind = Cell::Number;
        c.number = isSigned ? double(i) : double(u);
        c.text = isSigned ? QString::number(i) : QString::number(u);
        return c;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        // NaN and infinities leave the switch and fall to toString below, so they arrive as text
        // rather than numbers.
        if (!std::isfinite(x))
            break;
        c.kind = Cell::Number;
        c.number = x;
        c.text = numberToText(x);
        return c;
    }
    case QMetaType::QDate:
        c.kind = Cell::Date;
        c.number = dateToSerial(v.toDate());
        c.text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return c;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        c.kind = Cell::Date;
        c.number = dateTimeToSerial(dt);
        // A QDateTime at exactly 00:00:00 is treated as a plain date: its text has no time and the
        // workbook uses the column's date format.
        c.withTime = dt.time() != QTime(0, 0);
        c.text = dt.toString(c.withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
        return c;
    }
    default: break;
    }
    c.text = v.toString();
    c.kind = c.text.isEmpty() ? Cell::Empty : Cell::Text;
    return c;
}

// Reads the model, reporting progress; false when cancelled.
class Reader {
public:
    // cols() comes from this title snapshot, while rows() asks the model on every call.
    Reader(const QAbstractItemModel& model, const TExportOptions& options) : m_model(model), m_options(options)
    {
        for (int c = 0; c < model.columnCount(); ++c)
            titles.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    int rows() const { return m_model.rowCount(); }
    int cols() const { return static_cast<int>(titles.size()); }
    // EditRole rather than DisplayRole, so typed values such as numbers and dates reach cellOf
    // instead of formatted text.
    Cell cell(int r, int c) const { return cellOf(m_model.data(m_model.index(r, c), Qt::EditRole)); }
    // Called after each row; asks the callback now and then.
    bool rowDone(int done) const
    {
        // Example: with 1000 rows the callback runs after rows 256, 512, 768 and 1000. Without a
        // callback the export always continues.
        if (!m_options.Progress || (done % 256 != 0 && done != rows()))
            return true;
        return m_options.Progress(done, rows());
    }
    // Reports (0, rows) before any data row is read, so a false return cancels before reading
    // starts.
    bool start() const { return !m_options.Progress || m_options.Progress(0, rows()); }

    QStringList titles;

private:
    const QAbstractItemModel& m_model;
    const TExportOptions& m_options;
};

// Text formats go out in GBK, which the spreadsheet and word processors of
// the offices read; a text GBK cannot hold goes out as UTF-8 with its
// byte-order mark instead, so no character becomes "?".
QByteArray encodeForOffice(const QString& text)
{
    // toGbk reports through lossy whether any character had no GBK form; the whole text then
    // switches encoding, not just that character.
    bool lossy = false;
    QByteArray gbk = toGbk(text, &lossy);
    if (!lossy)
        return gbk;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString csvField(QString s)
{
    // Only fields holding a comma, quote or line break are quoted, and inner quotes are doubled:
    // a"b becomes "a""b".
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(u"\""_qs, u"\"\""_qs);
        return u'"' + s + u'"';
    }
    return s;
}

// A text beginning with = + - @ (or a tab or carriage return) is taken for a
// formula by the spreadsheet program that opens the file (=HYPERLINK(...),
// @cmd|...): a leading apostrophe keeps it text, as those programs expect.
// Numbers ("-12.5") stay as they are.
QString neutralised(const QString& s)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    // Example: =SUM(A1) becomes '=SUM(A1), while numeric text that parseNumber accepts passes
    // unchanged.
    if (s.isEmpty() || !starts.contains(s[0]) || parseNumber(s))
        return s;
    return u'\'' + s;
}

// A tab or line break inside a cell would shift the columns of a text file.
QString textField(QString s)
{
    // Each tab, CR or LF becomes one space, so the field keeps its length.
    for (QChar& ch : s)
        if (ch == u'\t' || ch == u'\n' || ch == u'\r')
            ch = u' ';
    return s;
}

// The <br> is added after escaping, so it is not itself escaped.
QString htmlEscaped(const QString& s) { return s.toHtmlEscaped().replace(u"\n"_qs, u"<br>"_qs); }

QString rtfEscaped(const QString& s)
{
    QString out;
    for (QChar ch : s) {
        const ushort u = ch.unicode();
        // Backslash and braces are RTF control characters and get a backslash; CR is dropped so
        // that CRLF yields a single \line.
        if (ch == u'\\' || ch == u'{' || ch == u'}')
            out += u'\\' + QString(ch);
        else if (ch == u'\n')
            out += u"\\line "_qs;
        else if (ch == u'\r')
            continue;
        else if (u < 0x80)
            out += ch;
        else // signed 16-bit code units, each followed by "?" for readers without Unicode
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
    }
    return out;
}

// The heading and then every row as its cells' texts, one call each; false
// when the reader stops (cancelled).
template <typename Emit>
bool emitRows(const Reader& in, Emit&& emit)
{
    // The heading goes into the caller's buffer before start(); on false the callers discard that
    // buffer without writing.
    emit(in.titles);
    if (!in.start())
        return false;
    for (int r = 0; r < in.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < in.cols(); ++c)
            cells.append(in.cell(r, c).text);
        emit(cells);
        if (!in.rowDone(r + 1))
            return false;
    }
    return true;
}

bool writeDelimited(const Reader& in, const QString& path, const TExportOptions& options, bool csv)
{
    // neutralised runs before quoting or tab replacement, so a leading tab first earns the
    // apostrophe and is then quoted or turned into a space.
    auto field = [csv](const QString& s) { return csv ? csvField(neutralised(s)) : textField(neutralised(s)); };
    const QString sep = csv ? u","_qs : u"\t"_qs;
    QString text;
    auto line = [&](const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            text += (c ? sep : QString()) + field(cells[c]);
        // CRLF ends every line, including the last data line and the footer.
        text += u"\r\n"_qs;
    };
    if (!emitRows(in, line))
        return false;
    // Footer cells go out as given, without padding to the column count, unlike the RTF footer.
    if (!options.Footer.isEmpty())
        line(options.Footer);
    // Reached only after every row was emitted, so a cancel leaves the path untouched.
    writeFileAtomic(path, encodeForOffice(text));
    return true;
}

bool writeHtml(const Reader& in, const QString& path, const TExportOptions& options)
{
    // The title element falls back to a fixed default text, while the caption below appears only
    // for a non-empty Title.
    QString h = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"_qs
                + htmlEscaped(options.Title.isEmpty() ? u"导出数据"_qs : options.Title)
                + u"</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"_qs;
    if (!options.Title.isEmpty())
        h += u"<caption>"_qs + htmlEscaped(options.Title) + u"</caption>\n"_qs;
    const THeadingLayout heads = HeadingLayout(in.titles);
    h += u"<thead>\n"_qs;
    // Cells are ordered by row, so filtering by Row emits each row's headings left to right.
    // Columns covered by a rowspan from above get no <th>.
    for (int row = 0; row < heads.Rows; ++row) {
        h += u"<tr>"_qs;
        for (const THeadingCell& c : heads.Cells) {
            if (c.Row != row)
                continue;
            h += u"<th"_qs;
            // Example: a cell with Col 1 and LastCol 3 gets colspan="3"; one with Row 0 and
            // LastRow 1 gets rowspan="2".
            if (c.LastCol > c.Col)
                h += QStringLiteral(" colspan=\"%1\"").arg(c.LastCol - c.Col + 1);
            if (c.LastRow > c.Row)
                h += QStringLiteral(" rowspan=\"%1\"").arg(c.LastRow - c.Row + 1);
            h += u'>' + htmlEscaped(c.Text) + u"</th>"_qs;
        }
        h += u"</tr>\n"_qs;
    }
    h += u"</thead>\n<tbody>\n"_qs;
    if (!in.start())
        return false;
    for (int r = 0; r < in.rows(); ++r) {
        h += u"<tr>"_qs;
        for (int c = 0; c < in.cols(); ++c) {
            const Cell cell = in.cell(r, c);
            // Numbers are right-aligned; dates and text take the default alignment.
            h += cell.kind == Cell::Number ? u"<td align=\"right\">"_qs : u"<td>"_qs;
            h += htmlEscaped(cell.text) + u"</td>"_qs;
        }
        h += u"</tr>\n"_qs;
        if (!in.rowDone(r + 1))
            return false;
    }
    h += u"</tbody>\n"_qs;
    if (!options.Footer.isEmpty()) {
        h += u"<tfoot>\n<tr>"_qs;
        for (const QString& f : options.Footer)
            h += u"<td>"_qs + htmlEscaped(f) + u"</td>"_qs;
        h += u"</tr>\n</tfoot>\n"_qs;
    }
    h += u"</table>\n</body>\n</html>\n"_qs;
    // HTML is written in UTF-8 to match its meta charset, unlike the GBK-or-UTF-8 choice of the
    // delimited formats.
    writeFileAtomic(path, h.toUtf8());
    return true;
}

bool writeRtf(const Reader& in, const QString& path, const TExportOptions& options)
{
    // One table row per line, cells 1.5 inches wide.
    QString rowStart = u"\\trowd\\trgaph60"_qs;
    // cellx values are right edges measured from the left margin: column 0 ends at 2160 and column
    // 2 at 6480.
    for (int c = 0; c < in.cols(); ++c)
        rowStart += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                        .arg((c + 1) * 2160);
    QString doc = u"{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "_qs + rtfEscaped(u"宋体"_qs)
                  + u";}}\n\\f0\\fs20\n"_qs;
    if (!options.Title.isEmpty())
        doc += u"\\pard\\qc "_qs + rtfEscaped(options.Title) + u"\\par\n"_qs;
    auto row = [&](const QStringList& cells) {
        doc += rowStart + u"\n\\pard\\intbl "_qs;
        for (const QString& s : cells)
            doc += rtfEscaped(s) + u"\\cell "_qs;
        doc += u"\\row\n"_qs;
    };
    if (!emitRows(in, row))
        return false;
    if (!options.Footer.isEmpty()) {
        QStringList footer = options.Footer;
        // The footer is padded with empty cells or cut to the column count, because each row's
        // cells must match the cellx edges in rowStart.
        while (footer.size() < in.cols())
            footer.append(QString());
        row(footer.mid(0, in.cols()));
    }
    doc += u"\\pard\\par\n}\n"_qs;
    writeFileAtomic(path, doc.toLatin1()); // all ASCII by now
    return true;
}

// Columns fit their widest text; a double-byte character counts twice.
double fittedWidth(int gbkBytes) { return std::clamp(gbkBytes * 1.1 + 2.0, 6.0, 80.0); }

// Owns the libxlsxwriter handle. close() writes the file and reports errors. The destructor closes
// without checking, so an exception or a cancel still releases the handle.
class Workbook {
public:
    explicit Workbook(const QString& file)
    {
        lxw_workbook_options opt{};
        // Rows go out as they are written: 100,000 rows need no more memory than one.
        opt.constant_memory = LXW_TRUE;
        // Both byte arrays are held in members so the buffers passed to the library stay alive as
        // long as the workbook.
        m_tmpdir = QFile::encodeName(QFileInfo(file).absolutePath());
        opt.tmpdir = m_tmpdir.data();
        m_file = QFile::encodeName(file);
        m_wb = workbook_new_opt(m_file.constData(), &opt);
        if (!m_wb)
            throw Error(QStringLiteral("无法创建工作簿文件“%1”").arg(file));
    }
    ~Workbook()
    {
        if (m_wb)
            workbook_close(m_wb);
    }
    lxw_workbook* get() { return m_wb; }
    // Writes the file; zq::Error with the library's reason when it cannot.
    void close()
    {
        const lxw_error e = workbook_close(m_wb);
        // Cleared before any throw so the destructor does not close the workbook a second time.
        m_wb = nullptr;
        if (e != LXW_NO_ERROR)
            throw Error(QString::fromUtf8(lxw_strerror(e)));
    }

private:
    QByteArray m_file, m_tmpdir;
    lxw_workbook* m_wb = nullptr;
};

// Reports positions 1-based: row 0, column 2 appears as row 1, column 3.
void check(lxw_error e, int row, int col)
{
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("第 %1 行第 %2 列无法写入工作簿：%3")
                        .arg(row + 1)
                        .arg(col + 1)
                        .arg(QString::fromUtf8(lxw_strerror(e))));
}

bool writeWorkbookTo(const Reader& in, const QString& file, const TExportOptions& options)
{
    Workbook book(file);
    lxw_workbook* wb = book.get();
    // SheetName has already dropped the characters a workbook refuses; the null check covers any
    // other rejection by the library.
    const QByteArray sheetName = SheetName(options.Title).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
    if (!ws)
        throw Error(QStringLiteral("工作表名称无效：") + QString::fromUtf8(sheetName));

    // Formats are created once up front and shared by every cell of a kind: 10-point font and thin
    // borders, optional centring, and an optional number format.
    auto format = [wb](bool centre, const QString& numFormat = {}) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_size(f, 10);
        format_set_border(f, LXW_BORDER_THIN);
        if (centre) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        return f;
    };
    lxw_format* centred = format(true);
    lxw_format* text = format(false);
    QList<lxw_format*> numbers, dates;
    lxw_format* dateTime = format(false, u"yyyy-mm-dd hh:mm:ss"_qs);
    for (int c = 0; c < in.cols(); ++c) {
        const QString nf = options.NumberFormats.value(c);
        // Without a column format, numbers reuse the plain text format and so show as General;
        // dates always get a format, falling back to yyyy-mm-dd.
        numbers.append(nf.isEmpty() ? text : format(false, nf));
        dates.append(format(false, nf.isEmpty() ? u"yyyy-mm-dd"_qs : nf));
    }
    QList<int> widths(in.cols(), 0);
    // Keeps each column's widest text as its GBK byte length; fittedWidth turns it into a width
    // after the footer.
    auto widen = [&](int col, const QString& s) { widths[col] = std::max(widths[col], gbkLength(s)); };

    struct Merge {
        int r1, c1, r2, c2;
        QByteArray text;
        lxw_format* f;
    };
    QList<Merge> merges;
    // Rows go out in order and the library refuses a merge whose last row is
    // already out: each merge is recorded once its last row is written. Its
    // own rewrite of the cells in rows already out is refused and harmless.
    auto mergeEndingAt = [&](int lastRow) {
        for (const Merge& m : merges)
            if (m.r2 == lastRow)
                check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.r1), static_cast<lxw_col_t>(m.c1),
                                            static_cast<lxw_row_t>(m.r2), static_cast<lxw_col_t>(m.c2),
                                            m.text.constData(), m.f),
                      m.r1, m.c1);
    };
    int row = 0;
    // The title fills row 0 with text in column 0 and centred blanks in the rest, merged across
    // every column; a single column needs no merge.
    if (!options.Title.isEmpty() && in.cols() > 0) {
        const QByteArray t = options.Title.toUtf8();
        check(worksheet_write_string(ws, 0, 0, t.constData(), centred), 0, 0);
        for (int c = 1; c < in.cols(); ++c)
            worksheet_write_blank(ws, 0, static_cast<lxw_col_t>(c), centred);
        if (in.cols() > 1)
            merges.append({0, 0, 0, in.cols() - 1, t, centred});
        mergeEndingAt(0);
        row = 1;
    }
    // Heading cells row by row: the sheet is written in row order.
    const THeadingLayout heads = HeadingLayout(in.titles);
    for (int h = 0; h < heads.Rows; ++h) {
        // Columns that no heading cell touched in this row get a centred blank below, so the
        // heading band keeps its borders.
        QList<bool> written(in.cols(), false);
        for (const THeadingCell& c : heads.Cells) {
            // A cell touches every heading row from Row to LastRow. Only its first row and column
            // get the text; the others get blanks in the same format so merged areas keep their
            // borders.
            if (c.Row > h || c.LastRow < h)
                continue;
            for (int col = c.Col; col <= c.LastCol; ++col) {
                written[col] = true;
                if (c.Row == h && col == c.Col)
                    check(worksheet_write_string(ws, static_cast<lxw_row_t>(row + h), static_cast<lxw_col_t>(col),
                                                 c.Text.toUtf8().constData(), centred),
                          row + h, col);
                else
                    worksheet_write_blank(ws, static_cast<lxw_row_t>(row + h), static_cast<lxw_col_t>(col), centred);
            }
            if (c.Row == h) {
                // Only single-column headings widen their column; otherwise a heading spanning
                // several columns would make one column wide.
                if (c.LastCol == c.Col)
                    widen(c.Col, c.Text);
                if (c.LastCol > c.Col || c.LastRow > c.Row)
                    merges.append({row + c.Row, c.Col, row + c.LastRow, c.LastCol, c.Text.toUtf8(), centred});
            }
        }
        for (int col = 0; col < in.cols(); ++col)
            if (!written[col])
                worksheet_write_blank(ws, static_cast<lxw_row_t>(row + h), static_cast<lxw_col_t>(col), centred);
        mergeEndingAt(row + h);
    }
    // row now points at the first data row: 0, plus 1 for a title, plus the heading rows.
    row += heads.Rows;

    if (!in.start())
        return false;
    for (int r = 0; r < in.rows(); ++r, ++row) {
        // The limit counts the title and heading rows too, since row is the sheet row index.
        if (row >= LXW_ROW_MAX)
            throw Error(QStringLiteral("数据超过工作簿的行数上限（%1 行），无法导出").arg(LXW_ROW_MAX));
        for (int c = 0; c < in.cols(); ++c) {
            const Cell cell = in.cell(r, c);
            const auto wr = static_cast<lxw_row_t>(row);
            const auto wc = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
            case Cell::Empty: worksheet_write_blank(ws, wr, wc, text); break;
            case Cell::Number: check(worksheet_write_number(ws, wr, wc, cell.number, numbers[c]), row, c); break;
            case Cell::Date:
                check(worksheet_write_number(ws, wr, wc, cell.number, cell.withTime ? dateTime : dates[c]), row, c);
                break;
            case Cell::Text: {
                // Text is trimmed before writing, and text made only of spaces becomes a blank
                // cell.
                const QString s = cell.text.trimmed();
                if (s.isEmpty())
                    worksheet_write_blank(ws, wr, wc, text);
                else
                    check(worksheet_write_string(ws, wr, wc, s.toUtf8().constData(), text), row, c);
                break;
            }
            }
            // Width uses the display text for every kind, so a date column is as wide as its
            // yyyy-MM-dd text, not its serial.
            widen(c, cell.text.trimmed());
        }
        if (!in.rowDone(r + 1))
            return false;
    }
    if (!options.Footer.isEmpty()) {
        for (int c = 0; c < in.cols(); ++c) {
            // value() gives an empty string past the footer's end, so each column gets a footer
            // cell.
            const QString f = options.Footer.value(c);
            check(worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(c),
                                         f.toUtf8().constData(), text),
                  row, c);
            widen(c, f);
        }
    }
    // Example: a widest text of 10 GBK bytes gives 10 × 1.1 + 2 = 13. An empty column gets the
    // minimum of 6, and a very long one stops at 80.
    for (int c = 0; c < in.cols(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), fittedWidth(widths[c]), nullptr);
    // Errors from writing the workbook become zq::Error and reach writeWorkbook's handler.
    book.close();
    return true;
}

// The workbook is written next to its place under a name of its own and
// renamed over the target, so a failure or a cancel leaves no file behind.
bool writeWorkbook(const Reader& in, const QString& path, const TExportOptions& options)
{
    const QFileInfo target(path);
    // The dot-prefixed name sits in the target's directory, and QTemporaryFile puts six random
    // characters in place of XXXXXX.
    QTemporaryFile aside(target.absolutePath() + u"/."_qs + target.fileName() + u".XXXXXX"_qs);
    if (!aside.open())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, aside.errorString()));
    // Only the reserved name is needed; libxlsxwriter opens the path itself when it writes.
    aside.close();
    bool done = false;
    // Errors are rethrown with the target path. The temporary file is removed during unwinding,
    // since auto-removal is still on.
    try {
        done = writeWorkbookTo(in, aside.fileName(), options);
    } catch (const Error& e) {
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, e.message()));
    }
    // On cancel the temporary file is removed when aside goes out of scope.
    if (!done)
        return false;
    // The name aside is private to its owner; the export gets the permissions
    // of the file it replaces, or those a new file of the user gets.
    QFile::setPermissions(aside.fileName(), target.exists() ? target.permissions()
                                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // On failure aside still removes the temporary file, and errno's text is added to the message.
    if (std::rename(QFile::encodeName(aside.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // Auto-removal is turned off only after the rename, once the name belongs to the exported
    // file.
    aside.setAutoRemove(false);
    return true;
}

} // namespace

// Builds the heading cells one row at a time, using cover to find the cell already spanning the
// column to the left.
THeadingLayout HeadingLayout(const QStringList& titles)
{
    THeadingLayout out;
    QList<QStringList> levels;
    for (const QString& t : titles) {
        levels.append(t.split(u'|'));
        // Rows is the deepest level count. Example: titles A|B, A|C and D give 2 rows, with A
        // across columns 0–1, B and C under it, and D spanning both rows in column 2.
        out.Rows = std::max(out.Rows, static_cast<int>(levels.back().size()));
    }
    // cells[row][col]: index into out.Cells of the cell covering it, or -1.
    QList<QList<int>> cover(out.Rows, QList<int>(titles.size(), -1));
    for (int row = 0; row < out.Rows; ++row) {
        for (int col = 0; col < titles.size(); ++col) {
            const QStringList& lv = levels[col];
            const int last = static_cast<int>(lv.size()) - 1;
            if (row > last)
                continue; // covered by the last level merged down
            const bool upper = row < last;
            // An upper level joins the cell to its left when that column has the
            // same levels down to here and this one is an upper level there too.
            if (upper && col > 0 && cover[row][col - 1] >= 0) {
                const QStringList& left = levels[col - 1];
                // Joins only when the left column also has a deeper level below this row and
                // agrees on every level down to it, so equal texts under different parents stay
                // apart.
                if (left.size() - 1 > row && left.mid(0, row + 1) == lv.mid(0, row + 1)) {
                    THeadingCell& c = out.Cells[cover[row][col - 1]];
                    // The left cell must be a one-row upper cell; a last level merged down is
                    // never extended across.
                    if (c.Row == row && c.LastRow == row) {
                        c.LastCol = col;
                        cover[row][col] = cover[row][col - 1];
                        continue;
                    }
                }
            }
            THeadingCell c;
            c.Row = row;
            c.Col = c.LastCol = col;
            // A column's last level stretches down to the bottom heading row; upper levels stay
            // one row tall.
            c.LastRow = upper ? row : out.Rows - 1;
            c.Text = lv[row];
            cover[row][col] = static_cast<int>(out.Cells.size());
            out.Cells.append(c);
        }
    }
    return out;
}

// Example: 'Q1:sales' loses the colon and both apostrophes and becomes Q1sales.
QString SheetName(const QString& text)
{
    QString s;
    for (QChar ch : text)
        if (!QStringView(u"[]:*?/\\").contains(ch) && ch.isPrint())
            s += ch;
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    // 31 characters, a surrogate pair counted once and never cut in half.
    QList<uint> chars = s.toUcs4();
    if (chars.size() > 31)
        s = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 31);
    // Cutting to 31 characters can expose an apostrophe at the new end, so the end is stripped
    // again.
    while (s.endsWith(u'\''))
        s.chop(1);
    // A name made only of spaces also becomes Sheet1, but other names keep their surrounding
    // spaces.
    return s.trimmed().isEmpty() ? u"Sheet1"_qs : s;
}

TExportFormat ExportFormatOfFile(const QString& path)
{
    // The suffix check ignores case: REPORT.XLSX gives Workbook, and xls also goes to the xlsx
    // writer.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"txt")
        return TExportFormat::Text;
    if (ext == u"csv")
        return TExportFormat::Csv;
    if (ext == u"htm" || ext == u"html")
        return TExportFormat::Html;
    if (ext == u"rtf")
        return TExportFormat::Rtf;
    if (ext == u"xlsx" || ext == u"xls")
        return TExportFormat::Workbook;
    throw Error(QStringLiteral("不支持的导出文件类型：") + path);
}

// Unlike the CSV export, fields are not neutralised, lines end with LF only, and the output is
// plain UTF-8. Rows are read without any progress calls.
QByteArray TableCsv(const QAbstractItemModel& model)
{
    const TExportOptions none;
    const Reader in(model, none);
    QString text;
    for (int c = 0; c < in.cols(); ++c)
        text += (c ? u","_qs : QString()) + csvField(in.titles[c]);
    text += u'\n';
    for (int r = 0; r < in.rows(); ++r) {
        for (int c = 0; c < in.cols(); ++c)
            text += (c ? u","_qs : QString()) + csvField(in.cell(r, c).text);
        text += u'\n';
    }
    return text.toUtf8();
}

// The Reader keeps a reference to options, which stays valid for the whole call.
bool ExportTable(const QAbstractItemModel& model, const QString& path, TExportFormat format,
                 const TExportOptions& options)
{
    const Reader in(model, options);
    switch (format) {
    case TExportFormat::Text: return writeDelimited(in, path, options, false);
    case TExportFormat::Csv: return writeDelimited(in, path, options, true);
    case TExportFormat::Html: return writeHtml(in, path, options);
    case TExportFormat::Rtf: return writeRtf(in, path, options);
    case TExportFormat::Workbook: return writeWorkbook(in, path, options);
    }
    // Reached only for a value outside the enum's named cases, such as a cast integer.
    throw Error(QStringLiteral("不支持的导出格式"));
}

QString ExportFileName(const QDateTime& now, const QString& title)
{
    // A two-digit year, then month, day, hours, minutes and seconds: twelve digits after the
    // underscore.
    return title + u'_' + now.toString(QStringLiteral("yyMMddHHmmss"));
}

} // namespace zq

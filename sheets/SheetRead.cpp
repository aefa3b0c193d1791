// The three spreadsheet readers. Whatever the file holds, the result is text
// cells: numbers as their shortest text, dates as "yyyy-mm-dd", so that the
// same sheet saved as .xls, .xlsx or .csv gives the same cells.
#include "Sheet.h"

#include "base/AtomicFile.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "base/Rounding.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <freexl.h>
#include <zip.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace zq {
namespace {

// A part of an .xlsx larger than this is refused, and so is a workbook whose
// parts read add up to more: a small file that inflates to gigabytes (or
// names one large part for many sheets) must not fill the memory.
constexpr zip_uint64_t kMaxPartBytes = 256u * 1024 * 1024;
constexpr zip_uint64_t kMaxWorkbookBytes = 512u * 1024 * 1024;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A date serial as the readers show it: the day, and the time only when there is one.
QString dateText(double serial)
{
    const QDateTime dt = serialToDateTime(serial);
    if (!dt.isValid())
        return numberToText(serial);
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The time of day of a serial, to the nearest second, as "HH:mm:ss".
QString timeText(double serial)
{
    const std::int64_t seconds = roundToInt64((serial - std::floor(serial)) * 86400.0) % 86400;
    return QTime(0, 0).addSecs(static_cast<int>(seconds)).toString(QStringLiteral("HH:mm:ss"));
}

// ---- .csv -----------------------------------------------------------------

} // namespace

QString SheetNumberText(double x)
{
    // Whole numbers up to 2^53 are exact: all their digits, as the sheet shows
    // them in a wide column (an account or ID number), never "1.2E+15".
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) <= 9007199254740992.0)
        return QString::number(static_cast<qint64>(x));
    return numberToText(x);
}

int SheetIndex(const QStringList& names, const QString& which)
{
    if (which.isEmpty())
        return names.isEmpty() ? -1 : 0;
    bool ok = false;
    const int n = which.toInt(&ok);
    if (ok) {
        if (n < 1 || n > names.size())
            throw Error(QStringLiteral("工作簿只有 %1 个工作表，没有第 %2 个").arg(names.size()).arg(which));
        return n - 1;
    }
    const qsizetype i = names.indexOf(which);
    if (i < 0)
        throw Error(QStringLiteral("工作簿中没有名为“%1”的工作表").arg(which));
    return static_cast<int>(i);
}

TWorkbook ReadCsv(QByteArrayView bytes)
{
    TDecodedText decoded = decodeTextFileNamed(bytes);
    const QString& text = decoded.Text;
    TSheet sheet;
    sheet.Name = QStringLiteral("Sheet1");
    int row = 0, column = 0;
    int line = 1, quoteLine = 0; // lines of the file, for the messages
    QString cell;
    // A quote opens a quoted field only as the field's first character; one
    // anywhere else is text (钢管 3" 规格). A quoted field ends at a lone quote,
    // which only a comma, a line end or the end of the file may follow.
    enum { Start, Plain, Quoted, Closed } state = Start;
    bool any = false;
    auto endCell = [&] {
        sheet.SetCell(row, column, cell);
        cell.clear();
        ++column;
        state = Start;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const bool lineEnd = ch == u'\n' || ch == u'\r';
        if (lineEnd && ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        any = true;
        if (state == Quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    state = Closed;
                }
            } else {
                cell += lineEnd ? QChar(u'\n') : ch;
            }
        } else if (ch == u',') {
            endCell();
        } else if (lineEnd) {
            endCell();
            ++row;
            column = 0;
            any = false;
        } else if (state == Closed) {
            throw Error(QStringLiteral("第 %1 行的引号无法识别：引号括起的内容之后还有“%2”，请在表格程序里检查后另存")
                            .arg(line)
                            .arg(ch));
        } else if (ch == u'"' && state == Start) {
            state = Quoted;
            quoteLine = line;
        } else {
            cell += ch;
            state = Plain;
        }
        if (lineEnd)
            ++line;
    }
    if (state == Quoted)
        throw Error(QStringLiteral("第 %1 行开始的引号没有结束，请在表格程序里检查后另存").arg(quoteLine));
    if (any)
        endCell();
    TWorkbook book;
    book.Sheets.append(std::move(sheet));
    book.Encoding = std::move(decoded.Encoding);
    return book;
}

namespace {

// ---- .xlsx ----------------------------------------------------------------

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

class XlsxPackage {
public:
    explicit XlsxPackage(QByteArrayView bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (src) {
            m_zip.reset(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
            if (!m_zip)
                zip_source_free(src);
        }
        zip_error_fini(&error);
        if (!m_zip)
            throw Error(QStringLiteral("不是有效的 .xlsx 工作簿（文件已损坏，或有密码保护）"));
    }

    bool Has(const QString& name) const { return zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0) >= 0; }

    QByteArray Read(const QString& name)
    {
        const QByteArray n = name.toUtf8();
        zip_file_t* f = zip_fopen(m_zip.get(), n.constData(), 0);
        if (!f)
            throw Error(QStringLiteral("工作簿缺少“%1”或已损坏").arg(name));
        QByteArray data;
        char buf[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
            m_total += zip_uint64_t(got);
            if (zip_uint64_t(data.size()) + zip_uint64_t(got) > kMaxPartBytes || m_total > kMaxWorkbookBytes) {
                zip_fclose(f);
                throw Error(QStringLiteral("工作簿中的“%1”太大").arg(name));
            }
            data.append(buf, got);
        }
        zip_fclose(f);
        if (got < 0)
            throw Error(QStringLiteral("工作簿中的“%1”已损坏").arg(name));
        return data;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    zip_uint64_t m_total = 0; // bytes expanded so far, all parts together
};

void checkXml(const QXmlStreamReader& xml, const QString& part)
{
    if (xml.hasError())
        throw Error(QStringLiteral("工作簿中的“%1”已损坏：%2").arg(part, xml.errorString()));
}

// The text of an <si> or <is> element: its <t> and the <t> of its runs, not
// the phonetic guides (<rPh>).
QString richText(QXmlStreamReader& xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && !phonetic)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// How a cell style shows a number: the readers normalise dates to
// "yyyy-mm-dd" (with the time when there is one) and keep the digits a
// zero-padded format ("000000", a postal code) shows; other formats leave the
// number in its shortest text, so that the .xls, .xlsx and .csv of one sheet
// give the same cells.
struct CellFormat {
    enum Kind : std::uint8_t { General, Date, DateTime, Time } kind = General;
    int minDigits = 0; // General: the integer part padded with zeros to this many digits
};

// Built-in formats: 14-17, 27-31, 36, 50-54, 57-58 show a day; 22 a day and
// a time; 18-21, 32-35, 45-47, 55-56 a time only (zh-CN numbering); 1 is "0".
CellFormat builtinFormat(int id)
{
    if (id == 22)
        return {CellFormat::DateTime};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return {CellFormat::Time};
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return {CellFormat::Date};
    return {};
}

// A custom format code: its first section read outside quotes, brackets
// ([Red], [$-804]; [h] counts as hours) and escaped characters. y and d show a
// day, h and s a time, m either (a month unless next to h or s). A section of
// zeros only ("000000", "00000.00") pads the integer part.
CellFormat customFormat(const QString& code)
{
    bool day = false, time = false, month = false, quote = false;
    QString plain; // the section without literals
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quote = !quote;
        } else if (quote) {
            continue;
        } else if (c == u';') {
            break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's')
                && inside.count(inside[0]) == inside.size())
                time = true; // elapsed time: [h], [mm], [ss]
            if (close < 0)
                break;
            i = close;
        } else {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'd' || l == u'e')
                day = true;
            else if (l == u'h' || l == u's')
                time = true;
            else if (l == u'm')
                month = true;
            plain += c;
        }
    }
    if (month && !time)
        day = true; // "m" with no hour or second beside it is the month
    if (day && time)
        return {CellFormat::DateTime};
    if (day)
        return {CellFormat::Date};
    if (time)
        return {CellFormat::Time};
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = point < 0 ? plain : plain.left(point);
    const QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    if (whole.size() >= 2 && whole.count(u'0') == whole.size() && fraction.count(u'0') == fraction.size())
        return {CellFormat::General, static_cast<int>(whole.size())};
    return {};
}

// The format of every cell style (the s attribute).
QList<CellFormat> cellFormats(XlsxPackage& zip)
{
    const QString part = QStringLiteral("xl/styles.xml");
    QList<CellFormat> styles;
    if (!zip.Has(part))
        return styles;
    const QByteArray bytes = zip.Read(part);
    QXmlStreamReader xml(bytes);
    QHash<int, QString> custom;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                              xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                styles.append(custom.contains(id) ? customFormat(custom.value(id)) : builtinFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    checkXml(xml, part);
    return styles;
}

// A number as its cell format shows it. Serials count days from 1899-12-30 in
// the 1900 date system except below 61: the system counts a 29 February 1900
// (serial 60) that never was, so 1 is 1900-01-01.
QString formattedNumber(double x, const CellFormat& f, bool date1904)
{
    if (f.kind == CellFormat::General) {
        QString text = SheetNumberText(x);
        if (f.minDigits > 0) {
            const bool negative = text.startsWith(u'-');
            const qsizetype digits = text.indexOf(u'.') < 0 ? text.size() : text.indexOf(u'.');
            const qsizetype have = digits - (negative ? 1 : 0);
            if (have < f.minDigits && !text.contains(u'E'))
                text.insert(negative ? 1 : 0, QString(f.minDigits - have, u'0'));
        }
        return text;
    }
    if (!(x >= 0) || x >= 2958466) // before the first day or after 9999-12-31: as a number
        return SheetNumberText(x);
    if (f.kind == CellFormat::Time || x < 1) // no day to show
        return timeText(x);
    if (date1904)
        return dateText(x + 1462);
    if (x >= 60 && x < 61) {
        const QString time = x > 60 ? u' ' + timeText(x) : QString();
        return QStringLiteral("1900-02-29") + (time == u" 00:00:00" ? QString() : time);
    }
    return dateText(x < 60 ? x + 1 : x);
}

QStringList sharedStrings(XlsxPackage& zip)
{
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    QStringList strings;
    if (!zip.Has(part))
        return strings;
    const QByteArray bytes = zip.Read(part);
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.append(richText(xml));
    }
    checkXml(xml, part);
    return strings;
}

// "B12" as 0-based column and row; false when it is not a cell reference.
bool parseCellRef(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && c <= kSheetMaxColumns)
        c = c * 26 + (ref[i++].unicode() - u'A' + 1);
    const qsizetype letters = i;
    while (i < ref.size() && ref[i].isDigit() && r <= kSheetMaxRows)
        r = r * 10 + ref[i++].digitValue();
    if (letters == 0 || i == letters || i != ref.size() || c > kSheetMaxColumns || r < 1 || r > kSheetMaxRows)
        return false;
    row = static_cast<int>(r - 1);
    column = static_cast<int>(c - 1);
    return true;
}

TSheet readXlsxSheet(XlsxPackage& zip, const QString& part, const QStringList& strings,
                     const QList<CellFormat>& formats, bool date1904)
{
    const QByteArray bytes = zip.Read(part);
    QXmlStreamReader xml(bytes);
    TSheet sheet;
    int row = -1, column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = r.toInt(&ok);
            if (!r.isEmpty() && (!ok || n < 1 || n > kSheetMaxRows))
                throw Error(QStringLiteral("工作表的行号“%1”无效").arg(r.left(20)));
            row = r.isEmpty() ? row + 1 : n - 1;
            column = -1;
        } else if (xml.name() == u"c") {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            int r = std::max(row, 0), c = column + 1;
            if (!ref.isEmpty() && !parseCellRef(ref, r, c))
                throw Error(QStringLiteral("工作表的单元格位置“%1”无效").arg(ref.left(20)));
            row = r;
            column = c;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value, text;
            bool hasInline = false, hasValue = false, hasFormula = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"v") {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == u"f") {
                        hasFormula = true;
                    } else if (xml.name() == u"is") {
                        text = richText(xml);
                        hasInline = true;
                    }
                } else if (xml.isEndElement() && xml.name() == u"c") {
                    break;
                }
            }
            // A formula saved without its result (written by a program that
            // does not calculate): its cell would read empty, a wrong value.
            if (hasFormula && !hasValue && !hasInline)
                throw Error(QStringLiteral("单元格 %1%2 的公式没有保存计算结果：请在表格程序里打开并重新保存该文件")
                                .arg(SheetColumnName(c))
                                .arg(r + 1));
            if (type == u"s") {
                bool ok = false;
                const int k = value.trimmed().toInt(&ok);
                if (!ok || k < 0 || k >= strings.size())
                    throw Error(QStringLiteral("单元格 %1%2 引用的文本不存在").arg(SheetColumnName(c)).arg(r + 1));
                text = strings[k];
            } else if (type == u"inlineStr" || hasInline) {
                // the text is in <is>
            } else if (type == u"b") {
                text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"d") {
                text = value.left(10);
                if (value.size() > 10 && !value.mid(10).startsWith(QStringLiteral("T00:00:00")))
                    text = value.left(19).replace(u'T', u' ');
            } else if (type == u"n" || type.isEmpty()) {
                if (const std::optional<double> x = parseNumber(value)) {
                    const CellFormat f = style >= 0 && style < formats.size() ? formats[style] : CellFormat{};
                    text = formattedNumber(*x, f, date1904);
                } else {
                    text = value;
                }
            } else {
                text = value; // formula strings and errors as they show
            }
            sheet.SetCell(r, c, text);
        }
    }
    checkXml(xml, part);
    return sheet;
}

// A relationship target relative to xl/ ("worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml").
QString partName(const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

} // namespace

TWorkbook ReadXlsx(QByteArrayView bytes, const QString& onlySheet)
{
    XlsxPackage zip(bytes);
    const QString wbPart = QStringLiteral("xl/workbook.xml"), relPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    QHash<QString, QString> targets;
    {
        const QByteArray rels = zip.Read(relPart);
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               xml.attributes().value(QLatin1String("Target")).toString());
        }
        checkXml(xml, relPart);
    }
    QList<std::pair<QString, QString>> sheets; // name, part
    bool date1904 = false;
    {
        const QByteArray wb = zip.Read(wbPart);
        QXmlStreamReader xml(wb);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id") // r:id, whatever the prefix
                        id = a.value().toString();
                if (!targets.contains(id))
                    throw Error(QStringLiteral("工作簿中工作表“%1”的位置缺失")
                                    .arg(xml.attributes().value(QLatin1String("name")).toString()));
                sheets.append({xml.attributes().value(QLatin1String("name")).toString(), partName(targets.value(id))});
            }
        }
        checkXml(xml, wbPart);
    }
    if (sheets.isEmpty())
        throw Error(QStringLiteral("工作簿中没有工作表"));
    QStringList names;
    for (const auto& sheet : sheets)
        names.append(sheet.first);
    const int only = onlySheet.isEmpty() ? -1 : SheetIndex(names, onlySheet);
    const QStringList strings = sharedStrings(zip);
    const QList<CellFormat> formats = cellFormats(zip);
    TWorkbook book;
    QHash<QString, TSheet> read; // a part named by several sheets is read once
    for (int i = 0; i < sheets.size(); ++i) {
        const auto& [name, part] = sheets[i];
        TSheet s;
        if (only < 0 || i == only) {
            if (!read.contains(part))
                read.insert(part, readXlsxSheet(zip, part, strings, formats, date1904));
            s = read.value(part);
        }
        s.Name = name;
        book.Sheets.append(std::move(s));
    }
    return book;
}

// ---- .xls -----------------------------------------------------------------

namespace {

TWorkbook readXlsHere(const QString& path, const QString& onlySheet)
{
    const void* handle = nullptr;
    struct Closer {
        const void*& h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{handle};
    const QByteArray local = QFile::encodeName(path);
    const int rc = freexl_open(local.constData(), &handle);
    if (rc == FREEXL_FILE_NOT_FOUND)
        throw Error(QStringLiteral("无法打开文件“%1”").arg(native(path)));
    if (rc != FREEXL_OK)
        throw Error(QStringLiteral("不是有效的 .xls 工作簿（可能是改了扩展名的其他文件，或文件已损坏）"));
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw Error(QStringLiteral("工作簿有密码保护：请先在表格程序里去掉密码并另存"));
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        throw Error(QStringLiteral("工作簿中没有工作表"));
    TWorkbook book;
    for (unsigned short s = 0; s < count; ++s) {
        TSheet sheet;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, s, &name) == FREEXL_OK && name)
            sheet.Name = QString::fromUtf8(name);
        book.Sheets.append(std::move(sheet));
    }
    QStringList names;
    for (const TSheet& sheet : book.Sheets)
        names.append(sheet.Name);
    const int only = onlySheet.isEmpty() ? -1 : SheetIndex(names, onlySheet);
    for (unsigned short s = 0; s < count; ++s) {
        if (only >= 0 && s != only)
            continue;
        TSheet& sheet = book.Sheets[s];
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK)
            throw Error(QStringLiteral("工作簿已损坏：无法读取第 %1 个工作表").arg(s + 1));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            throw Error(QStringLiteral("工作簿已损坏：无法读取第 %1 个工作表").arg(s + 1));
        // The format caps a sheet at 65536 rows of 256 columns; only the cells
        // that hold something count against the limits.
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                QString text;
                switch (v.type) {
                case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = SheetNumberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_TIME:
                    text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                    break;
                case FREEXL_CELL_DATETIME:
                    text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                    if (text.endsWith(QStringLiteral(" 00:00:00")))
                        text.chop(9);
                    break;
                default: break;
                }
                sheet.SetCell(static_cast<int>(r), c, text);
            }
    }
    return book;
}

// How long a workbook may take to read before it is taken for a damaged one.
constexpr int kXlsSeconds = 120;

void writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

// freexl reads past its buffers on some damaged files (found by fuzzing: a
// string longer than its record is converted from the stack). It therefore
// reads in a child process that hands back the cells: a file that makes it
// crash, or hang, is refused like any damaged file and the program goes on.
TWorkbook ReadXls(const QString& path, const QString& onlySheet)
{
    const QString damaged = QStringLiteral("不是有效的 .xls 工作簿（文件已损坏）");
    int fds[2];
    if (::pipe(fds) != 0)
        throw Error(QStringLiteral("无法读取工作簿：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(QStringLiteral("无法读取工作簿：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            try {
                const TWorkbook book = readXlsHere(path, onlySheet);
                out << quint8(1) << qint32(book.Sheets.size());
                // The cells that hold something, each with its place: a few
                // cells far apart cost no more than a few cells.
                for (const TSheet& sheet : book.Sheets) {
                    const int rows = sheet.UsedRows(), columns = sheet.UsedColumns();
                    out << sheet.Name << qint32(rows) << qint32(columns);
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < columns; ++c)
                            if (const QString text = sheet.Cell(r, c); !text.isEmpty())
                                out << qint32(r) << qint32(c) << text;
                    out << qint32(-1);
                }
            } catch (const Error& e) {
                out << quint8(0) << e.message();
            }
        }
        writeAll(fds[1], bytes);
        ::_exit(0); // nothing of the parent's (files, database, windows) is touched on the way out
    }
    ::close(fds[1]);
    QByteArray bytes;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const qint64 left = qint64(kXlsSeconds) * 1000 - clock.elapsed();
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw Error(QStringLiteral("读取工作簿超过 %1 秒，文件可能已损坏").arg(kXlsSeconds));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error(damaged);
    QDataStream in(bytes);
    quint8 ok = 0;
    in >> ok;
    if (!ok) {
        QString message;
        in >> message;
        throw Error(in.status() == QDataStream::Ok ? message : damaged);
    }
    qint32 count = 0;
    in >> count;
    TWorkbook book;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TSheet sheet;
        qint32 rows = 0, columns = 0;
        in >> sheet.Name >> rows >> columns;
        CheckSheetSize(rows, columns);
        for (;;) {
            qint32 r = -1, c = -1;
            in >> r;
            if (r < 0 || in.status() != QDataStream::Ok)
                break;
            QString text;
            in >> c >> text;
            if (r >= rows || c < 0 || c >= columns)
                throw Error(damaged);
            sheet.SetCell(r, c, text);
        }
        book.Sheets.append(std::move(sheet));
    }
    if (in.status() != QDataStream::Ok || book.Sheets.size() != count)
        throw Error(damaged);
    return book;
}

TWorkbook ReadWorkbook(const QString& path, const QString& onlySheet)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    try {
        if (ext == u"xls") {
            if (!QFileInfo(path).isFile())
                throw Error(QStringLiteral("文件不存在"));
            return ReadXls(path, onlySheet);
        }
        if (ext == u"xlsx")
            return ReadXlsx(readWholeFile(path), onlySheet);
        if (ext == u"csv")
            return ReadCsv(readWholeFile(path));
    } catch (const Error& e) {
        throw Error(QStringLiteral("无法读取表格文件“%1”：%2").arg(native(path), e.message()));
    }
    throw Error(QStringLiteral("不支持的表格文件“%1”：只能打开 .xls、.xlsx 和 .csv 文件").arg(native(path)));
}

} // namespace zq

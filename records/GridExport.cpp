/*
 * Writes a table model to a file and picks the export format from the file's extension. Only CSV
 * is written so far; the other formats throw. The file is written through writeFileAtomic.
 */
#include "GridExport.h"

#include "base/AtomicFile.h"
#include "base/Error.h"

#include <QFileInfo>

namespace zq {

namespace {

QString CsvField(QString s)
{
    // Fields holding a comma, quote or line break are quoted, with inner quotes doubled, so a"b
    // becomes "a""b".
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(u"\""_qs, u"\"\""_qs);
        return u'"' + s + u'"';
    }
    return s;
}

QString CellText(const QVariant& v) { return v.toString(); }

} // namespace

TExportFormat ExportFormatOfFile(const QString& path)
{
    // The extension is lowercased, so DATA.CSV maps to Csv.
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

QByteArray TableCsv(const QAbstractItemModel& model)
{
    // The first row holds the horizontal headers, and each row ends with a newline; the text is
    // saved as UTF-8.
    QString text;
    const int cols = model.columnCount();
    for (int c = 0; c < cols; ++c)
        text += (c ? u","_qs : QString()) + CsvField(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    text += u'\n';
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < cols; ++c)
            text += (c ? u","_qs : QString()) + CsvField(CellText(model.data(model.index(r, c), Qt::EditRole)));
        text += u'\n';
    }
    return text.toUtf8();
}

bool ExportTable(const QAbstractItemModel& model, const QString& path, TExportFormat format,
                 const TExportOptions& options)
{
    if (format != TExportFormat::Csv)
        throw Error(QStringLiteral("此导出格式尚未实现"));
    writeFileAtomic(path, TableCsv(model));
    return true;
}

QString ExportFileName(const QDateTime& now, const QString& title)
{
    // The name is the title, an underscore, then twelve digits running from a two-digit year down
    // to seconds.
    return title + u'_' + now.toString(QStringLiteral("yyMMddHHmmss"));
}

} // namespace zq

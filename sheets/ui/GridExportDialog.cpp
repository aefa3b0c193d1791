/*
 * Runs a grid export as a fixed sequence of questions, all asked through a TExportQuestions so
 * that tests can script them. ExportGrid stops on an empty model and then asks the mode. In direct
 * mode all five formats are offered; otherwise only the workbook is offered. It then asks for the
 * file and runs ExportTable with a progress callback that merges the questions' progress with the
 * caller's. The progress dialog is ended on every path, and then the file is offered or opened.
 * TWidgetExportQuestions answers with real Qt dialogs and keeps one lazily made progress dialog,
 * which holds a wait cursor until EndProgress. Errors of type zq::Error and std::exception are
 * shown, never rethrown.
 */
#include "GridExportDialog.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/UserFolders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <exception>

namespace zq {

namespace {

struct FormatEntry {
    TExportFormat format;
    const char16_t* filter;
    const char16_t* extension;
};
// The save dialog's entries, in the order of the formats. The rich-text entry
// says ".rtf", the extension it writes.
const FormatEntry kFormats[] = {
    {TExportFormat::Text, u"文本文件 (*.txt)", u".txt"},
    {TExportFormat::Csv, u"Excel文件,逗号分隔 (*.csv)", u".csv"},
    {TExportFormat::Html, u"网页 (*.htm)", u".htm"},
    {TExportFormat::Rtf, u"Word文件 (*.rtf)", u".rtf"},
    {TExportFormat::Workbook, u"Excel文件 (*.xlsx)", u".xlsx"},
};

const QString kCaption = QStringLiteral("提示");

// Asks for the file; empty when the user gave up. The extension of the format
// is appended when the typed name has none, and only then is the existing
// file question asked, about the file that will really be replaced.
QString chooseFile(TExportQuestions& q, const QString& proposed, const QStringList& filters, int& filter,
                   const QList<int>& formats)
{
    // A filter of -1 means the dialog returned an entry text missing from the list, so that choice
    // is treated as a cancel.
    const QString path = q.AskSaveFile(proposed, filters, filter);
    if (path.isEmpty() || filter < 0 || filter >= formats.size())
        return {};
    QString file = path;
    // For example, "report" with the workbook entry becomes "report.xlsx". A typed "report.txt"
    // stays as it is, whatever entry was chosen.
    if (QFileInfo(file).suffix().isEmpty())
        file += QString::fromUtf16(kFormats[formats[filter]].extension);
    // AskSaveFile suppresses the dialog's own overwrite prompt, so this is the only overwrite
    // question, and it names the completed file.
    if (QFileInfo::exists(file)
        && !q.AskYesNo(QStringLiteral("已存在文件（%1），是否覆盖？").arg(QFileInfo(file).fileName()), true))
        return {};
    return file;
}

} // namespace

void ExportGrid(QWidget* parent, const QAbstractItemModel& model, const TExportOptions& options,
                TExportQuestions* questions)
{
    TWidgetExportQuestions real(parent);
    // The widget answerer is always constructed, even when the caller supplies questions. Its
    // destructor's EndProgress does nothing unless its own Progress ran.
    TExportQuestions& q = questions ? *questions : real;
    try {
        if (model.rowCount() == 0) {
            q.ShowInfo(QStringLiteral("没有数据无法导出。"));
            return;
        }
        const TExportQuestions::Mode mode = q.AskMode();
        if (mode == TExportQuestions::Mode::Cancel)
            return;
        const bool direct = mode == TExportQuestions::Mode::Direct;
        QStringList filters;
        QList<int> formats;
        // formats maps each offered entry to its index in kFormats: five entries in direct mode,
        // one otherwise.
        for (int i = 0; i < int(std::size(kFormats)); ++i)
            if (direct || kFormats[i].format == TExportFormat::Workbook) {
                filters.append(QString::fromUtf16(kFormats[i].filter));
                formats.append(i);
            }
        // The workbook is the last entry of kFormats, so the last filter is the workbook in both
        // modes: index 4 in direct mode, 0 otherwise.
        int filter = static_cast<int>(filters.size()) - 1; // the workbook, as the dialog proposes
        const QString title = options.Title.isEmpty() ? QStringLiteral("导出数据") : options.Title;
        const QString file = chooseFile(q, ExportFileName(serialToDateTime(clock().now()), title), filters, filter,
                                        formats);
        if (file.isEmpty())
            return;
        TExportOptions o = options;
        if (!direct && o.Title.isEmpty())
            o.Title = title;
        // The lambda captures q and options by reference, which holds only because ExportTable
        // finishes inside this call. Once q reports a cancel, the short-circuit skips the caller's
        // callback.
        o.Progress = [&q, &options](int done, int total) {
            return q.Progress(done, total) && (!options.Progress || options.Progress(done, total));
        };
        bool written = false;
        // EndProgress must run before the catch below shows the error, so the progress dialog and
        // wait cursor are gone first.
        try {
            written = ExportTable(model, file, kFormats[formats[filter]].format, o);
        } catch (...) {
            q.EndProgress();
            throw;
        }
        q.EndProgress();
        if (!written)
            return; // cancelled: nothing was left at the path
        // Direct mode asks first, defaulting to No. Workbook mode opens the file without asking.
        if (direct && !q.AskYesNo(QStringLiteral("文件已导出，现在打开吗？"), false))
            return;
        if (!q.OpenFile(file))
            q.ShowError(QStringLiteral("没有能打开文件“%1”的程序。").arg(QFileInfo(file).fileName()));
    } catch (const Error& e) {
        q.ShowError(e.message());
    } catch (const std::exception& e) {
        q.ShowError(QString::fromLocal8Bit(e.what()));
    }
}

TWidgetExportQuestions::TWidgetExportQuestions(QWidget* parent) : m_parent(parent) {}

TWidgetExportQuestions::~TWidgetExportQuestions() { EndProgress(); }

void TWidgetExportQuestions::ShowInfo(const QString& text) { QMessageBox::information(m_parent, kCaption, text); }

void TWidgetExportQuestions::ShowError(const QString& text) { QMessageBox::critical(m_parent, kCaption, text); }

bool TWidgetExportQuestions::AskYesNo(const QString& text, bool defaultNo)
{
    return QMessageBox::question(m_parent, kCaption, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultNo ? QMessageBox::No : QMessageBox::Yes)
           == QMessageBox::Yes;
}

TExportQuestions::Mode TWidgetExportQuestions::AskMode()
{
    const auto answer = QMessageBox::question(m_parent, QStringLiteral("请选择导出模式"),
                                              QStringLiteral("点“是”直接导出，点“否”OLE方式导出。"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes ? Mode::Direct : answer == QMessageBox::No ? Mode::Workbook : Mode::Cancel;
}

QString TWidgetExportQuestions::AskSaveFile(const QString& proposed, const QStringList& filters, int& filter)
{
    // An out-of-range filter gives an empty string, so no entry is preselected.
    QString selected = filters.value(filter);
    const QString path = QFileDialog::getSaveFileName(m_parent, QStringLiteral("导出"), zq::inDocuments(proposed),
                                                      filters.join(u";;"), &selected,
                                                      QFileDialog::DontConfirmOverwrite);
    filter = static_cast<int>(filters.indexOf(selected));
    return path;
}

bool TWidgetExportQuestions::Progress(int done, int total)
{
    // The dialog and override cursor are made together on the first call and dropped together in
    // EndProgress, keeping the cursor push and pop paired.
    if (!m_progress) {
        m_progress = new QProgressDialog(QStringLiteral("正在导出，请稍候......"), QStringLiteral("取消"), 0, total,
                                         m_parent);
        m_progress->setWindowTitle(kCaption);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(500);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_progress->setValue(done);
    return !m_progress->wasCanceled();
}

void TWidgetExportQuestions::EndProgress()
{
    if (!m_progress)
        return;
    // Nulling the pointer makes a second EndProgress, from ExportGrid and then the destructor, a
    // no-op.
    delete m_progress;
    m_progress = nullptr;
    QApplication::restoreOverrideCursor();
}

bool TWidgetExportQuestions::OpenFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace zq

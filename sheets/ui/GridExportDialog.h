#pragma once
// "导出" of a data grid: the choice of format and file, the export with its
// progress, and the offer to open the file.
#include "sheets/GridExport.h"

#include <QStringList>

class QProgressDialog;
class QWidget;

namespace zq {

// Every question the export asks, so that tests script the answers.
class TExportQuestions {
public:
    enum class Mode { Direct, Workbook, Cancel };
    virtual ~TExportQuestions() = default;
    virtual void ShowInfo(const QString& text) = 0;  // information icon, caption "提示"
    virtual void ShowError(const QString& text) = 0; // error icon
    virtual bool AskYesNo(const QString& text, bool defaultNo) = 0;
    // "请选择导出模式": Yes the direct export, No the workbook opened at once.
    virtual Mode AskMode() = 0;
    // The save dialog: proposed name, filter entries ("网页 (*.htm)"), the
    // entry preselected (0-based) and then chosen; empty when cancelled.
    // The overwrite question is asked afterwards, once the extension is known.
    virtual QString AskSaveFile(const QString& proposed, const QStringList& filters, int& filter) = 0;
    // Progress of a long export; false when the user cancelled.
    virtual bool Progress(int done, int total) = 0;
    virtual void EndProgress() = 0;
    // Opens the file with the desktop's default application; false when none took it.
    virtual bool OpenFile(const QString& path) = 0;
};

// The real dialogs over `parent`.
class TWidgetExportQuestions : public TExportQuestions {
public:
    explicit TWidgetExportQuestions(QWidget* parent);
    ~TWidgetExportQuestions() override;
    void ShowInfo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text, bool defaultNo) override;
    Mode AskMode() override;
    QString AskSaveFile(const QString& proposed, const QStringList& filters, int& filter) override;
    bool Progress(int done, int total) override;
    void EndProgress() override;
    bool OpenFile(const QString& path) override;

private:
    QWidget* m_parent;
    QProgressDialog* m_progress = nullptr;
};

// The whole "导出" flow; shows every question and error itself, nothing
// escapes. `questions` null: the real dialogs over `parent`.
void ExportGrid(QWidget* parent, const QAbstractItemModel& model, const TExportOptions& options = {},
                TExportQuestions* questions = nullptr);

} // namespace zq

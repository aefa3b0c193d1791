#pragma once
// "批量打印向导": one bill of a template per spreadsheet row. The decisions are
// TBatchPrint's (batch/BatchPrint.h); this window shows the sheet and the
// rule table and hands the pages to the print window.
#include "batch/BatchPrint.h"

#include <QDialog>

class QTabWidget;
class TLibraryQuestions;

namespace zq {

class TSheetView;
class TRuleTable;

class TfrmBathPrt : public QDialog {
public:
    // templateName is shown in the caption only; the template is the data
    // folder's "<templateId>.tpl". A template that cannot be read leaves the
    // window without rules and LoadError() says why.
    TfrmBathPrt(const QString& dataFolder, const QString& templateName, const QString& templateId,
                const QString& userName, TLibraryQuestions& questions, QWidget* parent = nullptr);
    // The database the run takes its serial numbers from and records into; null: the shared connection.
    Database* Db = nullptr;
    const QString& LoadError() const { return m_loadError; }

    // "打开数据(Excel格式)": asks for the file, then OpenData.
    void OpenDataClick();
    // Loads the workbook, builds the rule table for its first sheet and shows
    // the "数据" tab; a file that cannot be read is shown and false returned.
    bool OpenData(const QString& path);
    // "按标题匹配": every item named like a column heading takes that column.
    void MatchHeadingsClick();
    // "开始批量打印".
    void StartPrintClick();

    QTabWidget* Tabs() const { return m_tabs; }
    TSheetView* SheetView() const { return m_sheet; }
    TRuleTable* RuleTable() const { return m_rules; }

private:
    void BuildRules();
    QString m_dataFolder, m_templateId, m_userName, m_loadError;
    QStringList m_items;
    TLibraryQuestions& m_questions;
    QTabWidget* m_tabs = nullptr;
    TSheetView* m_sheet = nullptr;
    TRuleTable* m_rules = nullptr;
};

// The main window's "批量打印" for the template of the active tab.
void ShowBatchPrint(QWidget* parent, const QString& dataFolder, const QString& templateName, const QString& templateId,
                    const QString& userName);

} // namespace zq

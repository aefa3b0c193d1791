#pragma once
// "从Excel导入数据": the rows of a spreadsheet appended to a preset table, one
// record per non-empty row, through ImportSheet (batch/SheetImport.h).
#include "batch/SheetImport.h"

#include <QDialog>
#include <functional>

class TLibraryQuestions;

namespace zq {

class TSheetView;
class TRuleTable;

class TfImportXls : public QDialog {
public:
    TfImportXls(Database& db, const QString& table, TLibraryQuestions& questions, QWidget* parent = nullptr);

    // "打开数据": asks for the file, then OpenData.
    void OpenDataClick();
    // Loads the workbook; every rule gets the first sheet's pick list and an
    // empty value. Errors are shown as "错误:" and the message.
    bool OpenData(const QString& path);
    // "导入数据": "数据导入完毕！", or "错误:" and the message naming the row
    // that stopped it (the rows before it stay).
    void ImportClick();

    TSheetView* SheetView() const { return m_sheet; }
    TRuleTable* RuleTable() const { return m_rules; }
    // After each import, whole or stopped (the preset window reloads its table).
    std::function<void()> OnImported;

private:
    Database& m_db;
    QString m_table;
    TLibraryQuestions& m_questions;
    TSheetView* m_sheet = nullptr;
    TRuleTable* m_rules = nullptr;
};

// "导入" of the preset-data window for the table it shows; onImported runs
// after each import.
void ShowImportXls(QWidget* parent, Database& db, const QString& table, std::function<void()> onImported = {});

} // namespace zq

#pragma once
// The two halves that batch printing and the import window share: the
// spreadsheet view (the sheets of the opened workbook, editable, with rows and
// columns inserted or deleted over the selection) and the rule table (one row
// per target with a text value and a drop-down of the sheet's columns).
#include "batch/BatchPrint.h"

#include <QWidget>
#include <functional>

class QLabel;
class QTabBar;
class QTableView;
class QTableWidget;

namespace zq {

class TSheetView : public QWidget {
public:
    explicit TSheetView(QWidget* parent = nullptr);
    // Shows the workbook, its first sheet active.
    void SetWorkbook(TWorkbook book);
    bool HasWorkbook() const { return !m_book.Sheets.isEmpty(); }
    // The active sheet (an empty one when no workbook is open).
    const TSheet& ActiveSheet() const;
    int ActiveIndex() const;
    void SetActiveIndex(int index);
    QTableView* Table() const { return m_table; }
    // "文本编码：GBK" for a text file, so a clerk sees how its bytes were read; hidden otherwise.
    QLabel* EncodingLabel() const { return m_encoding; }

    // "插入行", "删除行", "插入列", "删除列" over the rows (columns) of the selection.
    void InsertRows();
    void RemoveRows();
    void InsertColumns();
    void RemoveColumns();

    // The user activated another sheet.
    std::function<void()> OnActiveSheetChanged;

private:
    QList<int> SelectedLines(bool rows) const;
    TWorkbook m_book;
    TSheet m_empty;
    class TSheetModel* m_model = nullptr;
    QTabBar* m_tabs = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_encoding = nullptr;
};

class TRuleTable : public QWidget {
public:
    TRuleTable(const QString& captionHeading, QWidget* parent = nullptr);
    // Rows with these captions, values empty, each with the pick list.
    void SetRules(const QStringList& captions, const QStringList& pickList);
    // New pick list for every row; values cleared.
    void SetPickList(const QStringList& pickList);
    QList<TRule> Rules() const;
    void SetValue(int row, const QString& value);
    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};

} // namespace zq

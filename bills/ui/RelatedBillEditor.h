#pragma once
// "关联票据方案": the related bills of one template and, for the selected one,
// which item of this bill fills each item of the target template.
#include "bills/RelatedBills.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TLibraryQuestions;
class TZqLibrary;
class TZqTemplate;

class TfrmRelatedBill : public QDialog {
public:
    // `source` is the bill's template; the list is read from the data folder.
    // A damaged ".rlt" file is shown and left as it is: the editor then
    // changes and writes nothing.
    TfrmRelatedBill(const QString& dataFolder, const QString& templateId, const TZqTemplate& source,
                    TLibraryQuestions& ask, QWidget* parent = nullptr);

    const zq::TRelatedBillList& List() const { return m_list; }
    const QStringList& SourceNames() const { return m_sourceNames; }

    // The commands.
    void SelectBill(int index); // as a click in the list does
    void AddClick();
    void DeleteClick();
    void CloseClick();

    // The rule table's leaf row of a key; column 1 holds its source item name.
    QTreeWidgetItem* RowOfKey(const QString& key) const;

    QListWidget* lstBills = nullptr;
    QTreeWidget* tvRules = nullptr;

private:
    void StoreRows();
    void ClearRows();
    void AddRows(QTreeWidgetItem* parent, const std::vector<zq::TRuleRow>& rows, const QStringList& rules);

    QString m_folder;
    TLibraryQuestions& m_ask;
    zq::TRelatedBillList m_list;
    QStringList m_sourceNames;
    int m_shown = -1; // the related bill whose rules the table shows
    bool m_readOnly = false;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};

// The main window's "设置关联票据": the editor over `parent` for the active
// bill's template; rebuild the "关联票据" menu afterwards (zq::RelatedBillsForMenu).
void ShowRelatedBillEditor(const QString& dataFolder, const QString& templateId, const TZqTemplate& source,
                           TLibraryQuestions& ask, QWidget* parent = nullptr);

// An entry "生成 -> " + name of the "关联票据" menu chosen: the lines the
// target bill receives from `source` handed to `open` (the main window opens
// or refreshes the target's tab with them). A target no longer in the
// library is told with "无法生成关联票据，关联票据模板或许已被删除！"; false then.
bool GenerateRelatedBill(const zq::TRelatedBill& bill, const TZqLibrary& library, const TZqTemplate& source,
                         TLibraryQuestions& ask,
                         const std::function<void(const QString& targetId, const QStringList& lines)>& open);

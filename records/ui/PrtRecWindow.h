#pragma once
// "打印记录": the print record browser of one template. The query panel sets
// the conditions; the worksheet shows the found records (a page at a time),
// where records are voided, deleted, exported or taken back into the bill to
// print again.
#include "records/RecordSearch.h"
#include "records/RecordSheet.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;
class QStackedWidget;
class QTableView;
class TZqTemplate;

namespace zq {

// The questions the browser asks, so that tests script the answers. Caption "提示".
class TRecordQuestions {
public:
    virtual ~TRecordQuestions() = default;
    virtual void ShowInfo(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
    virtual void ShowErrorText(const QString& text) = 0;
};

// "重新打印票据": the main window opens the template by its id, sets these
// "name=value" lines into it and prints it as a new record.
using TReprintHook = std::function<void(const QString& templateId, const QStringList& nameValues)>;

class TfrmPrtRecEx : public QDialog {
public:
    // The template gives the columns; it is only read while constructing.
    // `questions` null: the real message boxes.
    TfrmPrtRecEx(QWidget* parent, Database& db, const TZqTemplate& tpl, const QString& templateId,
                 const QString& templateName, TReprintHook reprint, TRecordQuestions* questions = nullptr);
    ~TfrmPrtRecEx() override;

    // Query panel.
    QRadioButton *rbAllTime, *rbYear, *rbMonth, *rbToday, *rbPeriod;
    QDateEdit *dtFrom, *dtTo;
    QCheckBox* ckbNoTrash;
    QRadioButton *rbAllUsers, *rbUser;
    QComboBox* cmbUser;
    struct TTextRow {
        QComboBox *cmbField, *cmbOp;
        QLineEdit* edtValue;
    } Texts[2];
    struct TNumberRow {
        QComboBox* cmbField;
        QLineEdit *edtMin, *edtMax;
    } Numbers[2];
    struct TDateRow {
        QComboBox* cmbField;
        QCheckBox *ckbFrom, *ckbTo;
        QDateEdit *dtFrom, *dtTo;
    } Dates[2];
    QCheckBox *ckbNewestFirst, *ckbSubTables, *ckbByUser;
    QPushButton* btnApply;
    QProgressBar* pbProgress;
    // Worksheet and commands.
    QTableView* grdSheet;
    QAction *biQuery, *biDelete, *biVoid, *biUnvoid, *biExport, *biReprint, *biClose;

    bool ShowingSheet() const;
    TRecordSheet* Sheet() const { return m_sheet.get(); }

    void btnApplyClick();
    void biQueryClick();
    // "作废" asks first; "取消作废" takes it back.
    void biVoidClick(bool voided = true);
    void biDeleteClick();
    void biExportClick();
    void biReprintClick();

private:
    QWidget* buildQueryPanel();
    void fillFieldList(QComboBox* box, int dataType);
    void fieldChosen(int row, int kind);
    TRecordQuery queryFromPanel() const;
    // The record ids of the selected value rows, top first.
    QList<qint64> selectedIds() const;
    int firstSelectedRow() const;
    bool requireSheet();
    void showSheet(bool on);

    Database& m_db;
    QString m_templateId, m_templateName;
    TZqRecordModel m_model;
    TReprintHook m_reprint;
    std::unique_ptr<TRecordQuestions> m_ownQuestions;
    TRecordQuestions* m_questions;
    std::unique_ptr<TRecordSheet> m_sheet;
    QStackedWidget* m_pages = nullptr;
};

// Opens the browser modally over parent. The caller checks the user's
// record-browse right before.
void ShowPrintRecords(QWidget* parent, Database& db, const TZqTemplate& tpl, const QString& templateId,
                      const QString& templateName, const TReprintHook& reprint);

} // namespace zq

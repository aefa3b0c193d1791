#pragma once
// The accounts window ("账户管理") and the cheque register ("支票簿"). Thin
// over cheques/: every question goes through TChequeQuestions, so tests
// script the answers and the dialogs' input.
#include "cheques/Accounts.h"
#include "cheques/ChequeBook.h"
#include "sheets/GridExport.h"

#include <QDialog>
#include <QMainWindow>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zq {

class TExportQuestions;

class TChequeQuestions {
public:
    virtual ~TChequeQuestions() = default;
    virtual bool AskYesNo(const QString& text) = 0; // question icon, caption "提示"
    virtual void ShowWarning(const QString& text) = 0;
    virtual void ShowErrorText(const QString& text) = 0; // the error window
    virtual QDate Today() = 0;
    // The dialogs; nothing when cancelled.
    virtual std::optional<TAccount> AskAccount(const TAccount& a) = 0; // "账户属性"
    virtual std::optional<TChequeSeries> AskSeries() = 0;              // "添加支票"
    virtual std::optional<TChequeEdit> AskEdit(const TCheque& c) = 0;  // "修改支票"
    virtual std::optional<TChequeSearch> AskSearch() = 0;              // "查找条件"
    // The export's own questions (the save dialog, opening the file).
    virtual TExportQuestions* ExportQuestions() = 0;
};

// The real dialogs over `parent`.
class TWidgetChequeQuestions : public TChequeQuestions {
public:
    TWidgetChequeQuestions(QWidget* parent, QString dataFolder);
    ~TWidgetChequeQuestions() override;
    bool AskYesNo(const QString& text) override;
    void ShowWarning(const QString& text) override;
    void ShowErrorText(const QString& text) override;
    QDate Today() override;
    std::optional<TAccount> AskAccount(const TAccount& a) override;
    std::optional<TChequeSeries> AskSeries() override;
    std::optional<TChequeEdit> AskEdit(const TCheque& c) override;
    std::optional<TChequeSearch> AskSearch() override;
    TExportQuestions* ExportQuestions() override;

private:
    QWidget* m_parent;
    QString m_dataFolder;
    std::unique_ptr<TExportQuestions> m_export;
};

// "账户管理": the accounts of the register.
class TfrmAccount : public QDialog {
public:
    // questions null: the real dialogs. Column widths come from and go back to
    // the settings file of dataFolder.
    TfrmAccount(Database& db, const QString& dataFolder, TChequeQuestions* questions = nullptr,
                QWidget* parent = nullptr);
    ~TfrmAccount() override;

    void New();
    void Change();
    void Delete();
    void Reload();
    const TAccountModel& Model() const { return m_model; }

    QTableView* dbgAccount;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btnClose;

private:
    const TAccount* Current() const;
    Database& m_db;
    QString m_settings;
    std::unique_ptr<TChequeQuestions> m_own;
    TChequeQuestions& m_ask;
    TAccountModel m_model;
};

// "支票簿": the register of one account at a time.
class TfrmChequeBook : public QMainWindow {
public:
    TfrmChequeBook(Database& db, const QString& dataFolder, TOpenTemplate openTemplate,
                   TChequeQuestions* questions = nullptr, QWidget* parent = nullptr);
    ~TfrmChequeBook() override;

    // The toolbar's commands.
    void ChooseAccount(int index); // index into the account box
    void AddCheques();
    void EditCheque();
    void DeleteCheques();
    void FindCheques();
    void ExportCheques();
    void PrintCheque();

    const TChequeBookModel& Model() const { return m_model; }
    QString FooterText() const;
    QString RowCountText() const;

    QComboBox* cmbAccount;
    QTableView* dbgCheque;
    QCheckBox* ckbMultiSelect;
    QAction *biAdd, *biEdit, *biDelete, *biFind, *biExport, *biPrint, *biClose;

private:
    void Load(const Condition& where, const QString& failure);
    void EnableCommands(bool on);
    void PlaceFooter();
    QList<qint64> SelectedIds() const;
    int CurrentRow() const; // in the model; -1 for none
    Database& m_db;
    QString m_dataFolder;
    TOpenTemplate m_open;
    std::unique_ptr<TChequeQuestions> m_own;
    TChequeQuestions& m_ask;
    TChequeBookModel m_model;
    QSortFilterProxyModel m_proxy;
    QList<TAccount> m_accounts;
    QLabel* m_footer;
    QLabel* m_rows;
};

// Entry points for the main window: "银行账户" runs the accounts window
// modally; "支票管理" opens the register maximized (it frees itself when
// closed). openTemplate is the main window's OpenTemplateById.
void RunAccounts(QWidget* parent, const QString& dataFolder);
TfrmChequeBook* ShowChequeBook(QWidget* parent, const QString& dataFolder, TOpenTemplate openTemplate);

} // namespace zq

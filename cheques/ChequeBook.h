#pragma once
// The cheque register (table ChequeBook): every cheque of every bank account
// from the moment it is entered unused until it is issued, cleared or voided.
// Printing a cheque template fills its row (records/PrintRecords.h); here are
// the series of new cheques, edits, voids, deletes, the search and the values
// a cheque is printed with.
#include "Accounts.h"
#include "base/Error.h"
#include "model/ZqTemplate.h"
#include "store/Database.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zq {

struct TCheque {
    qint64 ID = 0, AccountID = 0;
    QString TemplateName, TemplateId, Number; // 模板名称, 模板文件名称, 支票号码
    QDate Date;                               // 出票日期; null when not set
    QString Payee;                            // 收款人
    std::optional<double> Amount;             // 金额
    QString Purpose, Limit, Password, Status; // 用途, 限额 (empty: none), 支票密码, 状态 ("00" …)
    QString Taker, Clearer, Approver, Remark; // 领用人, 核销人, 审批人, 备注
};

// A refused input of a dialog: the message and the field to focus.
class TInputProblem : public Error {
public:
    TInputProblem(const QString& message, int field) : Error(message), Field(field) {}
    int Field;
};

// Status codes and their words: "00" "未用", "01" "领用", "02" "核销", and
// any code beginning with "1" "作废".
QString StatusWord(const QString& code);
bool IsVoided(const QString& code);
// Voiding stores "1" and the first character of the status before; a voided
// cheque keeps its code.
QString VoidedStatus(const QString& code);
// The edit dialog's list "未用", "领用", "核销", "作废" and the code a choice
// stores (the voided code of the old status for "作废").
QStringList StatusChoices();
int StatusChoice(const QString& code);
QString StatusOfChoice(int choice, const QString& old);
// "千" … "十亿"; the edit dialog adds "(无)" for none.
QStringList LimitChoices();

// "添加支票": prefix, first number and count as typed, and the template chosen.
struct TChequeSeries {
    QString Prefix, First, Count;
    QString TemplateName, TemplateId;
    enum Field { PrefixField, FirstField, CountField, TemplateField };
};
// The numbers of the series: trimmed prefix + first + i, padded with "0" to
// the width of the first number as typed. TInputProblem for the dialog's
// refusals (64-bit numbers; a sign or any other character is refused).
QStringList SeriesNumbers(const TChequeSeries& s);
// The numbers of `numbers` already in the register for that template (a
// print fills the row of template and number, so these would be ambiguous).
QStringList DuplicateNumbers(Database& db, const QString& templateId, const QStringList& numbers);
// Adds the series as unused cheques in one transaction, with `fields` (other
// columns by name: 收款人, 金额, …) set on every row. Returns the new ids.
QList<qint64> AddCheques(Database& db, qint64 accountId, const TChequeSeries& s, const Values& fields = {});

// "修改支票": the dialog's texts.
struct TChequeEdit {
    QString Date, Payee, Amount, Limit, Purpose, Password; // Limit "(无)" or empty: none
    int Status = 0;                                        // index into StatusChoices()
    QString Taker, Clearer, Approver, Remark;
    enum Field { DateField, AmountField };
};
TChequeEdit EditOf(const TCheque& c);
// The cheque as the dialog's OK stores it; TInputProblem for "出票日期输入错误！"
// and "金额输入错误！".
TCheque EditedCheque(const TCheque& old, const TChequeEdit& e);
// Writes the cheque; with `before` (the row as the dialog was opened on it)
// only the columns the user changed, so a print filling the row meanwhile
// keeps what it wrote.
void SaveCheque(Database& db, const TCheque& c, const TCheque* before = nullptr);

TCheque GetCheque(Database& db, qint64 id);
// The cheques of an account under the search condition, ordered by template
// name and number.
QList<TCheque> ListCheques(Database& db, qint64 accountId, const Condition& where = {});
// In one transaction; zq::Error naming an id not in the register, and then
// nothing is changed.
void VoidCheques(Database& db, const QList<qint64>& ids);
void RemoveCheques(Database& db, const QList<qint64>& ids);

// "查找条件": one criterion per check box.
struct TTextCriterion {
    bool On = false;
    int Op = -1; // "等于", "不等于", "包含", "不包含"; -1 none chosen
    QString Value;
};
struct TChequeSearch {
    enum Text { Number, Payee, Purpose, Password, Taker, Clearer, Approver, Remark, TextCount };
    TTextCriterion Texts[TextCount];
    bool AmountOn = false;
    QString MinAmount, MaxAmount;
    bool StatusOn = false;
    int Status = -1; // index into StatusChoices()
    bool DateOn = false;
    enum DateRange { NoRange = -1, All, ThisYear, ThisMonth, Today, Period };
    int Date = NoRange;
    QDate From, To;
    // Fields a problem focuses besides the text criteria (0 … TextCount - 1).
    enum Field { MinAmountField = TextCount, MaxAmountField, StatusField, DateField };
};
QStringList TextOperators();   // "等于", "不等于", "包含", "不包含"
QString TextCaption(int text); // "支票号码", "收款单位", …
// The bound condition of the search; TInputProblem for the dialog's warnings.
// Dates in ranges run from the first day up to, not including, the day after
// the last ("本月" in December up to January 1 of the next year).
Condition ChequeCondition(const TChequeSearch& s, const QDate& today);

// "套打支票": the values the cheque's template is opened with; with the
// cheque's account ("自动填写开户行账号" on) also 付款行名称 and 出票人账号.
QList<TZqItemValue> ChequePrintValues(const TCheque& c, const QDate& today, const TAccount* account = nullptr);
// Opens the cheque's template through `open` (the main window's
// OpenTemplateById); zq::Error "所选支票模板文件不存在！" when its file is
// missing from the data folder. Returns what `open` returned.
using TOpenTemplate = std::function<bool(const QString& templateId, const QList<TZqItemValue>& values)>;
bool PrintCheque(const TCheque& c, const QString& dataFolder, const QDate& today, const TOpenTemplate& open,
                 const TAccount* account = nullptr);

// The role that sorts the register's columns: dates and amounts as such, the rest as shown.
inline constexpr int kSortRole = Qt::UserRole;

// The register's grid: 模板名称 … 备注, the status as its word and colour, the
// amount "0.00" when above 0. The edit role gives what an export writes: the
// date as a date, the amount as a number (empty when not above 0).
class TChequeBookModel : public QAbstractTableModel {
public:
    explicit TChequeBookModel(bool withId = false, QObject* parent = nullptr);
    void Reset(QList<TCheque> cheques);
    const QList<TCheque>& Cheques() const { return m_cheques; }
    // The footer of 金额: the sum of the listed amounts, "0.00".
    QString AmountSum() const;
    int AmountColumn() const;
    // The export's number formats: dates "yyyy-mm-dd", the amount "#,##0.00".
    QStringList NumberFormats() const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_withId;
    QList<TCheque> m_cheques;
};

} // namespace zq

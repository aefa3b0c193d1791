#pragma once
// Bank accounts (table Account): the cheque register keeps its cheques per
// account, and an account's cheques go with it.
#include "store/Database.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace zq {

struct TAccount {
    qint64 ID = 0;
    QString Name, Description, BankAccount, Bank, Company; // 账户名称 … 公司名称, stored as typed
    bool operator==(const TAccount&) const = default;
};

// The account dialog's check: "请输入账户名称！" for a name of blanks; empty when sound.
QString CheckAccount(const TAccount& a);

// "select * from Account order by id".
QList<TAccount> ListAccounts(Database& db);
// One account; zq::Error when there is none with that id.
TAccount GetAccount(Database& db, qint64 id);
// Throw zq::Error with the check's message, or the column's when a text is
// longer than the 50 characters it holds.
qint64 AddAccount(Database& db, const TAccount& a);
void EditAccount(Database& db, const TAccount& a);
// The account and its cheques, in one transaction: both stay on any failure.
void RemoveAccount(Database& db, qint64 id);

// The accounts window's grid: the five texts, ID not shown.
class TAccountModel : public QAbstractTableModel {
public:
    // withId: the ID first, as zqbp-batch lists it.
    explicit TAccountModel(bool withId = false, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_withId(withId)
    {
    }
    void Reset(QList<TAccount> accounts);
    const QList<TAccount>& Accounts() const { return m_accounts; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_withId;
    QList<TAccount> m_accounts;
};

} // namespace zq

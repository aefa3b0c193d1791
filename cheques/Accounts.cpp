/*
 * Reads and writes the Account table. Rows become TAccount through accountOf and go back through
 * valuesOf, with the name check applied before any insert or update. Removing an account also
 * deletes its ChequeBook rows. TAccountModel shows a list of accounts in a grid, optionally with
 * the ID as a leading column.
 */
#include "Accounts.h"

#include "base/Error.h"

namespace zq {

namespace {

// Same order as valuesOf and as the texts in TAccountModel::data, which index them by column.
const char16_t* const kColumns[] = {u"账户名称", u"账户描述", u"银行账号", u"开户行", u"公司名称"};

// ID is left out, so it is never written: insert returns the new one, and updates select the row
// by it.
Values valuesOf(const TAccount& a)
{
    return {{u"账户名称"_qs, a.Name},
            {u"账户描述"_qs, a.Description},
            {u"银行账号"_qs, a.BankAccount},
            {u"开户行"_qs, a.Bank},
            {u"公司名称"_qs, a.Company}};
}

TAccount accountOf(const Rows& r)
{
    return {r.integer(u"ID"),    r.text(u"账户名称"), r.text(u"账户描述"),
            r.text(u"银行账号"), r.text(u"开户行"),   r.text(u"公司名称")};
}

void check(const TAccount& a)
{
    const QString problem = CheckAccount(a);
    if (!problem.isEmpty())
        throw Error(problem);
}

} // namespace

QString CheckAccount(const TAccount& a)
{
    // Only the name is required, and a name of spaces counts as empty.
    return a.Name.trimmed().isEmpty() ? QStringLiteral("请输入账户名称！") : QString();
}

QList<TAccount> ListAccounts(Database& db)
{
    QList<TAccount> out;
    Rows r = db.query(QStringLiteral("select * from Account order by ID"));
    while (r.next())
        out.append(accountOf(r));
    return out;
}

TAccount GetAccount(Database& db, qint64 id)
{
    Rows r = db.query(QStringLiteral("select * from Account where ID = ?"), {id});
    if (!r.next())
        throw Error(QStringLiteral("账户 %1 不存在！").arg(id));
    return accountOf(r);
}

qint64 AddAccount(Database& db, const TAccount& a)
{
    check(a);
    return db.insert(QStringLiteral("Account"), valuesOf(a));
}

void EditAccount(Database& db, const TAccount& a)
{
    check(a);
    // Zero rows updated means no account has that ID.
    if (db.update(QStringLiteral("Account"), valuesOf(a), Condition(QStringLiteral("ID = ?"), {a.ID})) == 0)
        throw Error(QStringLiteral("账户 %1 不存在！").arg(a.ID));
}

void RemoveAccount(Database& db, qint64 id)
{
    db.transaction([&] {
        // Cheques are deleted first, in the same transaction; if the account then turns out to be
        // missing, the throw undoes the cheque deletion too.
        db.exec(QStringLiteral("delete from ChequeBook where [账户ID] = ?"), {id});
        if (db.exec(QStringLiteral("delete from Account where ID = ?"), {id}) == 0)
            throw Error(QStringLiteral("账户 %1 不存在！").arg(id));
    });
}

void TAccountModel::Reset(QList<TAccount> accounts)
{
    beginResetModel();
    m_accounts = std::move(accounts);
    endResetModel();
}

int TAccountModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_accounts.size());
}

int TAccountModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::size(kColumns)) + (m_withId ? 1 : 0);
}

QVariant TAccountModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TAccount& a = m_accounts.at(index.row());
    // With the ID column on, every column shifts right by one, and column 0 maps to -1, the ID.
    // For example, column 3 then shows texts[2], the bank account.
    const int col = index.column() - (m_withId ? 1 : 0);
    if (col < 0)
        return a.ID;
    const QString* texts[] = {&a.Name, &a.Description, &a.BankAccount, &a.Bank, &a.Company};
    return *texts[col];
}

QVariant TAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const int col = section - (m_withId ? 1 : 0);
    if (role == Qt::DisplayRole)
        return col < 0 ? u"ID"_qs : QString::fromUtf16(kColumns[col]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace zq

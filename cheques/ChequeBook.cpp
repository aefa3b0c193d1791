/*
 * Keeps the cheque register in table ChequeBook. Rows are read into TCheque with every text
 * trimmed, and a numbered series of cheques is added in one transaction. Edits pass through the
 * TChequeEdit text fields and are written back only for changed columns. Searches become a
 * Condition appended to a per-account query. Status is a code whose first character '1' means
 * voided, mapped to and from the four choices 未用, 领用, 核销 and 作废. Printing checks the template
 * file, then hands the item values to the caller's open function.
 */
#include "ChequeBook.h"

#include "base/DateSerial.h"
#include "base/NumberText.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <cmath>
#include <limits>

namespace zq {

namespace {

// Header texts in GridColumn order; with the ID column shown, every index shifts by one.
const char16_t* const kGridColumns[] = {u"模板名称", u"支票号码", u"出票日期", u"收款人", u"金额",   u"用途", u"限额",
                                        u"支票密码", u"状态",     u"领用人",   u"核销人", u"审批人", u"备注"};
enum GridColumn {
    cTemplate,
    cNumber,
    cDate,
    cPayee,
    cAmount,
    cPurpose,
    cLimit,
    cPassword,
    cStatus,
    cTaker,
    cClearer,
    cApprover,
    cRemark
};

// The search's text criteria: caption and column.
const std::pair<const char16_t*, const char16_t*> kTextCriteria[] = {
    {u"支票号码", u"支票号码"}, {u"收款单位", u"收款人"}, {u"用途", u"用途"},     {u"支票密码", u"支票密码"},
    {u"领用人", u"领用人"},     {u"核销人", u"核销人"},   {u"审批人", u"审批人"}, {u"备注", u"备注"}};

// Columns a series may set on its rows besides the ones it fills itself.
const char16_t* const kSettableColumns[] = {u"出票日期", u"收款人", u"金额",   u"用途",   u"限额",
                                            u"支票密码", u"领用人", u"核销人", u"审批人", u"备注"};

// Lists group by template and, within each template, order by number.
const QString kOrder = QStringLiteral("order by [模板名称], [支票号码]");

// A NULL date or amount leaves Date invalid and Amount empty, which the grid shows as blanks
// rather than zero.
TCheque chequeOf(const Rows& r)
{
    TCheque c;
    c.ID = r.integer(u"ID");
    c.AccountID = r.integer(u"账户ID");
    c.TemplateName = r.text(u"模板名称").trimmed();
    c.TemplateId = r.text(u"模板文件名称").trimmed();
    c.Number = r.text(u"支票号码").trimmed();
    if (!r.isNull(u"出票日期"))
        c.Date = serialToDate(r.dateTime(u"出票日期"));
    c.Payee = r.text(u"收款人").trimmed();
    if (!r.isNull(u"金额"))
        c.Amount = r.number(u"金额");
    c.Purpose = r.text(u"用途").trimmed();
    c.Limit = r.text(u"限额").trimmed();
    c.Password = r.text(u"支票密码").trimmed();
    c.Status = r.text(u"状态").trimmed();
    c.Taker = r.text(u"领用人").trimmed();
    c.Clearer = r.text(u"核销人").trimmed();
    c.Approver = r.text(u"审批人").trimmed();
    c.Remark = r.text(u"备注").trimmed();
    return c;
}

// An empty limit is stored as NULL, not as an empty text.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

void checkLimit(const QString& limit)
{
    // Empty means no limit; any other value must match one of LimitChoices exactly.
    if (!limit.isEmpty() && !LimitChoices().contains(limit))
        throw Error(QStringLiteral("限额只能是%1之一！").arg(LimitChoices().join(u"、")));
}

// Digits only: no sign, no blank, no full-width digit.
bool allDigits(const QString& s)
{
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    // Empty text fails, so it cannot pass as a number.
    return !s.isEmpty();
}

// No amount gives an empty text, not "0.00".
QString amountText(const std::optional<double>& a) { return a ? formatFixed(*a, 2) : QString(); }

} // namespace

QString StatusWord(const QString& code)
{
    // Checked first: any code starting with '1' is voided whatever follows, e.g. "10" or "12".
    if (IsVoided(code))
        return QStringLiteral("作废");
    if (code == u"01")
        return QStringLiteral("领用");
    if (code == u"02")
        return QStringLiteral("核销");
    // Any other code, "00" and empty included, counts as unused.
    return QStringLiteral("未用");
}

bool IsVoided(const QString& code) { return code.startsWith(u'1'); }

QString VoidedStatus(const QString& code)
{
    if (IsVoided(code))
        return code;
    // Keeps the first character of the old code after a leading '1': "00", "01" and "02" all
    // become "10", and empty becomes "10" too. Voiding twice changes nothing.
    return u'1' + (code.isEmpty() ? u"0"_qs : code.left(1));
}

QStringList StatusChoices()
{
    return {QStringLiteral("未用"), QStringLiteral("领用"), QStringLiteral("核销"), QStringLiteral("作废")};
}

// Index 0 to 3 into StatusChoices; for example, "02" gives 2.
int StatusChoice(const QString& code) { return static_cast<int>(StatusChoices().indexOf(StatusWord(code))); }

QString StatusOfChoice(int choice, const QString& old)
{
    switch (choice) {
    case 1: return QStringLiteral("01");
    case 2: return QStringLiteral("02");
    // Voiding keeps an already voided code and otherwise derives one from the old code; the other
    // choices ignore the old code.
    case 3: return VoidedStatus(old);
    default: return QStringLiteral("00");
    }
}

QStringList LimitChoices()
{
    return {QStringLiteral("千"),   QStringLiteral("万"), QStringLiteral("十万"), QStringLiteral("百万"),
            QStringLiteral("千万"), QStringLiteral("亿"), QStringLiteral("十亿")};
}

QStringList SeriesNumbers(const TChequeSeries& s)
{
    const QString first = s.First.trimmed(), count = s.Count.trimmed();
    if (first.isEmpty())
        throw TInputProblem(QStringLiteral("请输入起始号码！"), TChequeSeries::FirstField);
    // toULongLong fails on overflow, hence ok. allDigits is still checked first, so "12a" gets the
    // digits message, not the size one.
    bool ok = false;
    const qulonglong start = first.toULongLong(&ok);
    if (!allDigits(first))
        throw TInputProblem(QStringLiteral("起始号码只能输入数字字符！"), TChequeSeries::FirstField);
    if (!ok || start > qulonglong(std::numeric_limits<qint64>::max()))
        throw TInputProblem(QStringLiteral("起始号码过大！"), TChequeSeries::FirstField);
    if (count.isEmpty())
        throw TInputProblem(QStringLiteral("请输入张数！"), TChequeSeries::CountField);
    const qlonglong n = count.toLongLong(&ok);
    if (!allDigits(count) || !ok)
        throw TInputProblem(QStringLiteral("张数只能输入整数！"), TChequeSeries::CountField);
    // A register holds a cheque book or a few; a mistyped count must not
    // fill the database.
    constexpr qlonglong kMaxCount = 100000;
    if (n < 1 || n > kMaxCount)
        throw TInputProblem(QStringLiteral("张数只能在 1 到 %1 之间！").arg(kMaxCount), TChequeSeries::CountField);
    if (s.TemplateId.trimmed().isEmpty())
        throw TInputProblem(QStringLiteral("请选择模板！"), TChequeSeries::TemplateField);
    // The last number, start + n - 1, must fit in qint64: start 9223372036854775806 with n 3
    // leaves room for only 1 more, so it is rejected.
    if (qulonglong(n - 1) > qulonglong(std::numeric_limits<qint64>::max()) - start)
        throw TInputProblem(QStringLiteral("起始号码过大！"), TChequeSeries::FirstField);
    const QString prefix = s.Prefix.trimmed();
    QStringList out;
    out.reserve(n);
    // Each number keeps the width of the typed first number: prefix "A", first "0098" and count 3
    // give A0098, A0099, A0100. A wider number is not cut, so "99" with count 2 gives 99, 100.
    for (qlonglong i = 0; i < n; ++i)
        out.append(prefix + QString::number(start + qulonglong(i)).rightJustified(first.size(), u'0'));
    return out;
}

QStringList DuplicateNumbers(Database& db, const QString& templateId, const QStringList& numbers)
{
    // Stored numbers are trimmed and lowercased, so the match ignores case. Only cheques of the
    // same template file count.
    QSet<QString> taken;
    Rows r = db.query(QStringLiteral("select [支票号码] from ChequeBook where [模板文件名称] = ?"), {templateId});
    while (r.next())
        taken.insert(r.text(u"支票号码").trimmed().toLower());
    QStringList out;
    for (const QString& n : numbers)
        if (taken.contains(n.toLower()))
            out.append(n);
    return out;
}

QList<qint64> AddCheques(Database& db, qint64 accountId, const TChequeSeries& s, const Values& fields)
{
    // Everything is validated before the first write: the series, each extra field name against
    // kSettableColumns, any 限额 value, then the account.
    const QStringList numbers = SeriesNumbers(s);
    for (const auto& [name, value] : fields) {
        bool known = false;
        for (const char16_t* c : kSettableColumns)
            known = known || name == QStringView(c);
        if (!known)
            throw Error(QStringLiteral("支票的“%1”不能在添加时设置！").arg(name));
        if (name == u"限额")
            checkLimit(value.toString());
    }
    if (db.scalar(QStringLiteral("select count(*) from Account where ID = ?"), {accountId}).toInt() == 0)
        throw Error(QStringLiteral("账户 %1 不存在！").arg(accountId));
    QList<qint64> ids;
    db.transaction([&] {
        for (const QString& number : numbers) {
            // Every new cheque starts as unused ("00"), and the extra fields are appended after
            // these fixed values.
            Values v{{u"账户ID"_qs, accountId},
                     {u"模板名称"_qs, s.TemplateName.trimmed()},
                     {u"模板文件名称"_qs, s.TemplateId.trimmed()},
                     {u"支票号码"_qs, number},
                     {u"状态"_qs, u"00"_qs}};
            v.append(fields);
            ids.append(db.insert(QStringLiteral("ChequeBook"), v));
        }
    });
    // IDs come in the order of the numbers. A failed insert throws out of the transaction, which
    // then keeps none of the series.
    return ids;
}

TChequeEdit EditOf(const TCheque& c)
{
    TChequeEdit e;
    // The edit form works in text: an ISO date, a two-decimal amount, and "(无)" standing for no
    // limit.
    e.Date = c.Date.isValid() ? c.Date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    e.Payee = c.Payee;
    e.Amount = amountText(c.Amount);
    e.Limit = c.Limit.isEmpty() ? QStringLiteral("(无)") : c.Limit;
    e.Purpose = c.Purpose;
    e.Password = c.Password;
    e.Status = StatusChoice(c.Status);
    e.Taker = c.Taker;
    e.Clearer = c.Clearer;
    e.Approver = c.Approver;
    e.Remark = c.Remark;
    return e;
}

TCheque EditedCheque(const TCheque& old, const TChequeEdit& e)
{
    TCheque c = old;
    const QString date = e.Date.trimmed();
    // An empty date or amount clears the field. Unparseable text throws with the field, so the
    // form can focus it.
    if (date.isEmpty()) {
        c.Date = {};
    } else {
        const std::optional<double> d = parseDateTimeText(date);
        if (!d)
            throw TInputProblem(QStringLiteral("出票日期输入错误！"), TChequeEdit::DateField);
        c.Date = serialToDate(*d);
    }
    const QString amount = e.Amount.trimmed();
    if (amount.isEmpty()) {
        c.Amount.reset();
    } else {
        const std::optional<double> a = parseNumber(amount);
        if (!a || !std::isfinite(*a))
            throw TInputProblem(QStringLiteral("金额输入错误！"), TChequeEdit::AmountField);
        c.Amount = *a;
    }
    c.Payee = e.Payee.trimmed();
    // "(无)" is compared before trimming, exactly as the choice list gives it.
    c.Limit = e.Limit == u"(无)" ? QString() : e.Limit.trimmed();
    c.Purpose = e.Purpose.trimmed();
    c.Password = e.Password.trimmed();
    // The old status is passed so that choosing 作废 on a voided cheque keeps its code.
    c.Status = StatusOfChoice(e.Status, old.Status);
    c.Taker = e.Taker.trimmed();
    c.Clearer = e.Clearer.trimmed();
    c.Approver = e.Approver.trimmed();
    c.Remark = e.Remark.trimmed();
    return c;
}

namespace {

// SaveCheque compares two of these lists position by position, so the order here must not depend
// on the cheque.
Values editableColumns(const TCheque& c)
{
    return {{u"出票日期"_qs, c.Date.isValid() ? QVariant(c.Date) : QVariant()},
            {u"收款人"_qs, c.Payee},
            {u"金额"_qs, c.Amount ? QVariant(*c.Amount) : QVariant()},
            {u"限额"_qs, orNull(c.Limit)},
            {u"用途"_qs, c.Purpose},
            {u"支票密码"_qs, c.Password},
            {u"状态"_qs, c.Status},
            {u"领用人"_qs, c.Taker},
            {u"核销人"_qs, c.Clearer},
            {u"审批人"_qs, c.Approver},
            {u"备注"_qs, c.Remark}};
}

} // namespace

void SaveCheque(Database& db, const TCheque& c, const TCheque* before)
{
    checkLimit(c.Limit);
    Values v = editableColumns(c);
    // With `before`, only columns whose value changed are written; editing just the payee updates
    // only 收款人. With no change at all, nothing is written and no existence check happens.
    if (before) {
        const Values was = editableColumns(*before);
        Values changed;
        for (qsizetype i = 0; i < v.size(); ++i)
            if (v[i] != was[i])
                changed.append(v[i]);
        if (changed.isEmpty())
            return;
        v = changed;
    }
    // Zero rows updated means the cheque is gone.
    if (db.update(QStringLiteral("ChequeBook"), v, Condition(QStringLiteral("ID = ?"), {c.ID})) == 0)
        throw Error(QStringLiteral("支票 %1 不存在！").arg(c.ID));
}

TCheque GetCheque(Database& db, qint64 id)
{
    Rows r = db.query(QStringLiteral("select * from ChequeBook where ID = ?"), {id});
    if (!r.next())
        throw Error(QStringLiteral("支票 %1 不存在！").arg(id));
    return chequeOf(r);
}

QList<TCheque> ListCheques(Database& db, qint64 accountId, const Condition& where)
{
    // The account filter comes first. An extra condition is joined with "and", and its values
    // follow the account id in placeholder order.
    QString sql = QStringLiteral("select * from ChequeBook where [账户ID] = ?\n");
    QVariantList values{accountId};
    if (!where.isEmpty()) {
        sql += QStringLiteral("and ") + where.text() + u'\n';
        values.append(where.values());
    }
    QList<TCheque> out;
    Rows r = db.query(sql + kOrder, values);
    while (r.next())
        out.append(chequeOf(r));
    return out;
}

void VoidCheques(Database& db, const QList<qint64>& ids)
{
    db.transaction([&] {
        for (qint64 id : ids) {
            // GetCheque throws for a missing id, which abandons the whole transaction, so either
            // all listed cheques are voided or none.
            const TCheque c = GetCheque(db, id);
            db.update(QStringLiteral("ChequeBook"), {{u"状态"_qs, VoidedStatus(c.Status)}},
                      Condition(QStringLiteral("ID = ?"), {id}));
        }
    });
}

void RemoveCheques(Database& db, const QList<qint64>& ids)
{
    db.transaction([&] {
        // Stops at the first id not found; the transaction then deletes none of them.
        for (qint64 id : ids)
            if (db.exec(QStringLiteral("delete from ChequeBook where ID = ?"), {id}) == 0)
                throw Error(QStringLiteral("支票 %1 不存在！").arg(id));
    });
}

QStringList TextOperators()
{
    return {QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("包含"), QStringLiteral("不包含")};
}

QString TextCaption(int text) { return QString::fromUtf16(kTextCriteria[text].first); }

Condition ChequeCondition(const TChequeSearch& s, const QDate& today)
{
    Condition where;
    // 备注 is offered in the dialog but, as before, adds no condition.
    for (int t = 0; t < TChequeSearch::Remark; ++t) {
        const TTextCriterion& c = s.Texts[t];
        if (!c.On)
            continue;
        // An Op outside 0 to 3 means no operator was picked; the problem carries the criterion
        // index t as its field.
        if (c.Op < 0 || c.Op > 3)
            throw TInputProblem(QStringLiteral("请为%1列选择条件！").arg(TextCaption(t)), t);
        // Op indexes this table in TextOperators order: 0 等于, 1 不等于, 2 包含, 3 不包含.
        static const char* const ops[] = {"=", "<>", "like", "not like"};
        // The contains operators wrap the value in %, so "办公" becomes "%办公%".
        const QString value = c.Value.trimmed();
        where.add(QStringLiteral("[%1] %2 ?")
                      .arg(QString::fromUtf16(kTextCriteria[t].second), QString::fromLatin1(ops[c.Op])),
                  {c.Op >= 2 ? u'%' + value + u'%' : value});
    }
    if (s.AmountOn) {
        const QString lo = s.MinAmount.trimmed(), hi = s.MaxAmount.trimmed();
        // Either bound alone is allowed, and each one given adds its own condition; a minimum of
        // 100 alone gives [金额] >= 100.
        if (lo.isEmpty() && hi.isEmpty())
            throw TInputProblem(QStringLiteral("请输入金额范围！\r\n可以仅输入最小值或最大值，也可以同时输入！"),
                                TChequeSearch::MinAmountField);
        const std::pair<QString, int> limits[] = {{lo, TChequeSearch::MinAmountField},
                                                  {hi, TChequeSearch::MaxAmountField}};
        for (const auto& [text, field] : limits) {
            if (text.isEmpty())
                continue;
            const std::optional<double> x = parseNumber(text);
            if (!x || !std::isfinite(*x))
                throw TInputProblem(QStringLiteral("包含非法字符！"), field);
            where.add(field == TChequeSearch::MinAmountField ? QStringLiteral("[金额] >= ?")
                                                             : QStringLiteral("[金额] <= ?"),
                      {*x});
        }
    }
    if (s.StatusOn) {
        if (s.Status < 0 || s.Status > 3)
            throw TInputProblem(QStringLiteral("请选择支票状态！"), TChequeSearch::StatusField);
        // Voided means any code starting with '1', so it matches on the first character; the other
        // choices match their exact code.
        if (s.Status == 3)
            where.add(QStringLiteral("substr([状态], 1, 1) = ?"), {u"1"_qs});
        else
            where.add(QStringLiteral("[状态] = ?"), {StatusOfChoice(s.Status, {})});
    }
    if (s.DateOn) {
        SerialRange range;
        // Each case yields a serial range used half-open below: from is inclusive, to is
        // exclusive.
        switch (s.Date) {
        // Returns at once, since all other conditions are already added and this is the last
        // block.
        case TChequeSearch::All: return where;
        case TChequeSearch::ThisYear: range = yearRange(today); break;
        case TChequeSearch::ThisMonth: range = monthRange(today); break;
        case TChequeSearch::Today: range = dayRange(today); break;
        case TChequeSearch::Period:
            if (!s.From.isValid() || !s.To.isValid())
                throw TInputProblem(QStringLiteral("请输入时间段！"), TChequeSearch::DateField);
            range = daysRange(s.From, s.To);
            break;
        default: throw TInputProblem(QStringLiteral("请为出票日期列选择条件！"), TChequeSearch::DateField);
        }
        where.add(QStringLiteral("[出票日期] >= ?"), {range.from});
        where.add(QStringLiteral("[出票日期] < ?"), {range.to});
    }
    return where;
}

QList<TZqItemValue> ChequePrintValues(const TCheque& c, const QDate& today, const TAccount* account)
{
    auto value = [](const char16_t* name, const QString& v, const QString& extra = {}) {
        TZqItemValue iv;
        iv.Name = QString::fromUtf16(name);
        iv.Value = v;
        iv.Extra = extra;
        return iv;
    };
    const QString amount = amountText(c.Amount);
    // The same amount text feeds both 金额大写 and 金额小写, with the limit carried as the latter's Extra.
    // A cheque without a date prints today's date.
    QList<TZqItemValue> values = {
        value(u"出票日期", (c.Date.isValid() ? c.Date : today).toString(QStringLiteral("yyyy-MM-dd"))),
        value(u"收款人", c.Payee),
        value(u"金额大写", amount),
        value(u"金额小写", amount, c.Limit),
        value(u"用途", c.Purpose),
        value(u"支票号码", c.Number),
        value(u"密码", c.Password)};
    // Without an account, the bank name and account number are left out.
    if (account)
        values << value(u"付款行名称", account->Bank.trimmed()) << value(u"出票人账号", account->BankAccount.trimmed());
    return values;
}

bool PrintCheque(const TCheque& c, const QString& dataFolder, const QDate& today, const TOpenTemplate& open,
                 const TAccount* account)
{
    // For example, id "abc" must exist as dataFolder/abc.tpl; "a/b" or ".." is refused before any
    // file lookup.
    const QString id = c.TemplateId.trimmed();
    // An id is a base name; one that names another folder is no template of ours.
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id == u".."
        || !QFileInfo(dataFolder + u'/' + id + u".tpl"_qs).isFile())
        throw Error(QStringLiteral("所选支票模板文件不存在！"));
    // open receives the bare id, and its return value becomes this function's.
    return open(id, ChequePrintValues(c, today, account));
}

TChequeBookModel::TChequeBookModel(bool withId, QObject* parent) : QAbstractTableModel(parent), m_withId(withId) {}

void TChequeBookModel::Reset(QList<TCheque> cheques)
{
    beginResetModel();
    m_cheques = std::move(cheques);
    endResetModel();
}

QString TChequeBookModel::AmountSum() const
{
    // Cheques without an amount add nothing, and the sum is formatted with two decimals.
    double sum = 0;
    for (const TCheque& c : m_cheques)
        if (c.Amount)
            sum += *c.Amount;
    return formatFixed(sum, 2);
}

// The grid column of 金额, one more when the ID column is shown.
int TChequeBookModel::AmountColumn() const { return cAmount + (m_withId ? 1 : 0); }

QStringList TChequeBookModel::NumberFormats() const
{
    // One format per column, empty except for the date and amount columns, both shifted when the
    // ID column is shown.
    QStringList f(columnCount());
    f[cDate + (m_withId ? 1 : 0)] = QStringLiteral("yyyy-mm-dd");
    f[AmountColumn()] = QStringLiteral("#,##0.00");
    return f;
}

int TChequeBookModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cheques.size());
}

int TChequeBookModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::size(kGridColumns)) + (m_withId ? 1 : 0);
}

QVariant TChequeBookModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TCheque& c = m_cheques.at(index.row());
    const int col = index.column() - (m_withId ? 1 : 0);
    // Sorting uses the raw date and amount, so they order by value rather than by text; a missing
    // amount sorts as 0.
    if (role == kSortRole) {
        if (col == cDate)
            return c.Date;
        if (col == cAmount)
            return c.Amount.value_or(0);
        // Other columns sort by their displayed text.
        return data(index, Qt::DisplayRole);
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const bool edit = role == Qt::EditRole;
        switch (col) {
        case -1: return c.ID;
        case cTemplate: return c.TemplateName;
        case cNumber: return c.Number;
        case cDate:
            if (!c.Date.isValid())
                return QString();
            // EditRole gives the QDate or number itself, and DisplayRole gives the formatted text.
            return edit ? QVariant(c.Date) : QVariant(c.Date.toString(QStringLiteral("yyyy-MM-dd")));
        case cPayee: return c.Payee;
        case cAmount:
            // Missing, zero and negative amounts all show blank.
            if (!c.Amount || *c.Amount <= 0)
                return QString();
            return edit ? QVariant(*c.Amount) : QVariant(formatFixed(*c.Amount, 2));
        case cPurpose: return c.Purpose;
        case cLimit: return c.Limit;
        case cPassword: return c.Password;
        case cStatus: return StatusWord(c.Status);
        case cTaker: return c.Taker;
        case cClearer: return c.Clearer;
        case cApprover: return c.Approver;
        case cRemark: return c.Remark;
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole && col == cAmount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    const bool voided = IsVoided(c.Status), issued = c.Status == u"01", cleared = c.Status == u"02";
    // Unused cheques keep the default look; the roles below apply only to voided, issued and
    // cleared ones.
    if (!voided && !issued && !cleared)
        return {};
    if (role == Qt::ForegroundRole)
        return voided ? QColor(255, 0, 0) : issued ? QColor(0, 0, 255) : QColor(128, 0, 0);
    if (role == Qt::BackgroundRole)
        return QGuiApplication::palette().color(QPalette::Button);
    if (role == Qt::FontRole && voided) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    return {};
}

QVariant TChequeBookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const int col = section - (m_withId ? 1 : 0);
    if (role == Qt::DisplayRole)
        return col < 0 ? u"ID"_qs : QString::fromUtf16(kGridColumns[col]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace zq

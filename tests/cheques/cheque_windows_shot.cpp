// Pictures of the cheque register (an unused, an issued, a cleared and a
// voided cheque with the footer sum) and of the accounts window:
// cheque_windows_shot REGISTER.png ACCOUNTS.png [EXPORT.xlsx] (the register as
// its "导出记录" writes it, to look at the workbook's layout)
#include "cheques/ui/ChequeWindows.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

using namespace zq;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    // A third argument is optional. When it is given, the register is also exported to that
    // workbook path.
    if (argc < 3)
        qFatal("usage: zqbp_cheque_windows_shot REGISTER.png ACCOUNTS.png");
    // The database lives in a temporary folder that is removed on exit, so every run starts from
    // an empty store.
    QTemporaryDir dir;
    Database::create(dir.filePath(u"Data.db"_qs));
    Database db(dir.filePath(u"Data.db"_qs));
    const qint64 acc = AddAccount(db, {0, u"基本户"_qs, u"日常结算"_qs, u"1001 2345 0987 6543 210"_qs,
                                       u"示例商业银行上海浦东支行"_qs, u"上海示例实业有限公司"_qs});
    AddAccount(db, {0, u"一般户"_qs, u"工资发放"_qs, u"6222 0210 0102 3344 556"_qs, u"示例银行杭州分行"_qs,
                    u"上海示例实业有限公司"_qs});
    // Adds a series with no prefix, starting at 00123, with a count of 6. ids holds the new
    // cheques' ids in row order.
    const QList<qint64> ids = AddCheques(db, acc, {QString(), u"00123"_qs, u"6"_qs, u"转账支票"_qs, u"T1"_qs});
    // Only rows 0 to 3 get a payee, amount, status and purpose. Rows 4 and 5 keep the values
    // AddCheques gave them.
    const struct {
        int row;
        const char16_t *payee, *amount, *status, *purpose;
    } filled[] = {{0, u"上海浦江贸易有限公司", u"12345.6", u"01", u"货款"},
                  {1, u"杭州西湖文具店", u"860", u"02", u"办公用品"},
                  {2, u"上海浦江贸易有限公司", u"5000", u"10", u"货款"},
                  {3, u"示例物流有限公司", u"1280.5", u"01", u"运费"}};
    for (const auto& f : filled) {
        TCheque c = GetCheque(db, ids[f.row]);
        c.Payee = QString::fromUtf16(f.payee);
        c.Amount = QString::fromUtf16(f.amount).toDouble();
        c.Status = QString::fromUtf16(f.status);
        c.Purpose = QString::fromUtf16(f.purpose);
        // The dates run one day per row from 2026-12-01, so row 3 gets 2026-12-04.
        c.Date = QDate(2026, 12, 1 + f.row);
        c.Limit = u"万"_qs;
        c.Taker = u"张三"_qs;
        SaveCheque(db, c);
    }
    // The print callback only returns true. The pictures never print.
    TfrmChequeBook book(db, dir.path(), [](const QString&, const QList<TZqItemValue>&) { return true; });
    book.resize(1100, 330);
    book.show();
    // The register shows no rows until an account is picked. Index 0 is the first entry in the
    // combo.
    book.ChooseAccount(0);
    // The current row is set to 4, one of the rows left unfilled.
    book.dbgCheque->setCurrentIndex(book.dbgCheque->model()->index(4, 0));
    QApplication::processEvents();
    book.grab().save(QString::fromLocal8Bit(argv[1]));

    TfrmAccount accounts(db, dir.path());
    accounts.resize(820, 260);
    accounts.show();
    QApplication::processEvents();
    accounts.grab().save(QString::fromLocal8Bit(argv[2]));
    if (argc > 3) {
        TExportOptions o;
        o.Title = u"支票簿(基本户:浦东/工资)"_qs;
        o.NumberFormats = book.Model().NumberFormats();
        // Footer starts with one empty string per column. It is then given a label in column 0 and
        // the amount sum under the amount column.
        o.Footer = QStringList(book.Model().columnCount());
        o.Footer[0] = u"合计"_qs;
        o.Footer[book.Model().AmountColumn()] = book.Model().AmountSum();
        ExportTable(book.Model(), QString::fromLocal8Bit(argv[3]), TExportFormat::Workbook, o);
    }
    return 0;
}

// A picture of the print record browser after a search: a month of cheque
// records with one voided, and below it the detail invoice whose grid is
// stored as the sub-table "明细", shown with its sub-tables. Saves the PNG
// named on the command line (run with QT_QPA_PLATFORM=offscreen).
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "model/NameValues.h"
#include "model/TemplateJson.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "records/PrintRecords.h"
#include "records/ui/PrtRecWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

using namespace zq;

namespace {

// Turns a UTF-8 literal into a QString. Every Chinese name, value and user name in this file goes
// through it.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Reads a template from the samples directory of the source tree. An unreadable sample stops the
// program through qFatal, so no picture is written from a half-built template.
void load(TZqTemplate& t, const char* sample)
{
    QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + QString::fromLatin1(sample));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", sample);
    TemplateFromJson(f.readAll(), t);
}

// Saves one print record of template `t`, filled with `values`, under the template id `id`. The
// clock is pinned to `when` first so the record carries that print time. The clock is then
// cleared, because `c` is local and the pointer handed to setClock would outlive it.
void record(Database& db, const QString& dir, TZqTemplate& t, const QString& id, const QStringList& values,
            const char* user, const QDateTime& when)
{
    FixedClock c(dateTimeToSerial(when));
    setClock(&c);
    t.SetNameValues(values);
    TPrintRecordContext ctx;
    ctx.TemplateId = id;
    ctx.UserName = s(user);
    ctx.ComputerName = QStringLiteral("pc-1");
    SavePrintRecords(dir, db, ctx, {t.GetItemValues()});
    setClock(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_record_browser_shot OUT.png");
    QTemporaryDir dir;
    Database::create(dir.filePath(QStringLiteral("Data.db")));
    Database db(dir.filePath(QStringLiteral("Data.db")));
    // Built here but only installed just before the windows are made. The records saved below
    // therefore keep their own times, and the month period is reckoned from 2026-12-20.
    FixedClock today(encodeDateTime({2026, 12, 20, 16, 0, 0, 0}));

    TZqTemplate cheque;
    load(cheque, "cheque.json");
    const char* payees[] = {"上海浦江贸易有限公司", "杭州西湖文具有限公司", "苏州工业园区物业管理处",
                            "南京长江运输有限公司", "宁波港口服务中心"};
    const char* uses[] = {"货款", "办公用品", "物业费", "运费", "港杂费"};
    qint64 voided = 0;
    // Nine cheques, dated the 2nd, 4th, … 18th of December. Amounts are 1200 + i × 1375.5, so i =
    // 1 gives "2575.50" and i = 8 gives "12204.00". Payees and uses cycle through the five
    // entries. When i % 3 is zero (i = 0, 3, 6) the user is 系统管理员, and 出纳 李四 otherwise.
    for (int i = 0; i < 9; ++i) {
        const QString amount = QString::number(1200 + i * 1375.5, 'f', 2);
        record(db, dir.path(), cheque, QStringLiteral("CHEQUE"),
               {QStringLiteral("出票日期=2026-12-%1").arg(2 + 2 * i, 2, 10, QLatin1Char('0')),
                s("付款行名称=示例商业银行上海浦东支行"), s("出票人账号=1001 2345 0987 6543 210"),
                s("收款人=") + s(payees[i % 5]), s("大写金额=") + amount, s("金额=") + amount,
                s("用途=") + s(uses[i % 5]), QStringLiteral("密码=83502216447%1").arg(i)},
               i % 3 ? "出纳 李四" : "系统管理员", QDateTime(QDate(2026, 12, 2 + 2 * i), QTime(9 + i, 15 + i)));
        // The fifth cheque's id is read as the highest PrtInfo ID right after it is saved, then
        // voided once the loop is done.
        if (i == 4)
            voided = db.scalar(QStringLiteral("SELECT max(ID) FROM PrtInfo")).toLongLong();
    }
    VoidRecord(db, voided);

    TZqTemplate invoice;
    load(invoice, "detail-invoice.json");
    // The detail lines are kept as the sub-table "明细", a column per heading.
    auto* grid = dynamic_cast<TZQGridEx*>(invoice.GetItemByName(s("明细")));
    // The headings and the total line are not stored.
    for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColCount(); ++c) {
            // Cell takes the column first and the row second.
            TZqGridCell* cell = grid->Cell(c, r);
            // Only rows of kind 1 go into the record. Every other row has its saving switched off.
            if (grid->RowKind(r) != 1) {
                cell->SaveToPrtRec = 0;
                continue;
            }
            cell->SubTblName = s("明细");
            // Each body cell is stored under the heading text in row 0 of its own column.
            cell->SubTblFldName = grid->Cell(c, 0)->Text;
        }
    // The sample values are parsed as name/value lines and joined back into "Name=Value" strings,
    // the form SetNameValues takes.
    QFile values(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.values"));
    values.open(QIODevice::ReadOnly);
    QStringList lines;
    for (const TZqNameValueLine& l : ParseNameValues(values.readAll()))
        lines.append(l.Name + u'=' + l.Value);
    record(db, dir.path(), invoice, QStringLiteral("INVOICE"), lines, "会计 王五",
           QDateTime(QDate(2026, 12, 11), QTime(14, 5)));
    // In the second invoice the Hangzhou name becomes the Shanghai one, which the example value
    // "%浦江%" in the condition panel below would match.
    lines.replaceInStrings(s("杭州西湖文具有限公司"), s("上海浦江贸易有限公司"));
    // Each line naming row 3 of the grid, in any single-digit column, is emptied, so the second
    // invoice lacks that detail line.
    lines.replaceInStrings(QRegularExpression(QStringLiteral("^明细_\\d_3=.*")), QString());
    record(db, dir.path(), invoice, QStringLiteral("INVOICE"), lines, "会计 王五",
           QDateTime(QDate(2026, 12, 18), QTime(10, 40)));

    // From here the month radio buttons count from 2026-12-20.
    setClock(&today);
    TfrmPrtRecEx chequeWindow(nullptr, db, cheque, QStringLiteral("CHEQUE"), s("转账支票"), {});
    chequeWindow.rbMonth->setChecked(true);
    // Runs the search and brings up the worksheet. The third row is then selected so the picture
    // shows a highlighted record.
    chequeWindow.btnApplyClick();
    chequeWindow.grdSheet->selectionModel()->select(chequeWindow.grdSheet->model()->index(2, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    chequeWindow.resize(1000, 330);
    chequeWindow.show();

    TfrmPrtRecEx invoiceWindow(nullptr, db, invoice, QStringLiteral("INVOICE"), s("商品明细发票"), {});
    invoiceWindow.rbMonth->setChecked(true);
    // Sub-tables on: each invoice shows its "明细" lines under it.
    invoiceWindow.ckbSubTables->setChecked(true);
    invoiceWindow.btnApplyClick();
    invoiceWindow.resize(1000, 420);
    invoiceWindow.show();

    // A third window stays on the condition panel and is never applied. Its first text condition
    // is filled in only so the panel shows a completed condition.
    TfrmPrtRecEx panel(nullptr, db, invoice, QStringLiteral("INVOICE"), s("商品明细发票"), {});
    panel.Texts[0].cmbField->setCurrentIndex(1);
    panel.Texts[0].cmbOp->setCurrentIndex(2);
    panel.Texts[0].edtValue->setText(s("%浦江%"));
    panel.rbMonth->setChecked(true);
    panel.resize(1000, 560);
    panel.show();
    // Lets the shown windows lay themselves out before they are grabbed.
    app.processEvents();

    // The three grabs are stacked top to bottom with an 8-pixel gap. The width is that of the
    // widest grab, and the gaps and any narrower grab's right side show the dark gray fill.
    const QImage pictures[] = {chequeWindow.grab().toImage(), invoiceWindow.grab().toImage(), panel.grab().toImage()};
    int height = 0, width = 0;
    for (const QImage& p : pictures) {
        height += p.height() + 8;
        width = std::max(width, p.width());
    }
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::darkGray);
    QPainter painter(&out);
    int y = 0;
    for (const QImage& p : pictures) {
        painter.drawImage(0, y, p);
        y += p.height() + 8;
    }
    painter.end();
    setClock(nullptr);
    // The exit code is 1 when the PNG cannot be written.
    return out.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

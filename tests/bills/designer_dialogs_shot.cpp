// Pictures of three dialogs the designer's inspector opens, over the invoice
// sample as the program shows them: the serial-number rule of "发票号码"
// (OUT-serial-rule.png), the sub-table options of the three goods names from
// "存储选项" (OUT-sub-table.png) and the data-source picker of "购货单位" with
// the preset tables, on its table and column (OUT-data-source.png). Run offscreen.
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "bills/ui/SubTableDialog.h"
#include "designer/ui/DesignerWindow.h"
#include "designer/ui/PropertySheet.h"
#include "library/ui/LibraryQuestions.h"
#include "model/DataSources.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// The window with the dialog over it, as a screen would show them.
QImage Compose(QWidget& window, QWidget& dialog)
{
    const QPixmap back = window.grab(), front = dialog.grab();
    QImage out(back.size(), QImage::Format_RGB32);
    QPainter p(&out);
    p.drawPixmap(0, 0, back);
    p.fillRect(QRect(0, 0, out.width(), out.height()), QColor(0, 0, 0, 40));
    const QPoint at((back.width() - front.width()) / 2, (back.height() - front.height()) / 3);
    p.fillRect(QRect(at - QPoint(3, 3), front.size() + QSize(6, 6)), QColor(0x50, 0x50, 0x50));
    p.drawPixmap(at, front);
    return out;
}

// Clicks the "..." of a row of the inspector for the selected items and
// saves the picture of the dialog it opens.
void Shoot(TfrmTempDesign& w, const QStringList& items, const char* group, const char* row, const QString& file)
{
    w.SelectItems(items);
    QApplication::processEvents();
    TframeInsp& insp = w.Inspector();
    const int line = insp.LineOf(u8(group), u8(row));
    if (line < 0)
        qFatal("row not shown");
    QTest::mouseClick(insp.ListArea(), Qt::LeftButton, {},
                      QPoint(insp.SplitterPos() + 20, line * insp.RowHeight() + insp.RowHeight() / 2));
    QApplication::processEvents();
    bool shot = false;
    QTimer::singleShot(300, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            qFatal("no dialog");
        QApplication::processEvents();
        Compose(w, *d).save(file);
        shot = true;
        d->reject();
    });
    insp.EllipsisButton()->click();
    if (!shot)
        qFatal("the row opened no dialog");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_designer_dialogs_shot OUT");
    const QString out = QString::fromLocal8Bit(argv[1]);
    zq::FixedClock clock(zq::encodeDate(2024, 5, 10) + 0.4);
    zq::setClock(&clock);

    QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("sample unreadable");
    TZqTemplate t;
    TemplateFromJson(f.readAll(), t);
    // The buyer already linked, so that the picker opens on its table and column.
    t.GetItemByName(u8("购货单位"))->DataSourceTable = u8("CUSTOMER");
    t.GetItemByName(u8("购货单位"))->DataSourceField = u8("NAME");

    TZqDataSources sources;
    sources.AddTable(u8("CUSTOMER"), {u8("NAME"), u8("ADDRESS"), u8("POSTCODE"), u8("BANK"), u8("ACCOUNT")});
    sources.AddTable(u8("GOODS"), {u8("NAME"), u8("UNIT"), u8("PRICE")});
    sources.AddTable(u8("PAYEE"), {u8("NAME"), u8("BANK"), u8("ACCOUNT")});
    TLibraryWidgetQuestions ask;
    TfrmTempDesign w(nullptr, &sources);
    w.OnSetStorageOptions = [&](TZqWnd& surface) { return RunSubTableOptions(surface, ask, surface.window()); };
    w.Surface().LoadFromStream(t.SaveToStream());
    w.resize(1280, 760);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qFatal("the designer was not shown");

    Shoot(w, {u8("发票号码")}, "显示", "序号生成规则", out + QStringLiteral("-serial-rule.png"));
    Shoot(w, {u8("品名1"), u8("品名2"), u8("品名3")}, "杂项", "存储选项", out + QStringLiteral("-sub-table.png"));
    Shoot(w, {u8("购货单位")}, "输入", "关联数据源", out + QStringLiteral("-data-source.png"));
    return 0;
}

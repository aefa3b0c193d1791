// Pictures of the records window of a bill file with two versions and of the
// related-bill editor (and of the sub-table dialog):
// zqbp_bills_shot SAVE_AS.png RELATED.png [SUB_TABLE.png]
#include "base/DateSerial.h"
#include "bills/ui/BillSaveAs.h"
#include "bills/ui/RelatedBillEditor.h"
#include "bills/ui/SubTableDialog.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqGrid.h"
#include "platform/Fonts.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Turns the UTF-8 literals of item and bill names into QString.
QString u8(const char* s) { return QString::fromUtf8(s); }

void add(TZqTemplate& t, int kind, const char* name)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    t.AddItem(std::move(item));
}

void addGrid(TZqTemplate& t, const char* name, int cols, int rows)
{
    auto item = CreateItem(itGrid, true);
    item->SetNameRaw(u8(name));
    // The cast relies on CreateItem(itGrid, ...) producing a TZQGridEx. InitGrid(cols, rows) sizes
    // the grid before the template takes it.
    static_cast<TZQGridEx*>(item.get())->InitGrid(cols, rows);
    t.AddItem(std::move(item));
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform lets the pictures be taken without a display; a platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    // Two output paths are needed; the third, for the sub-table dialog, is optional.
    if (argc < 3)
        qFatal("usage: zqbp_bills_shot SAVE_AS.png RELATED.png");
    QTemporaryDir dir;
    TLibraryWidgetQuestions ask;

    // Two versions with fixed save times on consecutive days and empty values and names; the list
    // shows only their times.
    std::vector<zq::TZqBillDoc> docs = {{zq::encodeDateTime({2026, 3, 1, 9, 30, 15, 0}), {}, {}},
                                        {zq::encodeDateTime({2026, 3, 2, 18, 0, 1, 0}), {}, {}}};
    TfrmBillSaveAs saveAs(dir.filePath(QStringLiteral("bill.sth")), docs, ask);
    // Row 1 is selected so the picture shows the later version highlighted.
    saveAs.lstTimes->setCurrentRow(1);
    saveAs.show();
    // Lets the window lay itself out and paint before grab copies it.
    QApplication::processEvents();
    saveAs.grab().save(QString::fromLocal8Bit(argv[1]));

    TZqLibrary lib(dir.path());
    lib.Load();
    TZqTemplate source;
    add(source, itEdit, "付款人");
    add(source, itCurrency, "金额");
    add(source, itDate, "日期");
    addGrid(source, "清单", 3, 4);
    const QString sourceId = NewTemplateId();
    source.SaveToFile(lib.TemplatePath(sourceId));
    lib.AddTemplate(lib.Root(), u8("付款单"), sourceId, false);
    TZqTemplate target;
    add(target, itEdit, "收款人");
    add(target, itCurrency, "收款金额");
    add(target, itEdit, "备注");
    addGrid(target, "明细", 2, 3);
    const QString targetId = NewTemplateId();
    target.SaveToFile(lib.TemplatePath(targetId));
    lib.AddTemplate(lib.Root(), u8("收款收据"), targetId, false);
    // The related file gives the source two bills: 收款收据 with three rules, and 入库单 pointing at the
    // same target with no rules.
    zq::SaveRelatedBills(
        {sourceId,
         {{u8("收款收据"), targetId, {u8("收款人=付款人"), u8("收款金额=金额"), u8("明细_0_0=清单_1_2")}},
          {u8("入库单"), targetId, {}}}},
        dir.path());
    // The editor reads the related bills written just above from the data folder.
    TfrmRelatedBill editor(dir.path(), sourceId, source, ask);
    // Selecting the first bill fills the rule tree with the target's item rows.
    editor.lstBills->setCurrentRow(0);
    editor.show();
    // The row being edited shows its box of source names.
    editor.tvRules->setCurrentItem(editor.RowOfKey(u8("备注")), 1);
    QApplication::processEvents();
    editor.grab().save(QString::fromLocal8Bit(argv[2]));

    if (argc > 3) { // the sub-table dialog over a designer window with one item selected
        TZqWnd wnd;
        // The window gets its own copy of the source through a stream, so the item is looked up in
        // the window's template, not in source.
        wnd.LoadFromStream(source.SaveToStream());
        TZqItem* payer = wnd.Template().GetItemByName(u8("付款人"));
        // The sub-table fields are set directly so the dialog's summary shows values.
        payer->SubTblName = u8("付款明细");
        payer->SubTblFldName = u8("付款人");
        wnd.SelectOnly(payer);
        TfrmSetSaveToSubTblOpt dialog(wnd, ask);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString::fromLocal8Bit(argv[3]));
    }
    return 0;
}

// Pictures of the designer over the invoice sample (rulers, palette, a
// selection of three items), over the cheque sample (its amounts selected),
// over the detailed invoice with its grid selected (the grid toolbar in the
// inspector) and of the formula dialog with a formula loaded for a change (the
// detailed invoice's). Written to OUT-designer.png, OUT-cheque.png,
// OUT-grid.png and OUT-formula.png.
#include "ScriptedDesignerQuestions.h"
#include "designer/ui/DesignerWindow.h"
#include "designer/ui/FormulaDialog.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_designer_shot OUT");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"));
    TZqTemplate t;
    if (!f.open(QIODevice::ReadOnly))
        qFatal("samples/invoice.json unreadable");
    TemplateFromJson(f.readAll(), t);
    TScriptedDesignerQuestions q;
    TfrmTempDesign w(nullptr, nullptr, &q);
    w.resize(1280, 800);
    w.Surface().LoadFromStream(t.SaveToStream());
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    TZqTemplate& tpl = w.Surface().Template();
    int picked = 0;
    for (int i = 0; i < tpl.ItemCount() && picked < 3; ++i)
        if (tpl.Item(i)->Kind() == itEdit) {
            w.Surface().AddToSelection(tpl.Item(i));
            ++picked;
        }
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("-designer.png"));

    // The cheque sample with its amount boxes and the capital amount selected.
    QFile c(QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json"));
    TZqTemplate cheque;
    if (!c.open(QIODevice::ReadOnly))
        qFatal("samples/cheque.json unreadable");
    TemplateFromJson(c.readAll(), cheque);
    w.Surface().LoadFromStream(cheque.SaveToStream());
    for (int i = 0; i < w.Surface().Template().ItemCount(); ++i) {
        TZqItem* it = w.Surface().Template().Item(i);
        if (it->Kind() == itCurrency || it->Kind() == itUpperCurrency)
            w.Surface().AddToSelection(it);
    }
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("-cheque.png"));

    // The formula dialog over the detailed invoice, whose grid sums its rows.
    QFile g(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.json"));
    TZqTemplate detail;
    if (!g.open(QIODevice::ReadOnly))
        qFatal("samples/detail-invoice.json unreadable");
    TemplateFromJson(g.readAll(), detail);
    w.Surface().LoadFromStream(detail.SaveToStream());
    for (int i = 0; i < w.Surface().Template().ItemCount(); ++i)
        if (w.Surface().Template().Item(i)->Kind() == itGrid) {
            w.Surface().AddToSelection(w.Surface().Template().Item(i));
            break;
        }
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("-grid.png"));
    TfrmDefExp d(&w, w.Document(), q);
    d.show();
    (void)QTest::qWaitForWindowExposed(&d);
    d.lboxFunKind->setCurrentRow(0);
    d.lboxFuns->setCurrentRow(0);
    if (d.lboxExpression->count() > 0) {
        d.lboxExpression->setCurrentRow(0);
        d.ModifyClicked();
    }
    QApplication::processEvents();
    d.grab().save(out + QStringLiteral("-formula.png"));
    std::printf("formulas %d, functions %d\n", d.lboxExpression->count(), d.lboxFuns->count());
    return 0;
}

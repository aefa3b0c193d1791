// Pictures for the manual: the "从扫描件创建" dialog, and the cheque and the
// invoice of the form set recognised in the designer, the proposals selected
// over the straightened scan. Written to OUT-source.png, OUT-cheque.png and
// OUT-invoice.png.
#include "FormPainter.h"
#include "ScriptedDesignerQuestions.h"
#include "designer/ui/DesignerWindow.h"
#include "designer/ui/ScanSourceDialog.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zq::testforms;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_scan_shot OUT");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    // Writes the simulated scan of a test form as a PNG inside the temporary directory and returns
    // its path; the file lasts until dir is destroyed when main returns.
    auto scan = [&](const QString& form, ScanKind kind) {
        const QString path = dir.filePath(form + QStringLiteral(".png"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(SimulateScan(LoadDescription(form), kind));
        return path;
    };

    // The dialog's fields are set directly, so the picture shows a named source and a file path
    // that never has to exist, because the dialog is only shown and grabbed.
    TfrmScanSource source(nullptr, true);
    source.edtName->setText(QStringLiteral("兴盛银行转账支票"));
    source.edtFile->setText(QStringLiteral("/home/出纳/扫描/转账支票.png"));
    source.show();
    // The window must be exposed before grab(), otherwise the program stops with qFatal.
    if (!QTest::qWaitForWindowExposed(&source))
        qFatal("the dialog was not shown");
    source.grab().save(out + QStringLiteral("-source.png"));
    source.hide();

    // Each form gets a fresh designer window and scripted questions object; the cheque is scanned
    // skewed, the invoice noisy, and name is the suffix of the output file.
    for (const auto& [form, kind, name] : {std::tuple(QStringLiteral("cheque"), ScanKind::Skewed, "-cheque.png"),
                                           std::tuple(QStringLiteral("invoice"), ScanKind::Noisy, "-invoice.png")}) {
        TScriptedDesignerQuestions q;
        TfrmTempDesign w(nullptr, nullptr, &q);
        w.resize(1400, 860);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("the designer was not shown");
        TScanSourceFields f;
        f.File = scan(form, kind);
        w.FromScanWith(f);
        // Pending events are processed once between FromScanWith and grab() so that queued paint
        // events run first.
        QApplication::processEvents();
        w.grab().save(out + QLatin1String(name));
    }
    return 0;
}

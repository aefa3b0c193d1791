// A picture of the calibration wizard as a clerk goes through it: the printer
// chosen, then the forward calibration page with the two measured margins
// typed in. Both pages side by side in the PNG named on the command line
// (run with QT_QPA_PLATFORM=offscreen or under xvfb-run).
#include "print/ZqPrinters.h"
#include "print/ui/PrintWindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: zqbp_calibration_shot OUT.png");
    QTemporaryDir dir;
    TfrmPrtAdjWizard w(dir.filePath(QStringLiteral("config.ini")), QString::fromUtf16(zqp::kPdfTarget));
    w.show();
    w.Next();
    w.Next(); // "请选择打印机", the PDF target selected
    app.processEvents();
    const QPixmap choose = w.grab();
    w.Next();
    w.Next(); // "正向打印校准"
    w.Margin(0)->setText(QStringLiteral("41.5"));
    w.Margin(1)->setText(QStringLiteral("40.5"));
    app.processEvents();
    const QPixmap measure = w.grab();

    const int gap = 12;
    QPixmap out(choose.width() + gap + measure.width(), std::max(choose.height(), measure.height()));
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawPixmap(0, 0, choose);
    p.drawPixmap(choose.width() + gap, 0, measure);
    p.end();
    return out.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

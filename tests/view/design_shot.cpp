// Pictures of the cheque sample on the design surface: several items taken by
// a rubber band and one shift-click, and a rubber band being drawn. Written
// to OUT-selection.png and OUT-band.png (run it under xvfb-run or offscreen).
#include "model/TemplateJson.h"
#include "platform/Fonts.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QFile>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_view_design_shot OUT");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json"));
    TZqTemplate t;
    if (!f.open(QIODevice::ReadOnly))
        qFatal("samples/cheque.json unreadable");
    TemplateFromJson(f.readAll(), t);

    TZqWnd w;
    w.resize(820, 330);
    w.LoadFromStream(t.SaveToStream());
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    QWidget* vp = w.viewport();
    // A band from the empty page above the form down over the middle column, then the amount added with Shift.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(120, 36));
    QTest::mouseMove(vp, QPoint(300, 120));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(478, 205));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 130));
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("-selection.png"));
    std::printf("selected %d\n", w.SelectedCount());

    // A new band on the empty page below the form, caught while the button is still down.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(790, 300));
    QTest::mouseMove(vp, QPoint(500, 200));
    QTest::mouseMove(vp, QPoint(420, 150));
    QApplication::processEvents();
    w.grab().save(out + QStringLiteral("-band.png"));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(420, 150));
    std::printf("selected after the band %d\n", w.SelectedCount());
    return 0;
}

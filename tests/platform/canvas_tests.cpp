/*
 * Checks that QtCanvas follows device-context drawing rules: where thick and thin lines put their
 * pixels, how the logical-to-device mapping scales, and where text lands and how it clips. It also
 * checks how stored fonts become QFonts, that the state-keeping way draws exactly like plain
 * drawing, and that the painter is restored afterwards. Each test draws into a white QImage and
 * probes single pixels with dark().
 */
#include "platform/Fonts.h"
#include "platform/QtCanvas.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

using namespace zq;

namespace {

struct App {
    // Qt needs argc and argv to outlive the application object, hence the statics. The application
    // is created once and kept for all later tests.
    App()
    {
        static int argc = 1;
        static char name[] = "tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

// A pixel below 128 on Qt's grey scale counts as ink.
bool dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

TEST(QtCanvas, ThickSquareCapLineIsCentredOnItsPixels)
{
    App app;
    QImage img = blank(40, 40);
    {
        QPainter p(&img);
        QtCanvas dc(p);
        Pen pen;
        pen.width = 3;
        pen.cap = Pen::Cap::Square;
        dc.setPen(pen);
        // A width of 3 covers x from 9 to 11, one pixel either side of 10. The square caps add one
        // pixel past each end, so y 9 is inked but y 8 is not.
        dc.drawLine({10, 10}, {10, 29}); // a left border of width 3 from T to B-1
    }
    EXPECT_FALSE(dark(img, 8, 20));
    EXPECT_TRUE(dark(img, 9, 20));
    EXPECT_TRUE(dark(img, 10, 20));
    EXPECT_TRUE(dark(img, 11, 20));
    EXPECT_FALSE(dark(img, 12, 20));
    EXPECT_TRUE(dark(img, 10, 9)); // square ends reach half the width past each end
    EXPECT_FALSE(dark(img, 10, 8));
}

TEST(QtCanvas, ThinFlatLineLeavesOutItsEndPixel)
{
    App app;
    QImage img = blank(20, 5);
    {
        QPainter p(&img);
        QtCanvas dc(p);
        dc.setPen(Pen{});
        // A one-pixel pen from x 2 to x 10 inks pixels 2 through 9, and the end point stays blank.
        dc.drawLine({2, 2}, {10, 2});
    }
    EXPECT_TRUE(dark(img, 2, 2));
    EXPECT_TRUE(dark(img, 9, 2));
    EXPECT_FALSE(dark(img, 10, 2));
    EXPECT_FALSE(dark(img, 5, 1));
}

TEST(QtCanvas, MappingScalesLogicalUnitsToTheDevice)
{
    App app;
    QImage img = blank(200, 200);
    {
        QPainter p(&img);
        QtCanvas dc(p);
        Mapping m;
        m.windowExt = QSize(100, 100);
        m.viewportExt = QSize(200, 200);
        dc.setMapping(m);
        // A 100-unit window on a 200-pixel viewport doubles every coordinate, so the 10-unit
        // square at 10 covers device pixels 20 to 39.
        EXPECT_EQ(dc.toDevice(QPoint(10, 20)), QPoint(20, 40));
        dc.fillSolid(QRect(10, 10, 10, 10), kBlack);
    }
    EXPECT_FALSE(dark(img, 19, 30));
    EXPECT_TRUE(dark(img, 20, 20));
    EXPECT_TRUE(dark(img, 39, 39));
    EXPECT_FALSE(dark(img, 40, 30));
}

TEST(QtCanvas, TextTopLeftAndClip)
{
    App app;
    QImage img = blank(100, 60);
    {
        QPainter p(&img);
        QtCanvas dc(p);
        LogFont f;
        f.faceName = QStringLiteral("Arial");
        f.height = -30;
        dc.setFont(f);
        dc.setBkTransparent(true);
        // A height of -30 asks for a 30-pixel character cell, so the extent is at least that tall.
        const QSize e = dc.textExtent(QStringLiteral("H"));
        EXPECT_GT(e.width(), 10);
        EXPECT_GE(e.height(), 30);
        dc.setClipRect(QRect(0, 0, 100, 30));
        // The text cell starts at y 20, so row 18 stays blank. The clip ends at 30, so row 35
        // stays white even though the cell reaches past it.
        dc.textOut(20, 20, QStringLiteral("HHH")); // the lower part falls outside the clip
    }
    bool above = false, inside = false, below = false;
    for (int x = 0; x < 100; ++x) {
        above = above || dark(img, x, 18);
        inside = inside || dark(img, x, 28);
        below = below || dark(img, x, 35);
    }
    EXPECT_FALSE(above);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(below);
}

TEST(Fonts, StoredNonBoldWeightIsNormalAndFacesAreMapped)
{
    App app;
    LogFont f;
    f.faceName = QStringLiteral("宋体");
    f.height = -13;
    f.weight = 100;
    // Weight 100 is below bold and maps to Normal, and the negative height becomes a pixel size.
    QFont q = toQFont(f);
    EXPECT_EQ(q.weight(), QFont::Normal);
    EXPECT_EQ(q.pixelSize(), 13);
    f.weight = 700;
    EXPECT_EQ(toQFont(f).weight(), QFont::Bold);
    // Face names are passed through substitution to fonts that are installed here.
    EXPECT_EQ(QFontInfo(toQFont(f)).family(), QStringLiteral("AR PL UMing CN"));
    f.faceName = QStringLiteral("Courier New");
    EXPECT_EQ(QFontInfo(toQFont(f)).family(), QStringLiteral("Liberation Mono"));
    // Colours hold red in the low byte, so 0x00FF8040 is red 0x40, green 0x80 and blue 0xFF.
    EXPECT_EQ(toQColor(0x00FF8040), QColor(0x40, 0x80, 0xFF));
}

namespace {

// Every kind of primitive with the state changes between them that the fast
// way must follow: clips set, moved by the mapping and cleared, pens, brushes,
// raster ops, fonts turned and narrowed, text with and without background.
void drawMixed(Canvas& dc)
{
    Mapping m;
    m.windowExt = QSize(100, 100);
    m.viewportExt = QSize(150, 150);
    dc.setMapping(m);
    dc.fillSolid(QRect(0, 0, 100, 100), 0xF0F0F0);
    dc.setClipRect(QRect(5, 5, 60, 40));
    Brush hatch;
    hatch.style = Brush::Style::Hatch;
    hatch.hatch = Brush::Hatch::DiagCross;
    hatch.color = 0x0000C0;
    dc.setBrush(hatch);
    dc.fillRect(QRect(0, 0, 50, 50));
    Pen pen;
    pen.width = 2;
    pen.color = 0x008000;
    dc.setPen(pen);
    dc.drawPolyline({{0, 0}, {90, 30}, {20, 80}});
    LogFont f;
    f.faceName = QStringLiteral("宋体");
    f.height = -12;
    dc.setFont(f);
    dc.setTextColor(0x800000);
    dc.setBkColor(0x00FFFF);
    dc.textOut(10, 10, QStringLiteral("甲A乙"));
    dc.setBkTransparent(true);
    dc.textOutChars({QStringLiteral("丙"), QStringLiteral("B"), QStringLiteral("丁")}, {{10, 25}, {22, 25}, {28, 25}});
    m.windowOrg = QPoint(-10, -5); // the same logical clip lands elsewhere
    dc.setMapping(m);
    dc.textOut(45, 36, QStringLiteral("moved past the clip"));
    dc.clearClip();
    f.escapement = 900;
    dc.setFont(f);
    dc.textOut(80, 90, QStringLiteral("竖Up"));
    f.escapement = 0;
    f.width = 3;
    dc.setFont(f);
    dc.textOut(40, 70, QStringLiteral("narrow窄"));
    dc.setRasterOp(RasterOp::NotXor);
    dc.fillSolid(QRect(30, 30, 30, 30), kBlack);
    dc.setRasterOp(RasterOp::Copy);
    Brush pattern;
    pattern.style = Brush::Style::Pattern;
    pattern.pattern = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    dc.setBrush(pattern);
    dc.fillPolygon({{60, 60}, {95, 70}, {70, 95}});
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::magenta);
    pic.setPixel(1, 1, qRgb(0, 255, 0));
    dc.drawImage(QRect(70, 5, 20, 20), pic);
    pen.style = Pen::Style::Dot;
    pen.width = 1;
    dc.setPen(pen);
    dc.drawLine({0, 99}, {99, 0});
}

} // namespace

TEST(QtCanvas, KeptStateDrawsAsThePlainWayOnImages)
{
    App app;
    QImage plain = blank(150, 150), fast = blank(150, 150);
    for (QImage* img : {&plain, &fast}) {
        // The static switch selects plain drawing for the first image and the state-keeping way
        // for the second. It is set back to false after the loop.
        QtCanvas::setPlainDrawing(img == &plain);
        QPainter p(img);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        QtCanvas dc(p);
        drawMixed(dc);
    }
    QtCanvas::setPlainDrawing(false);
    // The plain image must show some drawing, or a match between the two would prove nothing.
    EXPECT_NE(plain, blank(150, 150));
    EXPECT_EQ(plain, fast);
}

TEST(QtCanvas, PainterComesBackAsItWasWhenTheCanvasGoes)
{
    App app;
    QImage img = blank(50, 50);
    QPainter p(&img);
    p.translate(3, 4);
    p.setClipRect(QRect(0, 0, 20, 20));
    p.setPen(QPen(Qt::red, 3));
    p.setBrush(Qt::green);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QTransform t = p.worldTransform();
    const QRegion clip = p.clipRegion();
    {
        QtCanvas dc(p);
        LogFont f;
        f.height = -10;
        dc.setFont(f);
        dc.setClipRect(QRect(1, 1, 5, 5));
        dc.textOut(0, 0, QStringLiteral("x"));
        dc.fillSolid(QRect(0, 0, 4, 4), kBlack);
        dc.setRasterOp(RasterOp::NotXor);
        dc.drawLine({0, 0}, {9, 9});
    }
    // Everything the canvas changed, from the transform and clip to the composition mode, must be
    // back on the painter once the canvas is destroyed.
    EXPECT_EQ(p.worldTransform(), t);
    EXPECT_EQ(p.clipRegion(), clip);
    EXPECT_EQ(p.pen(), QPen(Qt::red, 3));
    EXPECT_EQ(p.brush(), QBrush(Qt::green));
    EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
    // A painter ended while its canvas lives is left alone.
    QtCanvas late(p);
    p.end();
}

TEST(QtCanvas, ExtentsFollowAChangedSubstitution)
{
    App app;
    QImage img = blank(10, 10);
    QPainter p(&img);
    QtCanvas dc(p);
    LogFont f;
    f.faceName = QStringLiteral("Zqbp Probe Face");
    f.height = -40;
    dc.setFont(f);
    // The probe face is not a real font, so the substitute alone picks the glyphs. The second
    // extent must come from the new substitute and not the first.
    setFontSubstitutes(f.faceName, {QStringLiteral("Liberation Mono")});
    const int mono = dc.textExtent(QStringLiteral("iiii")).width();
    setFontSubstitutes(f.faceName, {QStringLiteral("Liberation Sans")});
    const int sans = dc.textExtent(QStringLiteral("iiii")).width();
    EXPECT_GT(mono, sans); // a monospaced i is as wide as an m
}

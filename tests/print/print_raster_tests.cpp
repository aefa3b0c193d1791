// End to end through real driverless printers: the IPP Everywhere printers of
// scripts/ipp-printers.sh (started by scripts/test.sh, listed in
// $ZQBP_IPP_DIR/printers.txt) behind CUPS queues made with `lpadmin -m
// everywhere`. Bills of 40 marks spread over the printable area go through the
// real print run; the PWG raster each printer receives is decoded and every
// mark's ink centroid on the printer's own dots is held against where the
// template puts it, measured from the paper's edge. Values in the printer's
// unprintable margins are refused before anything reaches the queue.
#include "PrintFixture.h"
#include "tests/PdfPlaces.h"
#include "tests/PwgRaster.h"

#include "base/Error.h"
#include "base/Rounding.h"
#include "platform/Fonts.h"
#include "print/Calibration.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <gtest/gtest.h>
#include <cmath>

using namespace zq;
using namespace zqp;
using zqtest::inkCentroid;
using zqtest::ProbeCanvas;
using zqtest::PwgPage;
using zqtest::TextOp;

namespace {

constexpr double kMmPerPx = 25.4 / 96.0; // template pixels
constexpr double kRefDpi = 1200;         // the reference drawing

struct Queue {
    QString name, spool, role; // role: "zqbp-ipp-m423-600", the queue's name without the run
    int dpi = 0;
    QMarginsF margins; // mm: left, top, right, bottom of the upright sheet
};

std::vector<Queue> queues()
{
    std::vector<Queue> out;
    const QString only = qEnvironmentVariable("ZQBP_IPP_ONLY"); // one queue, when looking into it
    QFile f(qEnvironmentVariable("ZQBP_IPP_DIR") + QStringLiteral("/printers.txt"));
    if (qEnvironmentVariableIsEmpty("ZQBP_IPP_DIR") || !f.open(QIODevice::ReadOnly))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList w = in.readLine().split(u' ', Qt::SkipEmptyParts);
        if (w.size() != 5)
            continue;
        if (!only.isEmpty() && w[4] != only)
            continue;
        const QStringList m = w[3].split(u',');
        out.push_back(
            {w[0], w[1], w[4], w[2].toInt(),
             QMarginsF(m[0].toDouble() / 100, m[1].toDouble() / 100, m[2].toDouble() / 100, m[3].toDouble() / 100)});
    }
    return out;
}

QString lpstat(const QString& queue)
{
    QByteArray out;
    zqtest::runTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &out);
    return QString::fromUtf8(out).trimmed();
}

// The raster file of a job the queue got after `before` was listed, whose
// file name (the printer names it after the job) contains `job` (any job of
// the queue but the tests' own named ones when empty), once it reads whole.
// Printers may serve two queues and tests run side by side.
QString arrived(const Queue& q, const QStringList& before, const QString& job = {})
{
    QDir spool(q.spool);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        QThread::msleep(250);
        if (!lpstat(q.name).isEmpty())
            continue;
        for (const QString& f : spool.entryList({QStringLiteral("*.pwg")}, QDir::Files, QDir::Time)) {
            const bool ours = job.isEmpty()
                                  ? !f.contains(QStringLiteral("raster-")) && !f.contains(QStringLiteral("reference-"))
                                  : f.contains(job);
            if (before.contains(f) || !ours)
                continue;
            QString error;
            if (!zqtest::readPwgRaster(spool.filePath(f), error).empty() && error.isEmpty())
                return spool.filePath(f);
        }
    }
    return {};
}

struct Mark {
    QString text;
    QPointF want, got; // sheet millimetres from the top-left corner of the upright sheet
    double error = 0;  // mm
    QRect dots;        // where it was looked for, in the printer's dots
};

struct Measure {
    std::vector<Mark> marks;
    double worst = 0, mean = 0;
    QStringList problems;
};

struct Raster : ::testing::Test {
    QTemporaryDir dir;
    TZqBPPrtPara para;
    std::vector<Queue> list = queues();

    void SetUp() override
    {
        installFontSubstitutions();
        SetZqPrinterSource(nullptr);
        if (list.empty())
            GTEST_SKIP() << "no driverless test printers (scripts/test.sh starts them with scripts/ipp-printers.sh)";
        para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
        para.TemplateFileName = dir.filePath(QStringLiteral("bill.tpl"));
        para.FormatFileName = dir.filePath(QStringLiteral("bill.sch"));
    }

    void scheme(const QString& printer, int orientation, int feed)
    {
        PrintScheme p;
        p.PrinterName = printer;
        p.AutoPaper = true; // the paper the run chooses for the bill
        p.Orientation = orientation;
        p.FeedPosition = feed;
        Settings(para.IniFileName).setPrintScheme(p);
    }

    // A bill of tw x th pixels with `cols` x `rows` marks spread over the part
    // of it that lies in the printable area (the sheet's margins turned with
    // the page and shifted by the bill's place on it), 3 mm inside. A mark is
    // a 4 mm square drawn by its box's one-pixel borders, whose ink centroid
    // is its centre whatever renders it, and a digit beside it.
    static void bill(TZqTemplate& t, int tw, int th, int cols, int rows, const QRectF& printable)
    {
        t.TempWidth = tw;
        t.TempHeight = th;
        const QRectF area = printable.adjusted(3, 3, -3, -3).intersected(QRectF(0, 0, tw * kMmPerPx, th * kMmPerPx));
        const double box = 4, cell = 9;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const double x = area.left() + (area.width() - cell) * c / (cols - 1);
                const double y = area.top() + (area.height() - box) * r / (rows - 1);
                auto* sq = addItem<TZqLabel>(t, itLabel, QStringLiteral("S%1_%2").arg(r).arg(c), mmToPixels(x),
                                             mmToPixels(y), mmToPixels(box), mmToPixels(box));
                sq->Caption.clear();
                sq->LeftL = sq->TopL = sq->RightL = sq->BottomL = 1;
                sq->PrintSelf = 1;
                auto* l = addItem<TZqLabel>(t, itLabel, QStringLiteral("M%1_%2").arg(r).arg(c), mmToPixels(x + box + 1),
                                            mmToPixels(y), mmToPixels(cell - box - 1), mmToPixels(box));
                l->Caption = QString::number((r * cols + c) % 10);
                l->FontName = QStringLiteral("Arial");
                l->FontSize = 10;
                l->Bold = 1;
                l->PrintSelf = 1;
            }
    }

    // Every text the surface draws, found on the raster page: its ink centroid
    // against that of a 1200 dpi drawing of the same text where the template
    // puts it. The page as drawn lies on the sheet upright or, landscape,
    // turned by 90 degrees (its top-left corner on the sheet's bottom-left).
    // Every square and every text of the surface, found on the raster page:
    // its ink centroid against that of a 1200 dpi drawing of the surface where
    // the template puts it. The page as drawn lies on the sheet upright or,
    // landscape, turned by 90 degrees (its top-left corner on the sheet's
    // bottom-left).
    struct Measures {
        Measure squares, texts;
    };
    Measures measure(const PwgPage& page, const TZqAdjustDoc& surface, int dx, int dy, bool landscape, QSizeF sheetMm)
    {
        const int tw = surface.Template().TempWidth, th = surface.Template().TempHeight;
        std::vector<std::pair<QString, QRectF>> squares, texts; // regions in template pixels of the page
        {
            QImage none(1, 1, QImage::Format_Grayscale8);
            QPainter p(&none);
            ProbeCanvas dc(p);
            Mapping map;
            map.windowExt = QSize(tw, th);
            map.viewportExt = QSize(tw, th);
            dc.setMapping(map);
            surface.PrintTo(dc, dx, dy, false);
            for (const TextOp& op : dc.ops)
                texts.emplace_back(op.text,
                                   QRectF(op.at.x() - 2, op.at.y() - 2, op.extent.width() + 4, op.extent.height() + 4));
        }
        const TZqTemplate& t = surface.Template();
        for (int i = 0; i < t.ItemCount(); ++i)
            if (t.Item(i)->Name().startsWith(u'S'))
                squares.emplace_back(t.Item(i)->Name(),
                                     QRectF(t.Item(i)->GetBounds().translated(dx, dy)).adjusted(-2, -2, 2, 2));
        auto toSheet = [&](QPointF mm) { return landscape ? QPointF(mm.y(), sheetMm.height() - mm.x()) : mm; };
        const double pxPerTpl = kRefDpi / 96;
        auto one = [&](const std::vector<std::pair<QString, QRectF>>& regions) {
            Measure m;
            for (const auto& [name, region] : regions) {
                QImage ref(qCeil(region.width() * pxPerTpl), qCeil(region.height() * pxPerTpl),
                           QImage::Format_Grayscale8);
                ref.fill(Qt::white);
                {
                    QPainter p(&ref);
                    ProbeCanvas dc(p);
                    Mapping map; // template pixels to the drawing's by the exact ratio
                    map.windowExt = map.viewportExt = QSize(tw, th);
                    dc.setMapping(map);
                    dc.setPageTransform(QTransform::fromTranslate(-region.x(), -region.y())
                                        * QTransform::fromScale(pxPerTpl, pxPerTpl));
                    surface.PrintTo(dc, dx, dy, false);
                }
                const auto cRef = inkCentroid(ref, ref.rect());
                // The same region on the sheet, in the printer's dots.
                const QPointF a = toSheet(region.topLeft() * kMmPerPx), b = toSheet(region.bottomRight() * kMmPerPx);
                const QRectF onSheet = QRectF(a, b).normalized();
                const QRect dots(int(onSheet.left() / 25.4 * page.dpiX), int(onSheet.top() / 25.4 * page.dpiY),
                                 qCeil(onSheet.width() / 25.4 * page.dpiX) + 1,
                                 qCeil(onSheet.height() / 25.4 * page.dpiY) + 1);
                const auto c = inkCentroid(page.image, dots);
                if (!c || !cRef) {
                    m.problems << QStringLiteral("no ink for %1 at %2, %3 mm").arg(name).arg(a.x()).arg(a.y());
                    continue;
                }
                Mark mark;
                mark.text = name;
                mark.dots = dots;
                // Pixel centres: a dot's ink sits half a dot in from its corner.
                mark.want = toSheet(QPointF(region.x() * kMmPerPx + (cRef->x() + 0.5) / kRefDpi * 25.4,
                                            region.y() * kMmPerPx + (cRef->y() + 0.5) / kRefDpi * 25.4));
                mark.got = QPointF((c->x() + 0.5) / page.dpiX * 25.4, (c->y() + 0.5) / page.dpiY * 25.4);
                const QPointF d = mark.got - mark.want;
                mark.error = std::hypot(d.x(), d.y());
                m.worst = std::max(m.worst, mark.error);
                m.mean += mark.error;
                m.marks.push_back(mark);
            }
            if (!m.marks.empty())
                m.mean /= double(m.marks.size());
            return m;
        };
        return {one(squares), one(texts)};
    }

    // Prints the bill through the queue and measures the page it received.
    struct Result {
        double worst = 0, reference = 0, apart = 0, values = 0; // mm
    };
    Result printAndMeasure(const Queue& q, TZqTemplate& t, int orientation, int feed, const char* what,
                           const QString& shot = {})
    {
        scheme(q.name, orientation, feed);
        t.SaveToFile(para.TemplateFileName);
        para.Pages = {t.GetItemValues()};
        static int jobs = 0;
        para.DocTitle =
            QStringLiteral("raster-%1-%2-%3").arg(q.role).arg(QCoreApplication::applicationPid()).arg(++jobs);
        TZqPrintSession run(para);
        run.Prepare();
        const QStringList before = QDir(q.spool).entryList({QStringLiteral("*.pwg")}, QDir::Files);
        run.Print();
        // No custom sizes: the smallest listed paper that holds the bill, A4 for each of these.
        EXPECT_EQ(ZqPrinter().FindForm(q.name, para.PaperName).value_or(TZqForm{}).Size.id(), QPageSize::A4)
            << what << ": " << para.PaperName.toStdString();
        EXPECT_GT(run.LastResult().JobId, 0) << what;
        const QString file = arrived(q, before, para.DocTitle);
        if (file.isEmpty()) {
            ADD_FAILURE() << what << ": no raster arrived at " << q.name.toStdString();
            return {};
        }
        QString error;
        const std::vector<PwgPage> pages = zqtest::readPwgRaster(file, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        if (pages.size() != 1) {
            ADD_FAILURE() << what << ": " << pages.size() << " pages";
            return {};
        }
        const PwgPage& page = pages[0];
        // The raster is the upright sheet at the queue's resolution.
        EXPECT_EQ(page.dpiX, q.dpi) << what;
        EXPECT_EQ(page.image.width(), roundToInt(210 / 25.4 * q.dpi)) << what;
        EXPECT_EQ(page.image.height(), roundToInt(297 / 25.4 * q.dpi)) << what;
        const TZqTemplate& s = run.Surface().Template();
        const int W = mmToPixels(210), H = mmToPixels(297);
        const TZqOffsets off = ComputeOffsets(s.TempWidth, s.TempHeight, W, H, orientation, feed, 90, Calibration{});
        Result result;
        Measures m = measure(page, run.Surface(), off.dx, off.dy, orientation != 1, QSizeF(210, 297));
        for (const QString& p : m.squares.problems + m.texts.problems)
            ADD_FAILURE() << what << ": " << p.toStdString();
        EXPECT_EQ(m.squares.marks.size(), 40u) << what;
        EXPECT_EQ(m.texts.marks.size(), 40u) << what;
        const double dot = 25.4 / q.dpi;
        // The same squares written by hand on a page of A4's exact size, as
        // strokes of the same width where the template puts them, through the
        // same queue: what the spooler does to an exact page.
        std::vector<std::pair<QPointF, QPointF>> lines;
        const TZqTemplate& bill = run.Surface().Template();
        auto toSheet = [&](QPointF px) {
            const QPointF mm = px * kMmPerPx;
            return orientation != 1 ? QPointF(mm.y(), 297 - mm.x()) : mm;
        };
        for (int i = 0; i < bill.ItemCount(); ++i) {
            if (!bill.Item(i)->Name().startsWith(u'S'))
                continue;
            // As the box's borders are drawn: one-pixel lines through pixel centres.
            const QRect r = bill.Item(i)->GetBounds().translated(off.dx, off.dy);
            const double L = r.left() + 0.5, T = r.top() + 0.5, R = r.left() + r.width() - 0.5,
                         B = r.top() + r.height() - 0.5;
            lines.push_back({toSheet({L, T}), toSheet({L, B})});
            lines.push_back({toSheet({L, T}), toSheet({R, T})});
            lines.push_back({toSheet({R, T}), toSheet({R, B})});
            lines.push_back({toSheet({L, B}), toSheet({R, B})});
        }
        const std::vector<std::optional<QPointF>> ref = referencePage(q, lines, m.squares.marks);
        double refWorst = 0, apart = 0;
        for (size_t i = 0; i < m.squares.marks.size() && i < ref.size(); ++i) {
            if (!ref[i])
                continue;
            const Mark& mark = m.squares.marks[i];
            refWorst = std::max(refWorst, std::hypot(ref[i]->x() - mark.want.x(), ref[i]->y() - mark.want.y()));
            apart = std::max(apart, std::hypot(ref[i]->x() - mark.got.x(), ref[i]->y() - mark.got.y()));
        }
        // Within one dot of the template, or within 0.01 mm of the exact page.
        EXPECT_LE(m.squares.worst, std::max(dot, refWorst + 0.01)) << what << " on " << q.name.toStdString();
        EXPECT_LE(apart, 0.01) << what << " on " << q.name.toStdString();
        // Values: the glyphs the spooler renders against Qt's own drawing of
        // them, which differ by a fraction of a dot besides.
        EXPECT_LE(m.texts.worst, refWorst + dot) << what << " on " << q.name.toStdString();
        QPointF shift;
        for (const Mark& mark : m.squares.marks)
            shift += (mark.got - mark.want) / double(std::max<size_t>(1, m.squares.marks.size()));
        std::printf(
            "%-18s %-31s marks worst %.4f mean %.4f shift %+.4f,%+.4f; exact page worst %.4f, "
            "apart %.4f | values worst %.4f mean %.4f mm\n",
            q.name.toUtf8().constData(), what, m.squares.worst, m.squares.mean, shift.x(), shift.y(), refWorst, apart,
            m.texts.worst, m.texts.mean);
        result.worst = m.squares.worst;
        result.reference = refWorst;
        result.apart = apart;
        result.values = m.texts.worst;
        for (const Mark& mark : m.squares.marks)
            if (mark.error > dot)
                std::printf("    %s at %.2f, %.2f mm: off by %+.4f, %+.4f mm\n", mark.text.toUtf8().constData(),
                            mark.want.x(), mark.want.y(), mark.got.x() - mark.want.x(), mark.got.y() - mark.want.y());
        if (!shot.isEmpty())
            picture(page, m.squares, q.margins, q.role + QStringLiteral(", ") + QString::fromUtf8(what), shot);
        QFile::remove(file);
        return result;
    }

    // A page written by hand with A4's exact size holding `lines` (sheet mm)
    // stroked one template pixel wide with square caps, through the queue as
    // the program's pages go; the ink centroid found in each mark's dots.
    std::vector<std::optional<QPointF>>
    referencePage(const Queue& q, const std::vector<std::pair<QPointF, QPointF>>& lines, const std::vector<Mark>& marks)
    {
        const double w = 210 / 25.4 * 72, h = 297 / 25.4 * 72, k = 72 / 25.4;
        // Stroke adjustment on, as Qt's pages ask for it.
        QByteArray content = "/GSa gs " + QByteArray::number(25.4 / 96 * k, 'f', 6) + " w 2 J 0 G\n";
        auto pt = [&](QPointF mm) {
            return QByteArray::number(mm.x() * k, 'f', 6) + ' ' + QByteArray::number(h - mm.y() * k, 'f', 6);
        };
        for (const auto& [from, to] : lines)
            content += pt(from) + " m " + pt(to) + " l S\n";
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        const QByteArray objects[] = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(w, 'f', 6) + ' '
                + QByteArray::number(h, 'f', 6)
                + "] /Contents 4 0 R /Resources << /ExtGState << /GSa << /Type /ExtGState /SA true >> >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream"};
        for (int i = 0; i < 4; ++i) {
            offsets.append(pdf.size());
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 5\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        const QString path = dir.filePath(QStringLiteral("reference.pdf"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        std::vector<std::optional<QPointF>> out;
        std::optional<TZqForm> a4;
        for (const TZqForm& form : ZqPrinter().FormsOf(q.name))
            if (form.Size.id() == QPageSize::A4)
                a4 = form;
        if (!a4) {
            ADD_FAILURE() << "no A4 on " << q.name.toStdString();
            return out;
        }
        const QStringList before = QDir(q.spool).entryList({QStringLiteral("*.pwg")}, QDir::Files);
        static int jobs = 0;
        const QString title =
            QStringLiteral("reference-%1-%2-%3").arg(q.role).arg(QCoreApplication::applicationPid()).arg(++jobs);
        ZqPrinter().SubmitJob(q.name, path, title, *a4);
        const QString file = arrived(q, before, title);
        QString error;
        const std::vector<PwgPage> pages = zqtest::readPwgRaster(file, error);
        if (pages.size() != 1) {
            ADD_FAILURE() << "reference page: " << error.toStdString();
            return out;
        }
        const PwgPage& page = pages[0];
        for (const Mark& mark : marks) {
            const auto c = inkCentroid(page.image, mark.dots);
            out.push_back(c ? std::optional<QPointF>(
                              QPointF((c->x() + 0.5) / page.dpiX * 25.4, (c->y() + 0.5) / page.dpiY * 25.4))
                            : std::nullopt);
        }
        QFile::remove(file);
        return out;
    }

    // The page as the printer got it, a quarter size: the sheet's edge, the
    // printable area within the printer's margins (blue, dashed), each
    // measured centroid ringed in red with its error in micrometres below it.
    static void picture(const PwgPage& page, const Measure& m, const QMarginsF& margins, const QString& title,
                        const QString& path)
    {
        const QImage sheet = page.image.scaled(page.image.width() / 4, page.image.height() / 4, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
        QImage img(sheet.width() + 40, sheet.height() + 80, QImage::Format_RGB32);
        img.fill(QColor(200, 200, 200));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF at(20, 20);
        p.drawImage(at, sheet);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(at, QSizeF(sheet.size())));
        const double k = page.dpiX / 25.4 / 4;
        p.setPen(QPen(QColor(0, 80, 220), 1, Qt::DashLine));
        p.drawRect(QRectF(at + QPointF(margins.left() * k, margins.top() * k),
                          QSizeF(sheet.width() - (margins.left() + margins.right()) * k,
                                 sheet.height() - (margins.top() + margins.bottom()) * k)));
        QFont f = p.font();
        f.setPixelSize(10);
        p.setFont(f);
        for (const Mark& mark : m.marks) {
            const QPointF c = at + mark.got * k;
            p.setPen(QPen(Qt::red, 1.5));
            p.drawEllipse(c, 9, 9);
            p.setPen(QColor(0, 110, 0));
            p.drawText(QRectF(c.x() - 20, c.y() + 10, 40, 12), Qt::AlignCenter,
                       QString::number(qRound(mark.error * 1000)));
        }
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(20, sheet.height() + 28, sheet.width(), 44), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("%1 — %2 dpi PWG raster as received; worst %3 mm, mean %4 mm")
                       .arg(title)
                       .arg(page.dpiX)
                       .arg(m.worst, 0, 'f', 3)
                       .arg(m.mean, 0, 'f', 3));
        p.end();
        img.save(path);
    }
};

} // namespace

namespace {

// Forty marks on three pages through one queue: A4 upright, A4 landscape and
// a 240 x 80 mm bill across A4, centred on the feed.
void fortyMarks(Raster& r, const QString& queue)
{
    const Queue* found = nullptr;
    for (const Queue& q : r.list)
        if (q.role == queue)
            found = &q;
    if (!found)
        GTEST_SKIP() << "no queue " << queue.toStdString();
    const Queue& q = *found;
    const QSizeF a4(210, 297);
    // The printable area of the page as drawn, in mm from its corner.
    const QRectF upright(q.margins.left(), q.margins.top(), a4.width() - q.margins.left() - q.margins.right(),
                         a4.height() - q.margins.top() - q.margins.bottom());
    const QMarginsF turned = PageMargins(q.margins, 2, 90);
    const QRectF across(turned.left(), turned.top(), a4.height() - turned.left() - turned.right(),
                        a4.width() - turned.top() - turned.bottom());
    const QString shots = qEnvironmentVariable("ZQBP_SHOTS");
    TZqTemplate portrait, landscape, cheque;
    Raster::bill(portrait, 794, 1123, 5, 8, upright);
    const Raster::Result r1 = r.printAndMeasure(q, portrait, 1, 0, "A4 upright",
                                                shots.isEmpty() ? QString()
                                                                : shots + QStringLiteral("/raster-%1.png").arg(q.role));
    Raster::bill(landscape, 1123, 794, 8, 5, across);
    const Raster::Result r2 = r.printAndMeasure(q, landscape, 2, 0, "A4 landscape");
    const int tw = mmToPixels(240), th = mmToPixels(80);
    const TZqOffsets off = ComputeOffsets(tw, th, 794, 1123, 2, 1, 90, Calibration{});
    Raster::bill(cheque, tw, th, 8, 5, across.translated(-off.dx * kMmPerPx, -off.dy * kMmPerPx));
    const Raster::Result r3 = r.printAndMeasure(q, cheque, 2, 1, "240x80 bill across A4, centred");
    double worst = 0, apart = 0;
    for (const Raster::Result* x : {&r1, &r2, &r3}) {
        worst = std::max(worst, x->worst);
        apart = std::max(apart, x->apart);
    }
    r.RecordProperty("worst_error_mm", std::to_string(worst));
    r.RecordProperty("apart_from_exact_page_mm", std::to_string(apart));
    std::printf("%s: worst error %.4f mm (one dot %.4f mm), at most %.4f mm from an exact page\n",
                queue.toUtf8().constData(), worst, 25.4 / q.dpi, apart);
}

} // namespace

TEST_F(Raster, FortyMarksAt300Dpi) { fortyMarks(*this, QStringLiteral("zqbp-ipp-m423-300")); }
TEST_F(Raster, FortyMarksAt600Dpi) { fortyMarks(*this, QStringLiteral("zqbp-ipp-m423-600")); }
TEST_F(Raster, FortyMarksBorderless) { fortyMarks(*this, QStringLiteral("zqbp-ipp-m0-600")); }
TEST_F(Raster, FortyMarksWideBottomMargin) { fortyMarks(*this, QStringLiteral("zqbp-ipp-b635-600")); }

TEST_F(Raster, ValuesInTheUnprintableMarginAreRefusedBeforeSpooling)
{
    const Queue* m423 = nullptr;
    const Queue* b635 = nullptr;
    for (const Queue& q : list) {
        if (q.role == u"zqbp-ipp-m423-600")
            m423 = &q;
        if (q.role == u"zqbp-ipp-b635-600")
            b635 = &q;
    }
    ASSERT_TRUE(m423 && b635);

    // Five values 2.3 mm from the paper's edges: nothing reaches the printer.
    TZqTemplate t;
    t.TempWidth = 794;
    t.TempHeight = 1123;
    const int near = mmToPixels(2.3), w = mmToPixels(20), h = mmToPixels(6);
    const struct {
        const char16_t* name;
        int x, y;
    } places[] = {{u"左上", near, near},
                  {u"右边", 794 - near - w, 500},
                  {u"下边", 300, 1123 - near - h},
                  {u"左边", near, 700},
                  {u"中间", 300, 500}};
    for (const auto& p : places) {
        auto* l = addItem<TZqLabel>(t, itLabel, QString::fromUtf16(p.name), p.x, p.y, w, h);
        l->Caption = QStringLiteral("12345");
        l->PrintSelf = 1;
    }
    // An item that prints nothing there is no loss.
    auto* empty = addItem<TZqLabel>(t, itLabel, QStringLiteral("Empty"), 0, 0, w, h);
    empty->Caption.clear();
    empty->PrintSelf = 1;
    scheme(m423->name, 1, 0);
    t.SaveToFile(para.TemplateFileName);
    para.Pages = {t.GetItemValues()};
    TZqPrintSession run(para);
    run.Prepare();
    const QStringList before = QDir(m423->spool).entryList({QStringLiteral("*.pwg")}, QDir::Files);
    int finished = 0;
    run.OnPrintFinish = [&](const QList<TZqPage>&) { ++finished; };
    try {
        run.Print();
        ADD_FAILURE() << "printed values the printer cannot put on paper";
    } catch (const Error& e) {
        const QString msg = e.message();
        for (const char16_t* part : {u"左上（左边、上边）", u"右边（右边）", u"下边（下边）", u"左边（左边）",
                                     u"上边 4.23 毫米", u"zqbp-ipp-m423-600"})
            EXPECT_TRUE(msg.contains(QString::fromUtf16(part))) << msg.toStdString();
        EXPECT_FALSE(msg.contains(QStringLiteral("中间"))) << msg.toStdString();
        EXPECT_FALSE(msg.contains(QStringLiteral("Empty"))) << msg.toStdString();
    }
    EXPECT_FALSE(run.Printed());
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(lpstat(m423->name).isEmpty());
    QThread::msleep(500);
    EXPECT_EQ(QDir(m423->spool).entryList({QStringLiteral("*.pwg")}, QDir::Files), before);

    // Landscape on a printer whose bottom margin is wider: the page's left edge
    // lies on the sheet's bottom (6.35 mm), its right edge on the sheet's top
    // (4.23 mm). A value 5 mm from each: only the left one is refused.
    TZqTemplate across;
    across.TempWidth = 1123;
    across.TempHeight = 794;
    auto* left = addItem<TZqLabel>(across, itLabel, QStringLiteral("Left"), mmToPixels(5), 300, w, h);
    auto* right = addItem<TZqLabel>(across, itLabel, QStringLiteral("Right"), 1123 - mmToPixels(5) - w, 300, w, h);
    left->Caption = right->Caption = QStringLiteral("88");
    left->PrintSelf = right->PrintSelf = 1;
    scheme(b635->name, 2, 0);
    across.SaveToFile(para.TemplateFileName);
    para.Pages = {across.GetItemValues()};
    TZqPrintSession turned(para);
    turned.Prepare();
    const QString problem = turned.PrintProblem();
    EXPECT_TRUE(problem.contains(QStringLiteral("Left（左边）"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("左边 6.35 毫米"))) << problem.toStdString();
    EXPECT_FALSE(problem.contains(QStringLiteral("Right"))) << problem.toStdString();
    // Moved 2 mm further in, it prints, and lands where it should.
    left->XPos = mmToPixels(7);
    across.SaveToFile(para.TemplateFileName);
    para.Pages = {across.GetItemValues()};
    TZqPrintSession fixed(para);
    fixed.Prepare();
    EXPECT_EQ(fixed.PrintProblem(), QString());
}

TEST_F(Raster, TheCalibrationPageMeasuresBackToNoCorrection)
{
    const Queue* q = nullptr;
    for (const Queue& c : list)
        if (c.role == u"zqbp-ipp-m423-600")
            q = &c;
    ASSERT_TRUE(q);
    // The wizard's reference lines are 40 mm from the paper's edges (one
    // template pixel wide, its centre half a pixel further): what a ruler
    // measures on paper from this printer gives no correction.
    QString measured[4];
    for (int landscape = 0; landscape < 2; ++landscape) {
        const QStringList before = QDir(q->spool).entryList({QStringLiteral("*.pwg")}, QDir::Files);
        PrintCalibrationPage(q->name, landscape == 1);
        const QString file = arrived(*q, before);
        ASSERT_FALSE(file.isEmpty());
        QString error;
        const std::vector<PwgPage> pages = zqtest::readPwgRaster(file, error);
        ASSERT_EQ(pages.size(), 1u) << error.toStdString();
        const PwgPage& page = pages[0];
        const double k = q->dpi / 25.4;
        auto dots = [&](double x, double y, double w, double h) {
            return QRect(roundToInt(x * k), roundToInt(y * k), roundToInt(w * k), roundToInt(h * k));
        };
        double top, left; // from the page's top and left edges, as the user holds it
        if (!landscape) {
            // The line across at 40 mm from the top (x 40..100), the upright one 40 mm from the left (y 80..120).
            top = (inkCentroid(page.image, dots(55, 37, 30, 4.5))->y() + 0.5) / k;
            left = (inkCentroid(page.image, dots(37, 82, 4.5, 36))->x() + 0.5) / k;
        } else {
            // Turned: the page's top lies along the sheet's left edge, its left along the sheet's bottom.
            top = (inkCentroid(page.image, dots(37, 205, 4.5, 45))->x() + 0.5) / k;
            left = 297 - (inkCentroid(page.image, dots(82, 255.7, 36, 4.3))->y() + 0.5) / k;
        }
        const double line = 151.5 * kMmPerPx; // the pixel row 151 through its centre
        EXPECT_NEAR(top, line, 25.4 / q->dpi) << (landscape ? "landscape" : "portrait");
        EXPECT_NEAR(left, line, 25.4 / q->dpi) << (landscape ? "landscape" : "portrait");
        std::printf("calibration page %s: lines %.3f mm from the top and %.3f mm from the left\n",
                    landscape ? "landscape" : "portrait", top, left);
        measured[landscape * 2] = QString::number(left, 'f', 1);
        measured[landscape * 2 + 1] = QString::number(top, 'f', 1);
        QFile::remove(file);
    }
    const Settings s(para.IniFileName);
    SaveCalibration(s, q->name, measured[0], measured[1], measured[2], measured[3]);
    EXPECT_EQ(ComputeOffsets(794, 1123, 794, 1123, 1, 0, 90, s.calibration(q->name)), TZqOffsets{});
    EXPECT_EQ(ComputeOffsets(1123, 794, 794, 1123, 2, 0, 90, s.calibration(q->name)), TZqOffsets{});
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The form set by hand: `truth` rewrites the ground truth beside each
// description, `scans DIR` writes the simulated scans, `score [VARIANT]...`
// prints the figures of every form and variant.
#include "FormPainter.h"
#include "Scorer.h"
#include "recognize/Ocr.h"
#include "recognize/Recognizer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <cstdio>
#include <ctime>

using namespace zq::testforms;

int main(int argc, char** argv)
{
    // The GUI application object gives the painter its fonts. The arguments after the program name
    // pick the command, and no command falls through to the usage line.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString cmd = args.value(0);
    if (cmd == u"truth") {
        for (const QString& name : FormNames()) {
            QFile f(FormsFolder() + u'/' + name + QStringLiteral(".truth.json"));
            f.open(QIODevice::WriteOnly);
            // Truth is drawn at 100 dpi, the same resolution FormSetTruth draws at, so the
            // committed files compare equal after a run.
            f.write(QJsonDocument(TruthToJson(DrawForm(LoadDescription(name), 100).truth)).toJson());
        }
        return 0;
    }
    if (cmd == u"scans") {
        QDir().mkpath(args.value(1));
        for (const QString& name : FormNames())
            for (ScanKind k : kScanKinds) {
                QFile f(args.value(1) + u'/' + name + u'-' + QLatin1String(ScanKindName(k))
                        + (k == ScanKind::Noisy ? QStringLiteral(".jpg") : QStringLiteral(".png")));
                f.open(QIODevice::WriteOnly);
                f.write(SimulateScan(LoadDescription(name), k));
            }
        return 0;
    }
    if (cmd == u"score") {
        zq::rec::TextReader reader;
        const QStringList only = args.mid(1);
        std::printf(
            "| form | scan | places | recall | precision | position error (mm) | labels right | page size error (mm) | CPU s/page |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        for (const QString& name : FormNames())
            for (ScanKind k : kScanKinds) {
                // A run is kept when no filters are given, or when they name its scan kind or its
                // form. For example, `score skewed receipt` keeps every skewed scan and every
                // receipt scan.
                if (!only.isEmpty() && !only.contains(QLatin1String(ScanKindName(k))) && !only.contains(name))
                    continue;
                const QJsonObject d = LoadDescription(name);
                const QByteArray file = SimulateScan(d, k);
                // Processor time: on a machine shared with other builds the
                // wall clock measures the neighbours.
                const std::clock_t start = std::clock();
                const zq::rec::ScanImage scan = zq::rec::DecodeScan(file, name);
                const zq::rec::Recognition r = zq::rec::Recognize(scan, {}, &reader);
                // Only decoding and recognition are timed; simulating the scan and scoring it lie
                // outside the clock.
                const double secs = double(std::clock() - start) / CLOCKS_PER_SEC;
                const FormScore s = ScoreForm(LoadTruth(name), r);
                // The table goes to stdout as Markdown rows. A form below the goals is marked on
                // its row, but the exit code stays 0.
                std::printf("| %s | %s | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |%s\n", qPrintable(name),
                            ScanKindName(k), s.truth, s.recall, s.precision, s.positionMm, s.labels, s.pageMm, secs,
                            MeetsGoals(s) ? "" : " below the goals");
                // With ZQBP_SCAN_TIMES set, the recognizer's last step line goes to stderr beside
                // the form and kind.
                if (qEnvironmentVariableIsSet("ZQBP_SCAN_TIMES"))
                    std::fprintf(stderr, "  %s %s: %s\n", qPrintable(name), ScanKindName(k),
                                 r.steps.last().toUtf8().constData());
                // Problems go to stderr so that stdout holds only the table.
                for (const QString& p : s.problems)
                    std::fprintf(stderr, "  %s %s: %s\n", qPrintable(name), ScanKindName(k), p.toUtf8().constData());
            }
        return 0;
    }
    std::fprintf(stderr, "usage: zqbp-formset truth | scans DIR | score [VARIANT|FORM]...\n");
    return 1;
}

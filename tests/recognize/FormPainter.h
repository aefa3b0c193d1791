#pragma once
// Blank forms of fictitious firms, painted from a description (millimetres)
// with their ground truth, and the scanners that look at them: a clean
// 300 dpi scan, a 200 dpi scan skewed on a larger bed, a 300 dpi JPEG with
// noise, blur and uneven light. Shared by the tests and the benchmarks.
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QStringList>

namespace zq::testforms {

struct TruthField {
    QString kind; // edit, amount, capital, date, password, postal, check, grid
    QString name;
    QRectF box; // mm from the paper's top-left corner
    int cells = 0;
    QStringList columns; // grid: column heads
    int bodyRows = 0;
};

struct FormTruth {
    QString form;
    QSizeF paper; // mm
    QList<TruthField> fields;
};

QJsonObject TruthToJson(const FormTruth& t);
FormTruth TruthFromJson(const QJsonObject& o);

// The descriptions kept under tests/recognize/forms.
QString FormsFolder();
QStringList FormNames(); // sorted
QJsonObject LoadDescription(const QString& name);
FormTruth LoadTruth(const QString& name); // the committed <name>.truth.json

struct DrawnForm {
    QImage page; // the paper itself, white, at the dpi asked
    FormTruth truth;
};
DrawnForm DrawForm(const QJsonObject& description, double dpi);

enum class ScanKind { Clean, Skewed, Noisy };
inline constexpr ScanKind kScanKinds[] = {ScanKind::Clean, ScanKind::Skewed, ScanKind::Noisy};
const char* ScanKindName(ScanKind k); // "clean", "skewed", "noisy"

// A scan of the form as a file's bytes (PNG or JPEG with its resolution recorded).
QByteArray SimulateScan(const QJsonObject& description, ScanKind kind);

// The page laid on a grey bed `marginMm` wider on each side, turned by
// `degrees` (clockwise), with a little sensor noise.
QImage PlaceOnBed(const QImage& page, double degrees, double marginMm, double dpi, quint32 seed);

// Encodes with the resolution recorded.
QByteArray EncodeScan(const QImage& image, double dpi, const char* format, int quality = -1);

} // namespace zq::testforms

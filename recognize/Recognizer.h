#pragma once
// A scanned blank form in, the proposals of a template out: the paper found
// and straightened, its size, and the fill-in places with their kinds and the
// names their printed labels give them, each with the reason it was taken.
#include "recognize/Paper.h"
#include "recognize/ScanInput.h"

#include <QString>
#include <QStringList>
#include <opencv2/core.hpp>
#include <array>
#include <vector>

namespace zq::rec {

class TextReader;

enum class FieldKind { Edit, Amount, Capital, Date, Password, Postal, Check, Grid };
// The item kind code of a field kind (itEdit, itCurrency, ...).
int ItemKindOf(FieldKind k);

struct Field {
    FieldKind kind = FieldKind::Edit;
    cv::Rect box;          // page pixels
    QString label;         // the printed label as read; empty when none was found or read
    QString name;          // the item's name, unique in the form; empty: the kind's default name
    QString why;           // what was seen
    bool baseline = false; // the value stands on a line (an underline, a label above it in the box)
    int cells = 0;         // amount and character boxes
    int low = 0;           // amount boxes: the lowest place (0 分, 1 角, 2 元)
    int gap = 0;           // character boxes: pixels between boxes
    int dateType = 0;
    std::array<int, 3> dateCols{};       // date columns' widths, page pixels
    std::vector<int> colEdges, rowEdges; // table: cell edges, page pixels
    QStringList heads;                   // table: column heads as read
};

struct Options {
    double dpi = 0;          // the scan's resolution when the file has none or is wrong
    double paperWidthMm = 0; // a paper size the user names (both > 0): it sets the scale
    double paperHeightMm = 0;
    bool readText = true; // read labels (off: fields named by kind)
    QString tessdata;     // the language packs' folder; empty: the system's
};

struct Recognition {
    PaperFind paper;
    cv::Mat page; // straightened and cropped, colour
    double dpi = 0;
    QString dpiFrom; // where the resolution came from
    double widthMm = 0, heightMm = 0;
    std::vector<Field> fields; // in input order
    QStringList steps;         // what each step found, for --explain
    QString textProblem;       // why labels could not be read, if so
};

// Throws zq::Error in the user's words when the scan cannot give a template
// (no resolution known, turned too far, a paper size that does not fit).
Recognition Recognize(const ScanImage& scan, const Options& options);
// The same with a reader the caller keeps (loading the languages takes a while).
Recognition Recognize(const ScanImage& scan, const Options& options, TextReader* reader);

// A label as an item name: letters and digits kept, punctuation, spaces and
// brackets dropped ("金额(小写)：" gives "金额小写").
QString NameFromLabel(const QString& label);

} // namespace zq::rec

/*
 * Scores one recognition against its form's ground truth. Found boxes are turned from pixels into
 * millimetres and paired one to one with truth fields by overlap. The pairs are then counted for
 * right names and kinds, and unpaired fields on either side become problem lines. The ratios and
 * mean errors in FormScore come from these counts, and MeetsGoals holds them to the form set's
 * pass line.
 */
#include "Scorer.h"

#include "recognize/Recognizer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zq::testforms {

namespace {

// Maps a field kind to the word the truth files use, so kinds can be compared as text. A value
// outside the listed cases gives an empty word.
const char* kindWord(rec::FieldKind k)
{
    switch (k) {
    case rec::FieldKind::Edit: return "edit";
    case rec::FieldKind::Amount: return "amount";
    case rec::FieldKind::Capital: return "capital";
    case rec::FieldKind::Date: return "date";
    case rec::FieldKind::Password: return "password";
    case rec::FieldKind::Postal: return "postal";
    case rec::FieldKind::Check: return "check";
    case rec::FieldKind::Grid: return "grid";
    }
    return "";
}

// Intersection over union. Two 10×10 boxes 2 mm apart sideways overlap 8×10 = 80 over 100+100−80 =
// 120, which gives 0.67 and makes a pair. At 5 mm apart they give 50/150 = 0.33 and make none.
double iou(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    if (i.isEmpty())
        return 0;
    const double inter = i.width() * i.height();
    return inter / (a.width() * a.height() + b.width() * b.height() - inter);
}

QString boxText(const QRectF& r)
{
    return QStringLiteral("%1,%2 %3×%4")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

} // namespace

FormScore ScoreForm(const FormTruth& truth, const rec::Recognition& r)
{
    FormScore s;
    s.truth = int(truth.fields.size());
    s.found = int(r.fields.size());
    // Millimetres per pixel: at 300 dpi one pixel is 0.0847 mm, so a 600-pixel box is 50.8 mm.
    const double mm = 25.4 / r.dpi;
    std::vector<QRectF> found;
    for (const rec::Field& f : r.fields)
        found.emplace_back(f.box.x * mm, f.box.y * mm, f.box.width * mm, f.box.height * mm);
    std::vector<std::tuple<double, int, int>> pairs;
    for (int i = 0; i < s.truth; ++i)
        for (int j = 0; j < s.found; ++j)
            if (const double o = iou(truth.fields[i].box, found[size_t(j)]); o >= 0.5)
                pairs.emplace_back(o, i, j);
    // Greedy matching. Pairs are taken from the largest overlap down, and a field on either side
    // goes to the first pair that reaches it, so a weaker pair never takes a field a stronger one
    // has already claimed.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    std::vector<int> truthTo(size_t(s.truth), -1), foundTo(size_t(s.found), -1);
    for (const auto& [o, i, j] : pairs)
        if (truthTo[size_t(i)] < 0 && foundTo[size_t(j)] < 0) {
            truthTo[size_t(i)] = j;
            foundTo[size_t(j)] = i;
        }
    double edges = 0;
    for (int i = 0; i < s.truth; ++i) {
        const TruthField& t = truth.fields[i];
        const int j = truthTo[size_t(i)];
        if (j < 0) {
            s.problems << QStringLiteral("missed %1 %2 at %3").arg(t.kind, t.name, boxText(t.box));
            continue;
        }
        ++s.matched;
        const QRectF& b = found[size_t(j)];
        // Mean of the four edge distances. A box of the right size shifted 0.4 mm right and 0.4 mm
        // down adds 0.4.
        edges += (std::abs(b.left() - t.box.left()) + std::abs(b.top() - t.box.top())
                  + std::abs(b.right() - t.box.right()) + std::abs(b.bottom() - t.box.bottom()))
                 / 4;
        const rec::Field& f = r.fields[size_t(j)];
        if (f.name == t.name)
            ++s.named;
        else
            s.problems << QStringLiteral("named %1 instead of %2")
                              .arg(f.name.isEmpty() ? QStringLiteral("(none)") : f.name, t.name);
        if (QLatin1String(kindWord(f.kind)) == t.kind)
            ++s.kinded;
        else
            s.problems << QStringLiteral("%1 is %2, should be %3").arg(t.name, QLatin1String(kindWord(f.kind)), t.kind);
    }
    for (int j = 0; j < s.found; ++j)
        if (foundTo[size_t(j)] < 0)
            s.problems << QStringLiteral("extra %1 %2 at %3 (%4)")
                              .arg(QLatin1String(kindWord(r.fields[size_t(j)].kind)), r.fields[size_t(j)].name,
                                   boxText(found[size_t(j)]), r.fields[size_t(j)].why);
    // With no truth fields recall counts as 1, and with nothing found precision does. Without any
    // match labels is 0, which alone fails MeetsGoals.
    s.recall = s.truth ? double(s.matched) / s.truth : 1;
    s.precision = s.found ? double(s.matched) / s.found : 1;
    s.positionMm = s.matched ? edges / s.matched : 0;
    s.labels = s.matched ? double(s.named) / s.matched : 0;
    s.pageMm = std::max(std::abs(r.widthMm - truth.paper.width()), std::abs(r.heightMm - truth.paper.height()));
    return s;
}

bool MeetsGoals(const FormScore& s)
{
    // The same thresholds FormSet checks one by one. kinded is counted and reported in problems
    // but takes no part in this line.
    return s.recall >= 0.9 && s.precision >= 0.9 && s.positionMm <= 0.5 && s.labels >= 0.8 && s.pageMm <= 1.0;
}

} // namespace zq::testforms

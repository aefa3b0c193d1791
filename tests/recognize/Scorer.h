#pragma once
// The figures of one recognition against the ground truth of its form.
#include "FormPainter.h"

namespace zq::rec {
struct Recognition;
}

namespace zq::testforms {

struct FormScore {
    int truth = 0, found = 0, matched = 0, named = 0, kinded = 0;
    double recall = 0, precision = 0;
    double positionMm = 0; // mean of the four edges' distances over the matched places
    double labels = 0;     // matched places named as the truth names them
    double pageMm = 0;     // the larger of the width and height errors
    QStringList problems;  // misses, extras, wrong names, for a failing test's message
};

// Places are matched one to one by overlap (intersection over union at least 0.5).
FormScore ScoreForm(const FormTruth& truth, const rec::Recognition& r);

// The pass line of the form set.
bool MeetsGoals(const FormScore& s);

} // namespace zq::testforms

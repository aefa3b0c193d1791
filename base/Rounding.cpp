/*
 * Rounds doubles to integers, halves to even by default, and converts millimetres and points to
 * pixels, saturating instead of overflowing.
 */
#include "Rounding.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace zq {

double roundHalfEven(double x)
{
    // nearbyint honours the current rounding mode; the program never changes it
    // from the default round-to-nearest-even, but be explicit about it.
    if (std::fegetround() != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    // Resetting the mode changes the floating-point environment for later code too. 2.5 gives 2
    // and 3.5 gives 4.
    return std::nearbyint(x);
}

std::int64_t roundToInt64(double x)
{
    const double r = roundHalfEven(x);
    if (std::isnan(r))
        return 0;
    // 9.2233720368547758e18 is 2^63, the first double past the int64 range. Larger values and
    // infinities saturate, and NaN gives 0.
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

int roundToInt(double x)
{
    const std::int64_t r = roundToInt64(x);
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

double roundHalfAway(double x) { return std::round(x); }

int mmToPixels(double mm) { return roundToInt(mm * kPixelsPerMm); }
double pixelsToMm(int px) { return px / kPixelsPerMm; }
// At 96/72 pixels per point, 12 points give 16 pixels.
int pointsToPixels(double points) { return roundToInt(points * 96.0 / 72.0); }

} // namespace zq

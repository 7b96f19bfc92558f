/*
 * Rounds the exact product x * k to an integer, half to even, using fma to recover the rounding
 * error of the double product so that near-ties round as the exact value would.
 */
#include "datafiles/exactround.h"

#include <cmath>
#include <stdexcept>

std::int64_t RoundProductHalfEven(double x, double k)
{
    const double product = x * k;
    if (!std::isfinite(product) || std::fabs(product) >= 9.2e18)
        throw std::range_error("Value out of range for rounding");
    // product + error is the exact value of x * k.
    const double error = std::fma(x, k, -product);
    const double below = std::floor(product);
    const double fraction = product - below; // exact
    double result = below;
    // A computed fraction of 0.5 is a true tie only when error is 0; a positive error puts the
    // exact value above the half, a negative one below it.
    if (fraction > 0.5 || (fraction == 0.5 && error > 0))
        result = below + 1;
    else if (fraction == 0.5 && error == 0 && std::fmod(below, 2.0) != 0)
        result = below + 1;
    return static_cast<std::int64_t>(result);
}

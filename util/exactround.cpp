// SPDX-License-Identifier: BSD-3-Clause
#include "util/exactround.h"

#include <cmath>
#include <stdexcept>

namespace {

// Rounds the exact x * k for a product of at least 0; there product - floor(product) is exact.
std::int64_t RoundNonNegativeProduct(double x, double k, double product)
{
    // product + error is the exact value of x * k.
    const double error = std::fma(x, k, -product);
    const double below = std::floor(product);
    const double fraction = product - below; // exact for product >= 0
    double result = below;
    if (fraction > 0.5 || (fraction == 0.5 && error > 0))
        result = below + 1;
    else if (fraction == 0.5 && error == 0 && std::fmod(below, 2.0) != 0)
        result = below + 1;
    return static_cast<std::int64_t>(result);
}

} // namespace

std::int64_t RoundProductHalfEven(double x, double k)
{
    const double product = x * k;
    if (!std::isfinite(product) || std::fabs(product) >= 9.2e18)
        throw std::range_error("Value out of range for rounding");
    // Half to even is symmetric, and for a negative product in (-1, 0) the
    // difference to its floor would not be exact: round the magnitude instead.
    if (product < 0)
        return -RoundNonNegativeProduct(-x, k, -product);
    return RoundNonNegativeProduct(x, k, product);
}

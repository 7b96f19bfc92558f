// SPDX-License-Identifier: BSD-3-Clause
#pragma once
#include <cstdint>

// x * k rounded to the nearest integer, halves to the even neighbour, decided on
// the exact product rather than on the product rounded to a double: 12.35 * 10
// is 123.4999... exactly and gives 123, although the double product is 123.5.
// Throws std::range_error for a product that is not finite or does not fit 64 bits.
std::int64_t RoundProductHalfEven(double x, double k);

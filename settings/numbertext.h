// SPDX-License-Identifier: BSD-3-Clause
#pragma once
#include <string_view>

// Reads a text as a number by the system's one rule, whatever the locale:
// optional blanks, optional sign, digits with at most one "." among or after
// them, optional exponent (E or e, optional sign, digits), optional blanks.
// ".5", "5." and "+5.0e-1" are numbers; "1,5", "0.5x", "", "inf", "nan" are not.
// A number reads as the double it rounds to: 1e-400 as 0, 1e-310 as a subnormal;
// one beyond the largest double (1e400) cannot be read and is no number.
bool TryTextToNumber(std::string_view text, double& value);

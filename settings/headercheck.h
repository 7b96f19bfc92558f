// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The check of the header texts before a run: every IMFV1.22 header puts them
// in fixed columns, so a text shorter than its field would move every later
// column, and the observatory code also names the files' extension.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/basicexception.h"

// A header text the day files cannot use. what() names the field, the text and
// the field's width, e.g. Colatitude "45" is shorter than its field of 4 characters.
class EHeaderTextError : public EBasicException {
public:
    EHeaderTextError(const std::string& message, std::string key, std::size_t width);

    std::string Key;   // the settings key: IDC, COMP, GIN, COLA, LONG or DECBAS
    std::size_t Width; // the field's width in characters
};

// The observatory code's one rule, for the settings, the window's Start and
// imfcheck alike: three capital letters A to Z, as IAGA codes are. Readers of
// IMFV1.22 tell a header from a data line by its first character, and the
// code also names the files (extension, IAGA-2002 name), so no digit, sign,
// blank, lower-case letter or punctuation.
bool IsObservatoryCode(std::string_view code);
// "three capital letters A to Z": the rule as messages state it.
extern const char* const ObservatoryCodeRule;

// The element letters that IMFV1.22 and IAGA-2002 know: H, D, Z, F, X, Y, E, I, V, G.
bool IsElementLetter(char c);
// The component order's rule, for COMP and the elements a day file reports:
// four element letters, upper case.
bool IsComponentOrder(std::string_view comp);
// "four element letters (H, D, Z, F, X, Y, E, I, V, G)": the rule as messages state it.
extern const char* const ComponentOrderRule;
// A header in fixed columns holds printable ASCII only (32 to 126): the position
// of the first other character, or std::string_view::npos.
std::size_t FirstUnprintable(std::string_view text);

// Checks the six header texts (the globals HeaderIDC ... HeaderDECBAS, or the
// texts given, in that order): each must fill its field (3, 4, 3, 4, 4, 6
// characters; a longer text is cut anyway, and checked as cut) with printable
// ASCII, the observatory code must keep IsObservatoryCode and the component
// order IsComponentOrder: what imfcheck refuses is never written. Raises
// EHeaderTextError for the first text that fails.
void CheckHeaderTexts();
void CheckHeaderTexts(const std::string& idc, const std::string& comp, const std::string& gin,
                      const std::string& cola, const std::string& lon, const std::string& decbas);

// SPDX-License-Identifier: BSD-3-Clause
#include "settings/headercheck.h"

#include "settings/stationsettings.h"

namespace {

struct THeaderField {
    const char* Key;
    const char* Name; // as the operator knows the field
    std::size_t Width;
};

// The order must match the texts array in CheckHeaderTexts, and the observatory code and
// components must stay at positions 0 and 1, because the stricter checks select them by index.
const THeaderField Fields[] = {
    {"IDC", "Observatory code", IDCLength}, {"COMP", "Component order", COMPLength},
    {"GIN", "GIN code", GINLength},         {"COLA", "Colatitude", COLALength},
    {"LONG", "Longitude", LONGLength},      {"DECBAS", "Baseline declination", DECBASLength},
};

} // namespace

const char* const ObservatoryCodeRule = "three capital letters A to Z";
const char* const ComponentOrderRule = "four element letters (H, D, Z, F, X, Y, E, I, V, G)";

bool IsElementLetter(char c)
{
    // Only the upper-case letters are in the set, so 'h' or 'z' is not an element letter.
    return c != '\0' && std::string_view("HDZFXYEIVG").find(c) != std::string_view::npos;
}

bool IsComponentOrder(std::string_view comp)
{
    if (comp.size() != COMPLength)
        return false;
    for (const char c : comp)
        if (!IsElementLetter(c))
            return false;
    return true;
}

std::size_t FirstUnprintable(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 32 || static_cast<unsigned char>(text[i]) > 126)
            return i;
    return std::string_view::npos;
}

bool IsObservatoryCode(std::string_view code)
{
    if (code.size() != IDCLength)
        return false;
    for (const char c : code)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

EHeaderTextError::EHeaderTextError(const std::string& message, std::string key, std::size_t width)
    : EBasicException(message, 0, "TIntermagnetForm", "CheckHeaderTexts"),
      Key(std::move(key)),
      Width(width)
{
}

void CheckHeaderTexts()
{
    CheckHeaderTexts(HeaderIDC, HeaderCOMP, HeaderGIN, HeaderCOLA, HeaderLONG, HeaderDECBAS);
}

void CheckHeaderTexts(const std::string& idc, const std::string& comp, const std::string& gin,
                      const std::string& cola, const std::string& lon, const std::string& decbas)
{
    const std::string* texts[] = {&idc, &comp, &gin, &cola, &lon, &decbas};
    for (std::size_t i = 0; i < std::size(Fields); ++i) {
        const THeaderField& field = Fields[i];
        const std::string& text = *texts[i];
        // The message quotes the text as given, before it is cut to the field's width.
        const std::string named = std::string(field.Name) + " \"" + text + "\"";
        // Length is tested on the whole text. The later checks run on the cut text only, so
        // characters beyond the field's width are never examined.
        if (text.size() < field.Width)
            throw EHeaderTextError(named + " is shorter than its field of " + std::to_string(field.Width) +
                                       " characters",
                                   field.Key, field.Width);
        // The code and the components have rules of their own, each stricter than printable ASCII.
        const std::string cut = CutText(text, field.Width);
        if (i == 0 && !IsObservatoryCode(cut))
            throw EHeaderTextError(named + " is not " + ObservatoryCodeRule, field.Key, field.Width);
        if (i == 1 && !IsComponentOrder(cut))
            throw EHeaderTextError(named + " is not " + ComponentOrderRule, field.Key, field.Width);
        // For the code and the components this check cannot fail once their own rules pass. It
        // matters for GIN, COLA, LONG and DECBAS.
        if (const std::size_t at = FirstUnprintable(cut); at != std::string::npos)
            throw EHeaderTextError(named + " holds a character that is not printable ASCII (code " +
                                       std::to_string(static_cast<unsigned char>(cut[at])) + ")",
                                   field.Key, field.Width);
    }
}

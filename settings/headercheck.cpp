// SPDX-License-Identifier: BSD-3-Clause
#include "settings/headercheck.h"

#include "settings/stationsettings.h"

namespace {

struct THeaderField {
    const char* Key;
    const char* Name; // as the operator knows the field
    std::size_t Width;
};

const THeaderField Fields[] = {
    {"IDC", "Observatory code", IDCLength}, {"COMP", "Component order", COMPLength},
    {"GIN", "GIN code", GINLength},         {"COLA", "Colatitude", COLALength},
    {"LONG", "Longitude", LONGLength},      {"DECBAS", "Baseline declination", DECBASLength},
};

} // namespace

const char* const ObservatoryCodeRule = "three capital letters A to Z";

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
        if (texts[i]->size() < Fields[i].Width)
            throw EHeaderTextError(std::string(Fields[i].Name) + " \"" + *texts[i] + "\" is shorter than its field of " +
                                       std::to_string(Fields[i].Width) + " characters",
                                   Fields[i].Key, Fields[i].Width);
        if (i == 0 && !IsObservatoryCode(CutText(idc, IDCLength)))
            throw EHeaderTextError("Observatory code \"" + idc + "\" is not " + ObservatoryCodeRule, "IDC", IDCLength);
    }
}

// SPDX-License-Identifier: BSD-3-Clause
#include "engine/runsettings.h"

#include "datafiles/filter.h"
#include "settings/headercheck.h"
#include "settings/stationsettings.h"

TRunSettings RunSettingsFromGlobals(std::string baseDir)
{
    // Copies the globals as they stand now, so later changes to them do not reach this run.
    TRunSettings settings;
    settings.Period = OutputPeriod();
    settings.FilterCoefs = FilterCoefs;
    settings.IDC = HeaderIDC;
    settings.COMP = HeaderCOMP;
    settings.GIN = HeaderGIN;
    settings.COLA = HeaderCOLA;
    settings.LONG = HeaderLONG;
    settings.DECBAS = HeaderDECBAS;
    settings.UnsetHeaderKeys = UnsetHeaderKeys;
    settings.Format = OutputFormat;
    settings.Iaga2002 = Iaga2002Settings;
    settings.BaseDir = std::move(baseDir);
    return settings;
}

TIaga2002Header Iaga2002HeaderOf(const TRunSettings& settings)
{
    // The number of filter taps is passed along with the station values and the header texts.
    return Iaga2002HeaderFrom(settings.Iaga2002, settings.IDC, settings.COMP, settings.COLA, settings.LONG,
                              settings.Period, settings.FilterCoefs.size());
}

ENoFilterCoefficients::ENoFilterCoefficients()
    : EBasicException("Intermagnet digital filter not defined!", 0, "TRunSettings", "CheckBeforeRun")
{
}

ENoInput::ENoInput()
    : EBasicException("No input lines to convert", 0, "TRunSettings", "CheckBeforeRun")
{
}

namespace {

std::string UnsetKeysMessage(const std::vector<std::string>& keys)
{
    // With keys {"IDC", "GIN"}, the text reads "The settings lack the keys IDC, GIN of section…";
    // with one key, "the key IDC".
    std::string list;
    for (const std::string& key : keys)
        list += (list.empty() ? "" : ", ") + key;
    return "The settings lack the key" + std::string(keys.size() > 1 ? "s " : " ") + list +
           " of section [Intermagnet]: the day files' headers would hold placeholders";
}

} // namespace

EHeaderTextsUnset::EHeaderTextsUnset(const std::vector<std::string>& keys)
    : EBasicException(UnsetKeysMessage(keys), 0, "TRunSettings", "CheckBeforeRun")
{
}

void CheckBeforeRun(const TRunSettings& settings, bool hasInput)
{
    // The checks run in the order the header documents; the first failing one throws, and the
    // later ones are not made.
    if (settings.FilterCoefs.empty())
        throw ENoFilterCoefficients();
    if (!hasInput)
        throw ENoInput();
    if (!settings.UnsetHeaderKeys.empty())
        throw EHeaderTextsUnset(settings.UnsetHeaderKeys);
    // Header texts that would spoil the day files, and IAGA-2002 station values
    // that are missing, are refused before any file is opened.
    CheckHeaderTexts(settings.IDC, settings.COMP, settings.GIN, settings.COLA, settings.LONG, settings.DECBAS);
    // The header is built only for its exceptions about station values; the result itself is
    // dropped.
    if (WritesIaga2002(settings.Format))
        Iaga2002HeaderOf(settings);
}

#include "engine/runsettings.h"

#include "datafiles/filter.h"
#include "settings/stationsettings.h"

TRunSettings RunSettingsFromGlobals(std::string baseDir)
{
    TRunSettings settings;
    settings.Period = SamplingMode == 0 ? 60 : 5;
    settings.FilterCoefs = FilterCoefs;
    settings.IDC = HeaderIDC;
    settings.COMP = HeaderCOMP;
    settings.GIN = HeaderGIN;
    settings.COLA = HeaderCOLA;
    settings.LONG = HeaderLONG;
    settings.DECBAS = HeaderDECBAS;
    settings.Format = OutputFormat;
    settings.Iaga2002 = Iaga2002Settings;
    settings.BaseDir = std::move(baseDir);
    return settings;
}

TIaga2002Header Iaga2002HeaderOf(const TRunSettings& settings)
{
    return Iaga2002HeaderFrom(settings.Iaga2002, settings.IDC, settings.COMP, settings.COLA, settings.LONG,
                              settings.Period, settings.FilterCoefs.size());
}

// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The test station's IAGA-2002 values, every one set, as the run, dialog,
// settings and checker tests share them; a test changes the field it is about.
// No test framework here: the GoogleTest and the Qt Test programs both use it.
#include <string>

#include "datafiles/iaga2002datafile.h"
#include "settings/iaga2002settings.h"

// The station values of the settings (the IAGA-2002 section).
inline TIaga2002Settings TestIaga2002Station()
{
    TIaga2002Settings settings;
    settings.SourceOfData = "Test Institute";
    settings.StationName = "Teststation";
    settings.Elevation = "120";
    settings.SensorOrientation = "HDZ";
    settings.DigitalSampling = "1 second";
    settings.DataType = "Variation";
    return settings;
}

// The header of a writer for station TST, 1-minute values from the 91-tap filter,
// at the latitude and longitude given (texts as the header shows them).
inline TIaga2002Header TestIaga2002Header(const std::string& latitude, const std::string& longitude)
{
    TIaga2002Header header;
    header.SourceOfData = "Test Institute";
    header.StationName = "Teststation";
    header.IagaCode = "TST";
    header.Latitude = latitude;
    header.Longitude = longitude;
    header.Elevation = "120";
    header.Reported = "XYZF";
    header.SensorOrientation = "HDZ";
    header.DigitalSampling = "1 second";
    header.DataIntervalType = "Filtered 1-minute (00:15-01:45)";
    header.DataType = "Variation";
    return header;
}

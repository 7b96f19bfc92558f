// SPDX-License-Identifier: BSD-3-Clause
// imfencoder: converts a text datafile of one-second samples into INTERMAGNET day files.
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <iostream>

#include "settings/programplaces.h"
#include "window/application.h"
#include "window/infooptions.h"
#include "window/startup.h"

// Answers an info option from the arguments and returns its status before any Qt application
// exists. Otherwise it builds the application and fixes the process formats. It then finds the
// program's places from the executable's folder, the system environment and an .ini file named
// after the executable. Finally it hands the remaining arguments to the windows, shown once the
// event loop runs.
int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerInfoOption(std::vector<std::string>(argv + 1, argv + argc), std::cout))
        return *status;
    TImfApplication application(argc, argv);
    FixProcessFormats();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const TProgramPlaces places =
        FindProgramPlaces(QFile::encodeName(program.absolutePath()).toStdString(), SystemEnvironment,
                          QFile::encodeName(program.completeBaseName() + QStringLiteral(".ini")).toStdString());
    TProgramWindows windows(places, QCoreApplication::arguments().mid(1));
    windows.ShowWhenLoopRuns();
    return QCoreApplication::exec();
}

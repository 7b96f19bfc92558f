// imfencoder: converts a text datafile of one-second samples into INTERMAGNET day files.
#include <QStringList>

#include "window/application.h"
#include "window/startup.h"

int main(int argc, char** argv)
{
    TImfApplication application(argc, argv);
    FixProcessFormats();
    TProgramWindows windows(SettingsFileNameFor(QCoreApplication::applicationFilePath()),
                                  QCoreApplication::arguments().mid(1));
    windows.ShowWhenLoopRuns();
    return QCoreApplication::exec();
}

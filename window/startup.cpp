// SPDX-License-Identifier: BSD-3-Clause
#include "window/startup.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <clocale>

#include <QDir>
#include <QFile>
#include <exception>

#include "settings/programplaces.h"
#include "window/dialogs.h"
#include "window/intermagnetform.h"
#include "window/intermagnetmainform.h"

namespace {

// The settings file of a program that does not keep it beside itself: made from the
// example settings the first time. A failure is reported; the window then starts with
// the defaults, and the save at its close says again what is wrong.
QString PrepareSettingsFile(const TProgramPlaces& places)
{
    try {
        SeedSettingsFile(places);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromStdString(e.what()), TMessageKind::Error, TMessageButtons::Ok);
    }
    return QFile::decodeName(places.SettingsFile.c_str());
}

} // namespace

QString SettingsFileNameFor(const QString& programFileName)
{
    const QFileInfo program(programFileName);
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

void FixProcessFormats()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

TProgramWindows::TProgramWindows(const QString& iniFileName, const QStringList& arguments)
    : FMainForm(std::make_unique<TIntermagnetMainForm>(iniFileName, arguments)),
      FForm(new TIntermagnetForm(iniFileName, FMainForm.get()))
{
    FMainForm->SetParametersDialog(FForm);
}

TProgramWindows::TProgramWindows(const TProgramPlaces& places, const QStringList& arguments)
    : TProgramWindows(places.BesideProgram ? QFile::decodeName(places.SettingsFile.c_str()) : PrepareSettingsFile(places),
                      arguments)
{
    if (places.BesideProgram)
        return;
    const QString home = QFile::decodeName(places.HomeDir.c_str());
    FMainForm->SetDefaultFolder(home.isEmpty() ? QDir::currentPath() : home);
    // The filter dialog starts among the example filters.
    if (!places.ExampleSettings.empty())
        FForm->OpenDialog1.InitialDir =
            QFileInfo(QFile::decodeName(places.ExampleSettings.c_str())).absolutePath() + QStringLiteral("/filters");
}

TProgramWindows::~TProgramWindows() = default;

void TProgramWindows::ShowWhenLoopRuns()
{
    QMetaObject::invokeMethod(FMainForm.get(), &QWidget::show, Qt::QueuedConnection);
}

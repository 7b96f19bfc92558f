#include "window/startup.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <clocale>

#include "window/intermagnetform.h"
#include "window/intermagnetmainform.h"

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

TProgramWindows::~TProgramWindows() = default;

void TProgramWindows::ShowWhenLoopRuns()
{
    QMetaObject::invokeMethod(FMainForm.get(), &QWidget::show, Qt::QueuedConnection);
}

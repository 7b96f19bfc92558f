// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What the main-window tests start from: clean settings, the scripted dialog
// seam, a temporary folder for the settings file and data, and the program's windows.
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "scripteddialogs.h"
#include "settings/stationsettings.h"
#include "window/intermagnetmainform.h"
#include "window/startup.h"

class TWindowFixture {
protected:
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TProgramWindows> FWindows;

    TIntermagnetMainForm& Form() { return FWindows->MainForm(); }
    QString Path(const QString& name) const { return FDir->filePath(name); }

    // Fresh settings, seam and folder; false when the folder could not be made.
    bool SetUpFixture()
    {
        ResetSettings();
        FDialogs = std::make_unique<TScriptedDialogs>();
        FDir = std::make_unique<QTemporaryDir>();
        return FDir->isValid();
    }
    // The windows over the folder's settings file, with a command line (without the program).
    void CreateWindows(const QStringList& arguments = {})
    {
        FWindows = std::make_unique<TProgramWindows>(Path(QStringLiteral("imfencoder.ini")), arguments);
    }
    // Shows the main window, which restores the settings; false when it never became visible.
    bool ShowMainWindow()
    {
        Form().show();
        return QTest::qWaitForWindowExposed(&Form());
    }
    // Closes the windows without questions and puts the settings back.
    void TearDownFixture()
    {
        if (FDialogs) {
            FDialogs->Answers.clear();
            FDialogs->OnBox = nullptr;
        }
        FWindows.reset();
        FDialogs.reset();
        FDir.reset();
        ResetSettings();
    }
};

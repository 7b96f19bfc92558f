// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The program's start: fixed formats, the two windows, the first showing.
#include <QString>
#include <QStringList>
#include <memory>

class TIntermagnetForm;
class TIntermagnetMainForm;
struct TProgramPlaces;

// The settings file of a program: its full path with the extension replaced by ".ini".
QString SettingsFileNameFor(const QString& programFileName);

// Numbers and dates go by the system's fixed rules whatever the machine's locale:
// the C library's numeric locale back to "C" (QApplication set it from the
// environment) and the C locale as Qt's default. Call after creating the application.
void FixProcessFormats();

// The main window, then the hidden parameters dialog (a child of the main window).
class TProgramWindows {
public:
    TProgramWindows(const QString& iniFileName, const QStringList& arguments);
    // The windows of a program with these places: the settings file (copied from the
    // example settings the first time, when the program does not keep it beside itself)
    // and the default folder of the output tree and the file dialogs.
    TProgramWindows(const TProgramPlaces& places, const QStringList& arguments);
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    TIntermagnetMainForm& MainForm() const { return *FMainForm; }
    TIntermagnetForm& Form() const { return *FForm; }

    // The event loop shows the main window as its first step, so the restore runs inside it.
    void ShowWhenLoopRuns();

private:
    std::unique_ptr<TIntermagnetMainForm> FMainForm;
    TIntermagnetForm* FForm;
};

// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The program's application object: every exception that escapes an event
// handler on the main thread ends up in AppException.
#include <QApplication>
#include <QString>

class TImfApplication : public QApplication {
    Q_OBJECT
public:
    TImfApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's title: the executable's file name without its extension.
    static QString Title();
    // Reports an exception that reached the event loop and ends the program:
    // "Exception detected!", the standard error box, then the end of the event loop.
    static void AppException(const QString& message);
    // The event loop's exit code after AppException.
    static constexpr int ExceptionExitCode = 1;
};

// The message of the standard error box: a full stop is added when the text lacks one.
QString ExceptionBoxText(const QString& message);

#include "window/application.h"

#include <QFileInfo>
#include <QThread>
#include <exception>

#include "window/dialogs.h"

TImfApplication::TImfApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TImfApplication::notify(QObject* receiver, QEvent* event)
{
    // Boxes can be shown from the main thread only; other threads keep Qt's own handling.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        AppException(QString::fromStdString(e.what()));
    } catch (...) {
        AppException(QStringLiteral("Unknown exception"));
    }
    return false;
}

QString TImfApplication::Title()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TImfApplication::AppException(const QString& message)
{
    MessageDlg(QStringLiteral("Exception detected!"), TMessageKind::Information, TMessageButtons::Ok);
    Dialogs().ShowException(Title(), ExceptionBoxText(message));
    QCoreApplication::exit(ExceptionExitCode);
}

QString ExceptionBoxText(const QString& message)
{
    if (message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

// SPDX-License-Identifier: BSD-3-Clause
#include "window/application.h"

#include <QFileInfo>
#include <QThread>
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "window/dialogs.h"

namespace {

// Blocks from this size on come from the system and go back to it when freed. glibc would
// otherwise raise its threshold after the first large block is freed, and keep the freed
// memory of a month's text or samples from then on, whatever the program holds.
constexpr int LargeBlockBytes = 1 << 20;

int KeepLargeBlocksApart()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
#endif
    return 0;
}

} // namespace

TImfApplication::TImfApplication(int& argc, char** argv) : QApplication((KeepLargeBlocksApart(), argc), argv) {}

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

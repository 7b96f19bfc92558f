// SPDX-License-Identifier: BSD-3-Clause
#include "window/qtmainthread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>
#include <stdexcept>

namespace {

const char* const NoMainThread = "The window's main thread no longer runs the steps of the conversion run";

} // namespace

TQtMainThread::TQtMainThread(QObject& context)
    : FContext(context)
{
}

void TQtMainThread::Run(const std::function<void()>& step)
{
    if (QThread::currentThread() == FContext.thread()) {
        step();
        return;
    }
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        throw std::runtime_error(NoMainThread);

    // Written on the main thread while this thread waits; the blocking call orders them.
    bool ran = false;
    std::exception_ptr failure;
    ++FWaiting;
    ++FStepsAsked;
    // A queued call that is dropped unrun (its receiver or the application went)
    // still wakes this thread: Qt releases the waiting caller as it discards the call.
    const bool posted = QMetaObject::invokeMethod(
        &FContext,
        [&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
            ++FStepsRun;
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    --FWaiting;
    if (!posted || !ran)
        throw std::runtime_error(NoMainThread);
    if (failure)
        std::rethrow_exception(failure);
}

// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The main of every window test: the program's own application object (so
// exceptions reach AppException), the fixed formats, and the offscreen
// platform unless another one is set.
#include <QApplication>
#include <QTest>

#include "window/application.h"
#include "window/startup.h"

#define IMF_QT_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        TImfApplication application(argc, argv);                                                             \
        FixProcessFormats();                                                                                 \
        QApplication::setQuitOnLastWindowClosed(false);                                                      \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

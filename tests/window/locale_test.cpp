// SPDX-License-Identifier: BSD-3-Clause
// Runs under LC_ALL=de_DE.UTF-8 (decimal comma, German month names): numbers
// and dates still follow the system's fixed rules after start-up.
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafiles/filter.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/stationsettings.h"
#include "util/datetime.h"
#include "window/intermagnetform.h"
#include "window/intermagnetmainform.h"
#include "window/startup.h"
#include "windowtesthelpers.h"

// Each slot checks that a process started under a German locale still reads and writes numbers
// with a point and dates with English month abbreviations; main sets LC_ALL before the application
// object exists, so start-up sees the German settings.
class LocaleTest : public QObject {
    Q_OBJECT

private slots:
    // Guards the other slots: if the environment or the C library had not taken up de_DE, every
    // later check would pass without showing anything.
    void machineSpeaksGerman()
    {
        // Without this the test would prove nothing.
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("de_DE.UTF-8"));
        QVERIFY(QLocale::system().name().startsWith(QStringLiteral("de")));
        // LC_TIME is still German after start-up, so the English month names checked below cannot
        // come from the C library's time locale.
        QVERIFY(std::strstr(std::setlocale(LC_TIME, nullptr), "de_DE") != nullptr);
    }

    void numbersUseThePoint()
    {
        // Only the numeric category is back at "C"; under a German LC_NUMERIC, strtod would stop
        // at the point and return 12, and snprintf would write "12,5".
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        QCOMPARE(std::strtod("12.5", nullptr), 12.5);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 12.5);
        QCOMPARE(QByteArray(text), QByteArray("12.5"));
        // The default QLocale formats with a point as well, and refuses "12,5" (ok comes back
        // false) rather than reading it as twelve and a half.
        QCOMPARE(QLocale().toString(12.5), QStringLiteral("12.5"));
        bool ok = true;
        QLocale().toDouble(QStringLiteral("12,5"), &ok);
        QVERIFY(!ok);
    }

    void settingsReadTwelveAndAHalf()
    {
        // Clears the global settings so that FilterCoefs holds only what this ini file gives; the
        // slot resets them again at its end for the tests after it.
        ResetSettings();
        TScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("imfencoder.ini"));
        // C1 in exponent form checks that -1.5E-1 reads as -0.15; the empty Boxes afterwards shows
        // the file loaded without an error box.
        QVERIFY(WriteBytes(ini, "[Filter]\r\nC0=12.5\r\nC1=-1.5E-1\r\n"));
        TProgramWindows windows(ini, {});
        windows.MainForm().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.MainForm()));
        QVERIFY(dialogs.Boxes.empty());
        QCOMPARE(FilterCoefs, (std::vector<double>{12.5, -0.15}));

        // The dialog refuses the decimal comma.
        TIntermagnetForm& form = windows.Form();
        form.LoadFromSettings();
        form.show();
        // Column 1 of row 1 is the value cell of C1, so the box text below names C1.
        form.CGrid->item(1, 1)->setText(QStringLiteral("12,5"));
        QVERIFY(!form.CheckCoefficients());
        QCOMPARE(dialogs.Texts(), QStringList{QStringLiteral("Invalid filter coefficient C1\r\nIt holds \"12,5\", "
                                                             "which is not a number: numbers take a decimal point, "
                                                             "not a comma.")});
        form.hide();
        ResetSettings();
    }

    // One row per month, all for day 3 of 2005, e.g. March gives the file date "Mar0305" and the
    // header date "MAR0305".
    void monthsAreEnglish_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("fileDate");
        QTest::addColumn<QString>("headerDate");
        const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (int m = 1; m <= 12; ++m) {
            const QString name = QLatin1String(names[m - 1]);
            QTest::newRow(names[m - 1]) << m << name + QStringLiteral("0305") << name.toUpper() + QStringLiteral("0305");
        }
    }
    void monthsAreEnglish()
    {
        QFETCH(int, month);
        QFETCH(QString, fileDate);
        QFETCH(QString, headerDate);
        const TDateTime t = EncodeDateTime(2005, month, 3, 12, 0, 0);
        QCOMPARE(QString::fromStdString(FormatFileDate(t)), fileDate);
        QCOMPARE(QString::fromStdString(FormatHeaderDate(t)), headerDate);
        // The default QLocale's short month name must equal the first three letters of the file
        // date, so Qt's own month names are English too.
        QCOMPARE(QLocale().monthName(month, QLocale::ShortFormat), fileDate.left(3));
    }
};

// LC_ALL is set before TImfApplication is built, so the application finds a German machine when it
// starts; the offscreen platform is used only when no other platform was chosen.
int main(int argc, char** argv)
{
    // The machine's regional settings, as the application finds them when it starts.
    qputenv("LC_ALL", "de_DE.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TImfApplication application(argc, argv);
    FixProcessFormats();
    LocaleTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "locale_test.moc"

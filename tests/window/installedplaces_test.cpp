// SPDX-License-Identifier: BSD-3-Clause
// The window of an installed program, or of one in a folder it cannot write: its
// settings live in the user's configuration folder (from the example settings the
// first time), its output tree under the folder chosen in File, Output folder
// (the home folder by default), and nothing is ever written beside the program.
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

#include "datafiles/filter.h"
#include "installlayout.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/profilefile.h"
#include "settings/programplaces.h"
#include "settings/stationsettings.h"
#include "window/intermagnetform.h"
#include "window/intermagnetmainform.h"
#include "window/runcontrol.h"
#include "window/startup.h"

namespace {

constexpr int RunTimeout = 30000; // ms; a run of a few hundred lines takes a fraction of that

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file and folder under dir, relative to it, sorted.
QStringList Tree(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

class InstalledPlacesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<QTemporaryDir> FDir;
    QStringList FReadOnly;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    std::string Std(const QString& path) const { return QFile::encodeName(path).toStdString(); }
    TEnvironment Environment() const
    {
        const std::map<std::string, std::string> values = {{"HOME", Std(Path(QStringLiteral("home")))},
                                                           {"XDG_CONFIG_HOME", Std(Path(QStringLiteral("config")))}};
        return [values](const std::string& name) -> std::optional<std::string> {
            const auto found = values.find(name);
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }
    // A folder without any write permission bit.
    void MakeReadOnly(const QString& dir)
    {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        FReadOnly << dir;
    }
    // prefix/bin, read-only, and the example settings where the install puts them.
    QString MakeInstalled()
    {
        const QString bin = Path(QStringLiteral("usr/bin"));
        QDir().mkpath(bin);
        const QString data = QDir::cleanPath(bin + QLatin1Char('/') + QLatin1String(InstalledDataFromProgramDir));
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(IMF_SOURCE_DIR "/examples/imfencoder.ini"), data + QStringLiteral("/imfencoder.ini"));
        MakeReadOnly(bin);
        return bin;
    }
    QString MakeInput()
    {
        // The first minutes of the example day: values from 00:01 on.
        QFile example(QStringLiteral(IMF_SOURCE_DIR "/examples/example-day.txt"));
        if (!example.open(QIODevice::ReadOnly))
            return {};
        QByteArray lines;
        for (int i = 0; i < 400; ++i)
            lines += example.readLine();
        const QString input = Path(QStringLiteral("home/input.txt"));
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
            return {};
        return input;
    }
    void Show(TProgramWindows& windows)
    {
        windows.MainForm().show();
        QVERIFY(QTest::qWaitForWindowExposed(&windows.MainForm()));
    }

private slots:
    void init()
    {
        ResetSettings();
        FDialogs = std::make_unique<TScriptedDialogs>();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QDir().mkpath(Path(QStringLiteral("home"))));
        FReadOnly.clear();
    }
    void cleanup()
    {
        for (const QString& dir : FReadOnly)
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FDialogs.reset();
        FDir.reset();
        ResetSettings();
    }

    void settingsAndOutputOfAnInstalledWindow()
    {
        const QString bin = MakeInstalled();
        const QString input = MakeInput();
        QVERIFY(!input.isEmpty());
        const QStringList installedBefore = Tree(Path(QStringLiteral("usr")));
        const TProgramPlaces places = FindProgramPlaces(Std(bin), Environment(), "imfencoder.ini");
        QVERIFY(!places.BesideProgram);
        const QString ini = Path(QStringLiteral("config/imfencoder/imfencoder.ini"));
        QCOMPARE(QString::fromStdString(places.SettingsFile), ini);
        const QString out = Path(QStringLiteral("observatory"));
        QVERIFY(QDir().mkpath(out));

        {
            TProgramWindows windows(places, {});
            // The first start: the settings file is the example's, and the window reads it.
            QCOMPARE(ReadAll(ini), ReadAll(QStringLiteral(IMF_SOURCE_DIR "/examples/imfencoder.ini")));
            Show(windows);
            TIntermagnetMainForm& form = windows.MainForm();
            QCOMPARE(HeaderIDC, std::string("TST"));
            QCOMPARE(FilterCoefs.size(), std::size_t(91));
            QCOMPARE(form.RunBaseDir(), Path(QStringLiteral("home/")));
            QCOMPARE(windows.Form().OpenDialog1.InitialDir,
                     QDir::cleanPath(bin + QStringLiteral("/") + QLatin1String(InstalledDataFromProgramDir)) +
                         QStringLiteral("/filters"));

            // File, Output folder: a folder that cannot be written is refused, another is taken.
            const QString readOnly = Path(QStringLiteral("home/read-only"));
            QVERIFY(QDir().mkpath(readOnly));
            MakeReadOnly(readOnly);
            FDialogs->FileAnswers = {readOnly, out};
            form.OutputFolder1->trigger();
            QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
            QCOMPARE(FDialogs->FileDialogs.back().Name, QStringLiteral("OutputFolderDialog"));
            QCOMPARE(FDialogs->FileDialogs.back().InitialDir, Path(QStringLiteral("home/")));
            QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("The folder ") + readOnly +
                                                    QStringLiteral(" cannot be written.")});
            QCOMPARE(form.RunBaseDir(), Path(QStringLiteral("home/")));
            form.OutputFolder1->trigger();
            QCOMPARE(form.RunBaseDir(), out + QLatin1Char('/'));

            // A run writes its tree there.
            form.LoadInputFile(input);
            form.Start1->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!form.RunControl().Running(), RunTimeout);
            QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
            QCOMPARE(Tree(out), (QStringList{QStringLiteral("INTERMAGNET"), QStringLiteral("INTERMAGNET/2024"),
                                             QStringLiteral("INTERMAGNET/2024/03"),
                                             QStringLiteral("INTERMAGNET/2024/03/Mar1524.TST")}));

            HeaderGIN = "ABC"; // as the parameters dialog's OK would
            QVERIFY(form.close());
        }
        // The close saved into the configuration folder: the settings and the chosen folder.
        const TProfileFile saved(Std(ini));
        QCOMPARE(saved.ReadString("Intermagnet", "GIN", ""), std::string("ABC"));
        QCOMPARE(saved.ReadString("TIntermagnetMainForm", "OutputFolder", ""), Std(out));
        QCOMPARE(Tree(Path(QStringLiteral("usr"))), installedBefore);
        QCOMPARE(Tree(Path(QStringLiteral("config"))),
                 (QStringList{QStringLiteral("imfencoder"), QStringLiteral("imfencoder/imfencoder.ini")}));

        // The next start reads them back, and seeds nothing over them.
        ResetSettings();
        {
            TProgramWindows windows(places, {});
            Show(windows);
            QCOMPARE(HeaderGIN, std::string("ABC"));
            QCOMPARE(windows.MainForm().RunBaseDir(), out + QLatin1Char('/'));
            QVERIFY(windows.MainForm().close());
        }
        QCOMPARE(Tree(Path(QStringLiteral("usr"))), installedBefore);
    }

    // A copy in a folder without write permission, not installed: no example settings to
    // start from, so the defaults, kept in the configuration folder from the first close.
    void aReadOnlyFolderKeepsNothingBesideTheProgram()
    {
        const QString bin = Path(QStringLiteral("opt/imfencoder"));
        QVERIFY(QDir().mkpath(bin));
        MakeReadOnly(bin);
        const TProgramPlaces places = FindProgramPlaces(Std(bin), Environment(), "imfencoder.ini");
        QVERIFY(!places.BesideProgram);
        const QString ini = Path(QStringLiteral("config/imfencoder/imfencoder.ini"));
        {
            TProgramWindows windows(places, {});
            QVERIFY(!QFile::exists(ini));
            Show(windows);
            QCOMPARE(HeaderIDC, std::string("IDC"));
            QCOMPARE(windows.MainForm().RunBaseDir(), Path(QStringLiteral("home/")));
            QVERIFY(windows.MainForm().close());
        }
        QCOMPARE(TProfileFile(Std(ini)).ReadString("Intermagnet", "IDC", ""), std::string("IDC"));
        QCOMPARE(Tree(bin), QStringList());
        QVERIFY(FDialogs->Boxes.empty());
    }

    // Run from a writable folder of its own the window keeps everything beside itself, as always.
    void aWritableFolderOfItsOwnKeepsEverythingBesideTheProgram()
    {
        const QString bin = Path(QStringLiteral("build/bin"));
        QVERIFY(QDir().mkpath(bin));
        const TProgramPlaces places = FindProgramPlaces(Std(bin), Environment(), "imfencoder.ini");
        QVERIFY(places.BesideProgram);
        {
            TProgramWindows windows(places, {});
            Show(windows);
            QCOMPARE(windows.MainForm().RunBaseDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
            QVERIFY(windows.MainForm().close());
        }
        QCOMPARE(Tree(bin), QStringList{QStringLiteral("imfencoder.ini")});
        QVERIFY(!QFile::exists(Path(QStringLiteral("config"))));
    }
};

IMF_QT_TEST_MAIN(InstalledPlacesTest)
#include "installedplaces_test.moc"

// SPDX-License-Identifier: BSD-3-Clause
// A miniSEED input in the window: shown read-only as the text records of the
// samples it decoded (faults and repeats included), converted by Start to the
// day files imfconvert writes from the same file, saved as text only under a
// new name (never over the miniSEED file), read again when the parameters
// dialog changes how its channels map, refused with the key when they cannot.
#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <sstream>

#include "cli/imfconvert_app.h"
#include "datafiles/filter.h"
#include "miniseed/miniseedfixture.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/miniseedsettings.h"
#include "settings/stationsettings.h"
#include "window/intermagnetform.h"
#include "window/intermagnetmainform.h"
#include "window/miniseedfields.h"
#include "window/runcontrol.h"
#include "window/textpane.h"
#include "windowfixture.h"
#include "windowtesthelpers.h"

using namespace miniseedfixture;

namespace {

constexpr int RunTimeout = 30000; // ms; a run of an hour of samples takes a fraction of that
constexpr std::int64_t Start = 1535842755; // 2018-09-01 22:59:15 UT

// Two hours of four channels, records of 512 bytes, and a record of a channel the settings do not map.
QByteArray MiniSeedFile()
{
    TSeries series;
    series.StartUnixSecond = Start;
    const char* const codes[] = {"LFH", "LFE", "LFZ", "LFF"};
    for (int c = 0; c < 4; ++c) {
        TChannel channel{codes[c], {}};
        for (int s = 0; s < 7200; ++s)
            channel.Values.push_back(20000 + 1000 * c + (s % 613) * 0.01);
        series.Channels.push_back(channel);
    }
    std::vector<TRecord> records = Records(series, {});
    TSeries other;
    other.StartUnixSecond = Start;
    other.Channels = {{"LFX", std::vector<double>(100, 1.0)}};
    records.insert(records.begin() + 3, Records(other, {}).front());
    records.push_back(records[5]); // read twice: its samples repeat
    const std::string bytes = Bytes(records);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::map<QString, QByteArray> FilesUnder(const QString& dir)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        files[QDir(dir).relativeFilePath(name)] = ReadBytes(name);
    }
    return files;
}

} // namespace

class MiniSeedInputTest : public QObject, protected TWindowFixture {
    Q_OBJECT

private:
    QString OutDir() const { return FDir->filePath(QStringLiteral("out")) + QLatin1Char('/'); }
    QString PaneText() const { return FWindows->MainForm().InputMemo->PlainText(); }
    void UseStation(const TMiniSeedSettings& miniSeed)
    {
        SetHeaderTexts("BOU", "HEZF", "GIN", "0499", "2548", "005527");
        SamplingMode = 0;
        SetFilterCoefficients({"0.25", "0.5", "0.25"});
        SetMiniSeedSettings(miniSeed);
    }
    QString Load()
    {
        const QString fileName = Path(QStringLiteral("hour.mseed"));
        WriteBytes(fileName, MiniSeedFile());
        Form().LoadInputFile(fileName);
        return fileName;
    }

private slots:
    void init()
    {
        QVERIFY(SetUpFixture());
        CreateWindows();
        Form().SetRunBaseDir(OutDir());
        QVERIFY(ShowMainWindow());
        UseStation({"IU", "BOU", "", "LFH,LFE,LFZ,LFF", "0.01,0.01,0.01,0.01"});
    }
    void cleanup() { TearDownFixture(); }

    void theRecordsAreShownReadOnlyAsTextAndStartConvertsThemAsImfconvertDoes()
    {
        const QString fileName = Load();
        QCOMPARE(Form().DocState(), dsUnchanged);
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(Form().InputLabel->text(),
                 QStringLiteral("INPUT (Text datafile): ") + fileName + QStringLiteral(" (miniSEED records as text, read-only)"));
        const QStringList lines = PaneText().split(QLatin1Char('\n'));
        QVERIFY(lines[0].startsWith(QStringLiteral("# miniSEED ") + fileName + QStringLiteral(": network IU")));
        QVERIFY2(lines[1].startsWith(QStringLiteral("! ") + fileName + QStringLiteral(" byte 1536: record of IU.BOU..LFX")),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("2018 09 01 22 59 15 20000 21000 22000 23000"));
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^= "))).size() > 100);

        // Typing changes nothing: the text is what the records hold.
        Form().InputMemo->MoveToEnd();
        QTest::keyClicks(Form().InputMemo, QStringLiteral("typed"));
        QCOMPARE(PaneText().split(QLatin1Char('\n')), lines);
        QCOMPARE(Form().DocState(), dsUnchanged);

        // Start: one prompt, at the record of LFX; the day files are imfconvert's on the file.
        FDialogs->Answers.push_back(TDialogAnswer::Ok);
        Form().Start1->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!Form().RunControl().Running(), RunTimeout);
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QVERIFY(FDialogs->Boxes[0].Text.startsWith(fileName + QStringLiteral(" byte 1536: record of IU.BOU..LFX")));
        const QString ini = Path(QStringLiteral("cli.ini"));
        SaveSettingsToFile(ini.toStdString());
        const QString cliOut = Path(QStringLiteral("cli")) + QLatin1Char('/');
        std::istringstream in;
        std::ostringstream out, err;
        const TConsoleStreams streams{in, out, err};
        QCOMPARE(RunImfConvert({"--ini", ini.toStdString(), "--out", cliOut.toStdString(), "--on-error", "skip",
                                fileName.toStdString()},
                               FDir->path().toStdString(), streams),
                 ExitDone);
        const std::map<QString, QByteArray> written = FilesUnder(OutDir());
        QCOMPARE(written.size(), std::size_t(2)); // the hours run past midnight
        QCOMPARE(written, FilesUnder(cliOut));
    }

    void aSaveWritesTheTextUnderANewNameNeverOverTheMiniSeedFile()
    {
        const QString fileName = Load();
        const QByteArray records = ReadBytes(fileName);
        const QString shown = PaneText();
        FDialogs->FileAnswers.push_back(fileName);
        FDialogs->Answers.push_back(TDialogAnswer::Yes); // overwrite? yes: still refused
        Form().Saveas1->trigger();
        QCOMPARE(FDialogs->Texts().last(), QStringLiteral("Could not save ") + fileName +
                                               QStringLiteral(":\r\nIt is the miniSEED file that the text shows: save "
                                                              "the text under another name (File, Save as)."));
        QCOMPARE(ReadBytes(fileName), records);
        QVERIFY(Form().InputMemo->IsReadOnly());

        const QString text = Path(QStringLiteral("hour.txt"));
        FDialogs->FileAnswers.push_back(text);
        Form().Saveas1->trigger();
        QCOMPARE(QString::fromLatin1(ReadBytes(text)), shown.endsWith(QLatin1Char('\n')) ? shown : shown + QLatin1Char('\n'));
        QCOMPARE(ReadBytes(fileName), records);
        QVERIFY(!Form().InputMemo->IsReadOnly());
        QCOMPARE(Form().InputLabel->text(), QStringLiteral("INPUT (Text datafile): ") + text);

        // The saved text is an input of its own: it loads as text and says the same.
        Form().LoadInputFile(text);
        QCOMPARE(PaneText(), shown);
        QVERIFY(!Form().InputMemo->IsReadOnly());
    }

    void settingsThatCannotMapTheChannelsAreNamedAndAChangeReadsTheFileAgain()
    {
        SetMiniSeedSettings({"", "", "", "", ""});
        const QString fileName = Load();
        QCOMPARE(Form().DocState(), dsNoFile);
        QCOMPARE(FDialogs->Texts(), QStringList{fileName + QStringLiteral(
                                                    " holds miniSEED records, and [MiniSEED] Channels is not set: it "
                                                    "names the channel of each component in the order of COMP, and a "
                                                    "fourth for a measured F, e.g. Channels=LFH,LFE,LFZ,LFF: set the "
                                                    "miniSEED input in Options, then open the file again")});

        SetMiniSeedSettings({"", "", "", "LFH,LFE,LFZ", ""});
        Load();
        QCOMPARE(Form().DocState(), dsUnchanged);
        // Counts as they are, without scales.
        QCOMPARE(PaneText().split(QLatin1Char('\n'))[3], QStringLiteral("2018 09 01 22 59 15 2000000 2100000 2200000"));

        // The parameters dialog gives the scales: the file is read again with them.
        QTimer::singleShot(0, &FWindows->Form(), [this] {
            FWindows->Form().MiniSeedFields->Scales->setText(QStringLiteral("0.01,0.01,0.01"));
            FWindows->Form().OKBtn->click();
        });
        Form().Options1->trigger();
        QCOMPARE(MiniSeedSettings.Scales, std::string("0.01,0.01,0.01"));
        QTRY_COMPARE(PaneText().split(QLatin1Char('\n'))[3], QStringLiteral("2018 09 01 22 59 15 20000 21000 22000"));
    }
};

IMF_QT_TEST_MAIN(MiniSeedInputTest)
#include "miniseedinput_test.moc"

// SPDX-License-Identifier: BSD-3-Clause
// The IAGA-2002 dialog through its real widgets: loading, the take-over on OK,
// Cancel, the refusals on OK, its menu item in the main window, and Start's check.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "datafiles/filter.h"
#include "iaga2002station.h"
#include "qttestmain.h"
#include "settings/iaga2002settings.h"
#include "settings/stationsettings.h"
#include "window/iaga2002dialog.h"
#include "window/textpane.h"
#include "windowfixture.h"

// Each test function builds a fresh dialog and reads the message boxes that the fixture's FDialogs
// records; the main window comes from the fixture's CreateWindows and Form.
class Iaga2002DialogTest : public QObject, public TWindowFixture {
    Q_OBJECT

private:
    // The dialog is destroyed in cleanup before the fixture is torn down, so no test sees the
    // widgets of another.
    std::unique_ptr<TIaga2002Dialog> FDialog;

    static void SetStation()
    {
        // COLA 0339 and LONG 3567 appear in the Derived label as latitude 56.100 (90 - 33.9) and
        // longitude 356.700.
        SetHeaderTexts("TST", "XYZF", "EDI", "0339", "3567", "000000");
        SetFilterCoefficients({"0.25", "0.5", "0.25"});
        TIaga2002Settings settings = TestIaga2002Station();
        settings.DataType = "Provisional";
        settings.Comments = {"first", "second"};
        // TOutputFormat::Both shows as box index 2; the other tests use index 0 for IMFV1.22 alone
        // and 1 for IAGA-2002 files.
        SetIaga2002Settings(settings, TOutputFormat::Both);
    }
    void Open()
    {
        // The widgets are filled from the globals before the dialog is shown, and the wait lets
        // the checks run on a visible window.
        FDialog->LoadFromSettings();
        FDialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(FDialog.get()));
    }
    // OK, and the take-over when the dialog closed.
    bool ClickOk()
    {
        // A refused OK leaves the dialog open, so ClickOk returns false without TakeOver. The
        // settings change only through TakeOver after an accepted close.
        FDialog->OKBtn->click();
        if (FDialog->isVisible())
            return false;
        if (FDialog->result() == QDialog::Accepted)
            FDialog->TakeOver();
        return true;
    }

private slots:
    void init()
    {
        QVERIFY(SetUpFixture());
        FDialog = std::make_unique<TIaga2002Dialog>();
    }
    void cleanup()
    {
        FDialog.reset();
        TearDownFixture();
    }

    void LoadShowsTheSettingsAndWhatComesFromTheParameters()
    {
        SetStation();
        Open();
        QCOMPARE(FDialog->SourceOfData->text(), QStringLiteral("Test Institute"));
        QCOMPARE(FDialog->StationName->text(), QStringLiteral("Teststation"));
        QCOMPARE(FDialog->Elevation->text(), QStringLiteral("120"));
        QCOMPARE(FDialog->SensorOrientation->text(), QStringLiteral("HDZ"));
        QCOMPARE(FDialog->DigitalSampling->text(), QStringLiteral("1 second"));
        QCOMPARE(FDialog->DataType->currentText(), QStringLiteral("Provisional"));
        QCOMPARE(FDialog->Comments->toPlainText(), QStringLiteral("first\nsecond"));
        QCOMPARE(FDialog->OutputFormatBox->currentIndex(), 2);
        QCOMPARE(FDialog->Derived->text(), QStringLiteral("IAGA Code TST, Reported XYZF, Latitude 56.100, "
                                                          "Longitude 356.700\nFiltered 1-minute (00:59-01:01)"));
    }

    // A data type that matches none of the box's fixed texts is still shown and kept, unchanged,
    // through OK.
    void AStoredDataTypeOfAnotherKindStaysAsItIs()
    {
        TIaga2002Settings settings;
        settings.DataType = "adjusted";
        SetIaga2002Settings(settings, TOutputFormat::Imf);
        Open();
        QCOMPARE(FDialog->DataType->currentText(), QStringLiteral("adjusted"));
        QVERIFY(ClickOk());
        QCOMPARE(Iaga2002Settings.DataType, std::optional<std::string>("adjusted"));
    }

    void OkTakesTheValuesOverAndAnEmptyFieldIsUnset()
    {
        SetStation();
        Open();
        // keyClicks appends to the loaded text, giving "Teststation Two".
        QTest::keyClicks(FDialog->StationName, QStringLiteral(" Two"));
        FDialog->Elevation->clear();
        FDialog->DataType->setCurrentText(QStringLiteral("Definitive"));
        // The blank middle line stays as an empty comment, while the trailing newline adds no
        // further comment.
        FDialog->Comments->setPlainText(QStringLiteral("one\n\nthree\n"));
        FDialog->OutputFormatBox->setCurrentIndex(0);
        QVERIFY(ClickOk());
        QCOMPARE(FDialog->result(), int(QDialog::Accepted));
        QCOMPARE(Iaga2002Settings.StationName, std::optional<std::string>("Teststation Two"));
        QVERIFY(!Iaga2002Settings.Elevation);
        QCOMPARE(Iaga2002Settings.DataType, std::optional<std::string>("Definitive"));
        QCOMPARE(Iaga2002Settings.Comments, (std::vector<std::string>{"one", "", "three"}));
        QCOMPARE(OutputFormat, TOutputFormat::Imf);
        // An accepted OK shows no message box.
        QVERIFY(FDialogs->Boxes.empty());
    }

    void TheReplaceBoxShowsAndTakesTheSetting()
    {
        SetStation();
        for (const bool replace : {true, false}) {
            // Each round starts from the opposite value, so the check sees the box load it and
            // then take the new value over.
            ReplaceDayFiles = !replace;
            Open();
            QCOMPARE(FDialog->ReplaceDayFilesBox->isChecked(), !replace);
            FDialog->ReplaceDayFilesBox->setChecked(replace);
            QVERIFY(ClickOk());
            QCOMPARE(ReplaceDayFiles, replace);
        }
    }

    void CancelChangesNothing()
    {
        SetStation();
        const TIaga2002Settings before = Iaga2002Settings;
        Open();
        FDialog->StationName->setText(QStringLiteral("Other"));
        FDialog->OutputFormatBox->setCurrentIndex(0);
        FDialog->CancelBtn->click();
        QVERIFY(!FDialog->isVisible());
        QCOMPARE(FDialog->result(), int(QDialog::Rejected));
        // Cancel leaves both the IAGA-2002 settings and the output format as they were before the
        // dialog opened.
        QVERIFY(Iaga2002Settings == before);
        QCOMPARE(OutputFormat, TOutputFormat::Both);
    }

    void OkRefusesAnUnsetValueWhileIagaFilesAreWritten()
    {
        SetStation();
        Open();
        FDialog->StationName->clear();
        // While the chosen format writes IAGA-2002 files, an unset value is refused with an Error
        // box, and the stored name is left as it was.
        QVERIFY(!ClickOk());
        QCOMPARE(FDialogs->Texts(),
                 QStringList{QStringLiteral(
                     "IAGA-2002 \"Station Name\" is not set (key StationName in section IAGA2002)")});
        QCOMPARE(FDialogs->Boxes.front().Kind, QStringLiteral("Error"));
        QCOMPARE(Iaga2002Settings.StationName, std::optional<std::string>("Teststation"));
        // With IMFV1.22 files alone, the value may wait.
        FDialog->OutputFormatBox->setCurrentIndex(0);
        // With IMFV1.22 alone, the same empty field is accepted and stored as unset.
        QVERIFY(ClickOk());
        QVERIFY(!Iaga2002Settings.StationName);
    }

    void OkRefusesAnElevationThatIsNoNumberWhateverTheFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("elevation");
        QTest::newRow("IAGA-2002 files, abc") << 1 << QStringLiteral("abc");
        QTest::newRow("IMFV1.22 alone, abc") << 0 << QStringLiteral("abc");
        QTest::newRow("both, 120 m") << 2 << QStringLiteral("120 m");
        QTest::newRow("both, decimal comma") << 2 << QStringLiteral("1,5");
    }
    // The elevation is checked whatever the format: "120 m" and "1,5" are refused with the same
    // message, while "-12.5" is accepted and stored as typed.
    void OkRefusesAnElevationThatIsNoNumberWhateverTheFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, elevation);
        SetStation();
        Open();
        FDialog->OutputFormatBox->setCurrentIndex(format);
        FDialog->Elevation->setText(elevation);
        QVERIFY(!ClickOk());
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("IAGA-2002 \"Elevation\" (key Elevation) is not a "
                                                               "number of metres: \"%1\"")
                                                    .arg(elevation)});
        QCOMPARE(Iaga2002Settings.Elevation, std::optional<std::string>("120"));
        FDialog->Elevation->setText(QStringLiteral("-12.5"));
        QVERIFY(ClickOk());
        QCOMPARE(Iaga2002Settings.Elevation, std::optional<std::string>("-12.5"));
    }

    void ValuesAreTrimmedAsTheSettingsFileTrimsThem()
    {
        SetStation();
        Open();
        FDialog->StationName->setText(QStringLiteral("  Teststation \t"));
        FDialog->Elevation->setText(QStringLiteral(" 120 "));
        // A field holding only blanks is trimmed to nothing and stored as unset.
        FDialog->SourceOfData->setText(QStringLiteral("   "));
        FDialog->OutputFormatBox->setCurrentIndex(0);
        // Comments are trimmed line by line, tabs included.
        FDialog->Comments->setPlainText(QStringLiteral("  first \n\tsecond"));
        QVERIFY(ClickOk());
        QCOMPARE(Iaga2002Settings.StationName, std::optional<std::string>("Teststation"));
        QCOMPARE(Iaga2002Settings.Elevation, std::optional<std::string>("120"));
        QVERIFY(!Iaga2002Settings.SourceOfData);
        QCOMPARE(Iaga2002Settings.Comments, (std::vector<std::string>{"first", "second"}));
    }

    void OkRefusesAnOverlongCommentWhateverTheFormat()
    {
        Open();
        // 67 characters exceed the limit of 66, and the refusal comes without SetStation and so
        // whatever the format; comments are numbered from 0 in the message.
        FDialog->Comments->setPlainText(QString(67, QLatin1Char('c')));
        QVERIFY(!ClickOk());
        QCOMPARE(FDialogs->Texts(),
                 QStringList{QStringLiteral("IAGA-2002 comment 0 (key Comment0) is longer than 66 characters")});
    }

    void TheMainWindowMenuOpensTheDialog()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        QAction* item = Form().findChild<QAction*>(QStringLiteral("Iaga20021"));
        QVERIFY(item);
        QVERIFY(Form().menuBar()->actions().contains(item));
        bool seen = false;
        // trigger opens the dialog modally and does not return until it closes, so this zero-delay
        // timer runs inside the dialog's event loop, records the dialog and cancels it; without
        // the click, trigger would never return.
        QTimer::singleShot(0, this, [&seen] {
            auto* dialog = qobject_cast<TIaga2002Dialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (dialog)
                dialog->CancelBtn->click();
        });
        item->trigger();
        QVERIFY(seen);
        // It waits for a run's end as the parameters dialog does.
        Form().findChild<QAction*>(QStringLiteral("Options1"))->setEnabled(false);
        QVERIFY(!item->isEnabled());
        Form().findChild<QAction*>(QStringLiteral("Options1"))->setEnabled(true);
        QVERIFY(item->isEnabled());
    }

    void StartRefusesWhileAnIagaValueIsUnset()
    {
        CreateWindows();
        QVERIFY(ShowMainWindow());
        SetStation();
        TIaga2002Settings settings = Iaga2002Settings;
        settings.SourceOfData.reset();
        SetIaga2002Settings(settings, TOutputFormat::Iaga2002);
        // There is input and the document is marked unchanged, so the only reason left for Start
        // to refuse is the unset Source of Data.
        Form().InputMemo->SetPlainText(QStringLiteral("2024 03 15 00 00 00 1 2 3"));
        Form().SetDocState(dsUnchanged);
        Form().Start1Click();
        QCOMPARE(FDialogs->Texts(),
                 QStringList{QStringLiteral(
                     "IAGA-2002 \"Source of Data\" is not set (key SourceOfData in section IAGA2002)")});
        // Start1 stays enabled because no run started.
        QVERIFY(Form().Start1->isEnabled());
    }
};

IMF_QT_TEST_MAIN(Iaga2002DialogTest)
#include "iaga2002dialog_test.moc"

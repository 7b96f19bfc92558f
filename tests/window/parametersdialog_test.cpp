// The parameters dialog through its real widgets: layout, the coefficient
// grid, filter files, the checks on closing and the take-over on OK.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "datafiles/filter.h"
#include "qttestmain.h"
#include "scripteddialogs.h"
#include "settings/intermagnetform.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "window/intermagnetmainform.h"
#include "window/startup.h"
#include "windowtesthelpers.h"

namespace {

std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

} // namespace

class ParametersDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TIntermagnetForm> FForm;
    std::unique_ptr<QTemporaryDir> FDir;

    TIntermagnetForm& Form() { return *FForm; }
    QTableWidget* Grid() { return Form().CGrid; }
    QString Cell(int row, int column)
    {
        QTableWidgetItem* item = Grid()->item(row, column);
        return item ? item->text() : QString();
    }
    void SetValue(int row, const QString& text) { Grid()->item(row, 1)->setText(text); }
    QString Path(const QString& name) const { return FDir->filePath(name); }

    // The opening steps of Options1Click without the modal loop.
    void Open()
    {
        Form().LoadFromSettings();
        Form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    }
    // OK, and the take-over when the dialog closed.
    bool ClickOk()
    {
        Form().OKBtn->click();
        if (Form().isVisible())
            return false;
        if (Form().result() == QDialog::Accepted)
            Form().TakeOver();
        return true;
    }
    void SetSettings(const std::vector<std::string>& coefficients)
    {
        SetHeaderTexts("ABC", "HDZF", "GIN", "COLA", "LONG", "DECBAS");
        SamplingMode = 0;
        SetFilterCoefficients(coefficients);
    }
    void ExpectLabels()
    {
        for (int i = 0; i < Grid()->rowCount(); ++i)
            QCOMPARE(Cell(i, 0), QStringLiteral("C") + QString::number(i));
    }

private slots:
    void init()
    {
        ResetSettings();
        FDialogs = std::make_unique<TScriptedDialogs>();
        FForm = std::make_unique<TIntermagnetForm>(QString());
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
    }
    void cleanup()
    {
        FForm.reset();
        FDialogs.reset();
        FDir.reset();
        ResetSettings();
    }

    void layout()
    {
        QCOMPARE(Form().windowTitle(), QStringLiteral("INTERMAGNET parameters"));
        QCOMPARE(Form().minimumSize(), QSize(448, 493));
        QCOMPARE(Form().maximumSize(), QSize(448, 493));
        QCOMPARE(Form().GroupBox1->title(), QStringLiteral("  Filter coefficients  "));
        QCOMPARE(Form().GroupBox2->title(), QStringLiteral("  IMFV1.22 format:  Header parameters  "));
        QCOMPARE(Form().GroupBox2->toolTip(),
                 QStringLiteral("IMFV1.22 INTERMAGNET GIN DISSEMINATION FORMAT FOR MINUTE VALUES"));
        QVERIFY(Form().OKBtn->isDefault());
        QCOMPARE(Form().OKBtn->text(), QStringLiteral("OK"));
        QCOMPARE(Form().CancelBtn->text(), QStringLiteral("Cancel"));
        QCOMPARE(Form().LoadFilterBtn->text(), QStringLiteral("Load ..."));
        QCOMPARE(Form().SaveFilterBtn->text(), QStringLiteral("Save ..."));
        for (QPushButton* sign : {Form().AddCoefBtn, Form().DeleteCoefBtn}) {
            QVERIFY(sign->font().bold());
            QCOMPARE(sign->palette().color(QPalette::ButtonText), QColor(Qt::red));
        }
        QCOMPARE(Form().AddCoefBtn->text(), QStringLiteral("+"));
        QCOMPARE(Form().AddCoefBtn->toolTip(), QStringLiteral("Add coefficient"));
        QCOMPARE(Form().DeleteCoefBtn->text(), QStringLiteral("-"));
        QCOMPARE(Form().DeleteCoefBtn->toolTip(), QStringLiteral("Delete last coefficient"));

        auto* rate = Form().findChild<QComboBox*>(QStringLiteral("MinuteOR5seconds"));
        QVERIFY(rate);
        QVERIFY(!rate->isEditable());
        QCOMPARE(rate->count(), 2);
        QCOMPARE(rate->itemText(0), QStringLiteral("1 minute"));
        QCOMPARE(rate->itemText(1), QStringLiteral("5 seconds"));
        QCOMPARE(Form().findChild<QLabel*>(QStringLiteral("RateLabel"))->text(),
                 QStringLiteral("INTERMAGNET file format"));

        auto* comp = Form().findChild<QComboBox*>(QStringLiteral("COMP"));
        QVERIFY(comp && comp->isEditable());
        QCOMPARE(comp->count(), 2);
        QCOMPARE(comp->itemText(0), QStringLiteral("HDZF"));
        QCOMPARE(comp->itemText(1), QStringLiteral("XYZF"));

        auto* grid = Form().findChild<QTableWidget*>(QStringLiteral("CGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->columnWidth(0), 100);
        QCOMPARE(grid->columnWidth(1), 100);
        QCOMPARE(grid->rowHeight(0), 24);
        QCOMPARE(Form().OpenDialog1.Filter, QStringLiteral("Filters (*.filter)"));
        QCOMPARE(Form().OpenDialog1.DefaultExt, QStringLiteral("filter"));
        QCOMPARE(Form().SaveDialog1.Filter, QStringLiteral("Filters (*.filter)"));
        QCOMPARE(Form().SaveDialog1.DefaultExt, QStringLiteral("filter"));
    }

    void headerRows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("IDC") << "IDC" << "IAGA observatory ID" << "&IDC" << 3;
        QTest::newRow("COMP") << "COMP" << "Order of components: HDZF or XYZF " << "&COMP" << 4;
        QTest::newRow("GIN") << "GIN" << "GIN resonsible for processing the station" << "&GIN" << 3;
        QTest::newRow("COLA") << "COLA" << "Colatitutde of the observatory" << "CO&LA" << 4;
        QTest::newRow("LONG") << "LONG" << "East longitude of the observatory" << "L&ONG" << 4;
        QTest::newRow("DECBAS") << "DECBAS" << "Baseline declination value" << "&DECBAS" << 6;
    }
    void headerRows()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, shortText);
        QFETCH(int, maxLength);
        auto* widget = Form().findChild<QWidget*>(field);
        QVERIFY(widget);
        QCOMPARE(Form().findChild<QLabel*>(field + QStringLiteral("Text"))->text(), text);
        auto* shortLabel = Form().findChild<QLabel*>(field + QStringLiteral("Label"));
        QCOMPARE(shortLabel->text(), shortText);
        QCOMPARE(shortLabel->buddy(), widget);
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit)
            edit = qobject_cast<QComboBox*>(widget)->lineEdit();
        QCOMPARE(edit->maxLength(), maxLength);

        // Typing more than the field holds keeps the first characters.
        Open();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("ABCDEFGH"));
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGH").left(maxLength));
    }

    void accessKeysFocusTheirFields()
    {
        Open();
        QApplication::setActiveWindow(&Form());
        Form().OKBtn->setFocus();
        QTest::keyClick(&Form(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(Form().COLA->hasFocus());
        QTest::keyClick(&Form(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(Form().DECBAS->hasFocus());
    }

    void tabOrder()
    {
        Open();
        QApplication::setActiveWindow(&Form());
        QTRY_VERIFY(Form().isActiveWindow());
        const QList<QWidget*> order = {Form().OKBtn,  Form().CancelBtn,        Form().AddCoefBtn,
                                       Form().DeleteCoefBtn, Form().LoadFilterBtn, Form().SaveFilterBtn,
                                       Form().MinuteOR5seconds, Form().IDC,     Form().COMP,
                                       Form().GIN,    Form().COLA,             Form().LONG,
                                       Form().DECBAS, Form().CGrid};
        Form().OKBtn->setFocus();
        QTRY_VERIFY(Form().OKBtn->hasFocus());
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == order[i] || order[i]->isAncestorOf(focus),
                     qPrintable(QStringLiteral("step %1: %2").arg(i).arg(focus ? focus->objectName() : "none")));
        }
    }

    void emptyGrid()
    {
        Open();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Form().GridTag(), -1);
        QCOMPARE(Grid()->property("Tag").toInt(), -1);
        QCOMPARE(Cell(0, 0), QString());
        QCOMPARE(Cell(0, 1), QString());
        QVERIFY(!(Grid()->item(0, 0)->flags() & Qt::ItemIsEditable));

        Form().DeleteCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Form().GridTag(), -1);
        Form().SaveFilterBtn->click();
        QVERIFY(FDialogs->FileDialogs.empty());

        QVERIFY(ClickOk());
        QVERIFY(FilterCoefTexts.empty());
        QVERIFY(FilterCoefs.empty());
        QVERIFY(FDialogs->Boxes.empty());
    }

    void twoEmptyRowsRefuseEveryClose()
    {
        Open();
        Form().AddCoefBtn->click();
        Form().AddCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 2);
        QCOMPARE(Form().GridTag(), 0);
        ExpectLabels();
        QCOMPARE(Cell(0, 1), QString());
        QCOMPARE(Cell(1, 1), QString());

        Form().OKBtn->click();
        QVERIFY(Form().isVisible());
        Form().CancelBtn->click();
        QVERIFY(Form().isVisible());
        Form().close();
        QVERIFY(Form().isVisible());
        QTest::keyClick(&Form(), Qt::Key_Escape);
        QVERIFY(Form().isVisible());
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(4));
        for (const TShownBox& box : FDialogs->Boxes) {
            QCOMPARE(box.Kind, QStringLiteral("Error"));
            QCOMPARE(box.Caption, QStringLiteral("Error"));
            QCOMPARE(box.Text, QStringLiteral("Invalid filter coefficient C0"));
            QVERIFY(box.Buttons == TMessageButtons::Ok);
        }
        QVERIFY(FilterCoefTexts.empty());

        SetValue(0, QStringLiteral("0.5"));
        SetValue(1, QStringLiteral("-.5e1"));
        QVERIFY(ClickOk());
        QCOMPARE(FilterCoefTexts, Texts({"0.5", "-.5e1"}));
        QCOMPARE(FilterCoefs, (std::vector<double>{0.5, -5.0}));
    }

    void firstBadRowIsReported()
    {
        SetSettings(Texts({"0.25", "0.25", "0.25"}));
        Open();
        SetValue(1, QStringLiteral("x"));
        Form().OKBtn->click();
        QVERIFY(Form().isVisible());
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C1")});
        QCOMPARE(FilterCoefTexts, Texts({"0.25", "0.25", "0.25"}));
    }

    void typedCellCountsWhileItsEditorIsOpen()
    {
        Open();
        QApplication::setActiveWindow(&Form());
        Form().AddCoefBtn->click();
        Grid()->editItem(Grid()->item(0, 1));
        QTRY_VERIFY(QApplication::focusWidget() && Grid()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0.125"));
        QCOMPARE(Cell(0, 1), QString()); // still in the editor only
        QVERIFY(Form().CheckCoefficients());
        QCOMPARE(Cell(0, 1), QStringLiteral("0.125"));
        QVERIFY(ClickOk());
        QCOMPARE(FilterCoefTexts, Texts({"0.125"}));
    }

    void deletingTheOnlyRowEmptiesTheFilter()
    {
        SetSettings(Texts({"1"}));
        Open();
        QCOMPARE(Form().GridTag(), 0);
        Form().DeleteCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Form().GridTag(), -1);
        QCOMPARE(Cell(0, 0), QString());
        QCOMPARE(Cell(0, 1), QString());
        QVERIFY(ClickOk());
        QVERIFY(FilterCoefTexts.empty());
        QVERIFY(FilterCoefs.empty());
    }

    void newRowStartsEmpty()
    {
        SetSettings(Texts({"1", "2", "3"}));
        Open();
        Form().DeleteCoefBtn->click();
        Form().DeleteCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        Form().AddCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 2);
        ExpectLabels();
        QCOMPARE(Cell(0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(1, 1), QString());
        // Also after the grid held none.
        Form().DeleteCoefBtn->click();
        Form().DeleteCoefBtn->click();
        QCOMPARE(Form().GridTag(), -1);
        Form().AddCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Cell(0, 0), QStringLiteral("C0"));
        QCOMPARE(Cell(0, 1), QString());
        QCOMPARE(Form().GridTag(), 0);
    }

    void cancelDiscardsEverything()
    {
        SetSettings(Texts({"0.5", "0.5"}));
        SamplingMode = 1;
        const QString filterFile = Path(QStringLiteral("other.filter"));
        QVERIFY(WriteBytes(filterFile, "[Filter]\r\nC0=9\r\nC1=8\r\nC2=7\r\n"));
        Open();
        Form().IDC->setText(QStringLiteral("XYZ"));
        Form().COMP->setEditText(QStringLiteral("XYZF"));
        Form().MinuteOR5seconds->setCurrentIndex(0);
        FDialogs->FileAnswers.push_back(filterFile);
        Form().LoadFilterBtn->click();
        QCOMPARE(Grid()->rowCount(), 3);
        Form().AddCoefBtn->click();
        SetValue(3, QStringLiteral("6"));
        Form().DeleteCoefBtn->click();
        Form().CancelBtn->click();
        QVERIFY(!Form().isVisible());
        QCOMPARE(Form().result(), int(QDialog::Rejected));

        QCOMPARE(HeaderIDC, std::string("ABC"));
        QCOMPARE(HeaderCOMP, std::string("HDZF"));
        QCOMPARE(SamplingMode, 1);
        QCOMPARE(FilterCoefTexts, Texts({"0.5", "0.5"}));

        Open();
        QCOMPARE(Form().IDC->text(), QStringLiteral("ABC"));
        QCOMPARE(Form().COMP->currentText(), QStringLiteral("HDZF"));
        QCOMPARE(Form().MinuteOR5seconds->currentIndex(), 1);
        QCOMPARE(Grid()->rowCount(), 2);
        QCOMPARE(Cell(0, 1), QStringLiteral("0.5"));
        QCOMPARE(Cell(1, 1), QStringLiteral("0.5"));
    }

    void okTakesTheFieldsOver()
    {
        SetSettings(Texts({"1"}));
        Open();
        QCOMPARE(Form().IDC->text(), QStringLiteral("ABC"));
        QCOMPARE(Form().DECBAS->text(), QStringLiteral("DECBAS"));
        Form().IDC->setText(QStringLiteral("ESK"));
        Form().COMP->setEditText(QString());
        QTest::keyClicks(Form().COMP->lineEdit(), QStringLiteral("ABCDE"));
        Form().GIN->setText(QString());
        Form().COLA->setText(QStringLiteral("034"));
        Form().LONG->setText(QStringLiteral("356"));
        Form().DECBAS->setText(QStringLiteral("12345"));
        Form().MinuteOR5seconds->setCurrentIndex(1);
        QVERIFY(ClickOk());
        QCOMPARE(HeaderIDC, std::string("ESK"));
        QCOMPARE(HeaderCOMP, std::string("ABCD"));
        QCOMPARE(HeaderGIN, std::string());
        QCOMPARE(HeaderCOLA, std::string("034"));
        QCOMPARE(HeaderLONG, std::string("356"));
        QCOMPARE(HeaderDECBAS, std::string("12345"));
        QCOMPARE(SamplingMode, 1);
    }

    void rateWithoutSelectionStoresMinusOne()
    {
        SamplingMode = 7;
        Open();
        QCOMPARE(Form().MinuteOR5seconds->currentIndex(), -1);
        QCOMPARE(Form().MinuteOR5seconds->currentText(), QString());
        QVERIFY(ClickOk());
        QCOMPARE(SamplingMode, -1);
    }

    void loadFilterFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("gap after C1") << QByteArray("[Filter]\r\nC0=0.1\r\nc1=+5.0e-1\r\nC3=9\r\n")
                                      << QStringList{"0.1", "+5.0e-1"};
        QTest::newRow("no Filter section") << QByteArray("[Intermagnet]\r\nC0=1\r\n") << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("LF lines, blanks") << QByteArray("[filter]\nC0 = 1.0E-2 \n") << QStringList{"1.0E-2"};
    }
    void loadFilterFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        SetSettings(Texts({"1", "2", "3"}));
        Open();
        const QString fileName = Path(QStringLiteral("load.filter"));
        QVERIFY(WriteBytes(fileName, content));
        FDialogs->FileAnswers.push_back(fileName);
        Form().LoadFilterBtn->click();
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("OpenDialog1"));
        QVERIFY(FDialogs->Boxes.empty());
        if (rows.isEmpty()) {
            QCOMPARE(Form().GridTag(), -1);
            QCOMPARE(Grid()->rowCount(), 1);
            QCOMPARE(Cell(0, 1), QString());
        } else {
            QCOMPARE(Form().GridTag(), 0);
            QCOMPARE(Form().CoefficientTexts(), rows);
            ExpectLabels();
        }
        // Nothing is taken over before OK.
        QCOMPARE(FilterCoefTexts, Texts({"1", "2", "3"}));
    }

    void loadOfMissingFileOrCancel()
    {
        SetSettings(Texts({"1", "2"}));
        Open();
        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().LoadFilterBtn->click();
        QCOMPARE(Form().CoefficientTexts(), (QStringList{"1", "2"}));

        FDialogs->FileAnswers.push_back(Path(QStringLiteral("missing.filter")));
        Form().LoadFilterBtn->click();
        QCOMPARE(Form().GridTag(), -1);
        QCOMPARE(Grid()->rowCount(), 1);
        QVERIFY(FDialogs->Boxes.empty());
    }

    void loadWithBadCoefficientLeavesGridAsItWas()
    {
        SetSettings(Texts({"1", "2"}));
        Open();
        SetValue(1, QStringLiteral("typed"));
        const QString fileName = Path(QStringLiteral("bad.filter"));
        QVERIFY(WriteBytes(fileName, "[Filter]\r\nC0=1\r\nC1=0,5\r\nC2=3\r\n"));
        FDialogs->FileAnswers.push_back(fileName);
        Form().LoadFilterBtn->click();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text,
                 QStringLiteral("Error in ini-file:") + fileName + QStringLiteral("\r\nInvalid filter coefficient C1"));
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().GridTag(), 0);
        QCOMPARE(Form().CoefficientTexts(), (QStringList{"1", "typed"}));
        ExpectLabels();
    }

    void saveThreeOverFive()
    {
        const QString fileName = Path(QStringLiteral("five.filter"));
        QVERIFY(WriteBytes(fileName, "[Other]\r\nC9=x\r\n[Filter]\r\nC0=5\r\nC1=4\r\nC2=3\r\nC3=2\r\nC4=1\r\n"));
        SetSettings(Texts({"0.25", "1.0E-2", "0.25"}));
        Open();
        FDialogs->FileAnswers.push_back(fileName);
        Form().SaveFilterBtn->click();
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("SaveDialog1"));
        QVERIFY(FDialogs->Boxes.empty());
        const TProfileFile ini(fileName.toStdString());
        QCOMPARE(ini.ReadSection("Filter"), Texts({"C0", "C1", "C2"}));
        QCOMPARE(ini.ReadString("Filter", "C1", ""), std::string("1.0E-2"));
        QCOMPARE(ini.ReadString("Other", "C9", ""), std::string("x"));
    }

    void saveChecksFirst()
    {
        SetSettings(Texts({"1", "2"}));
        Open();
        SetValue(1, QStringLiteral("1,5"));
        const QString fileName = Path(QStringLiteral("new.filter"));
        FDialogs->FileAnswers.push_back(fileName);
        Form().SaveFilterBtn->click();
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C1")});
        QVERIFY(!QFile::exists(fileName));

        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().SaveFilterBtn->click();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
    }

    void saveFailureKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder through a file") << QStringLiteral("plain.txt/x.filter");
        QTest::newRow("an existing folder") << QStringLiteral("folder");
    }
    void saveFailureKeepsDialogOpen()
    {
        QFETCH(QString, target);
        QVERIFY(WriteBytes(Path(QStringLiteral("plain.txt")), "text"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder")));
        SetSettings(Texts({"1", "2"}));
        Open();
        FDialogs->FileAnswers.push_back(Path(target));
        Form().SaveFilterBtn->click();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        QCOMPARE(FDialogs->Boxes[0].Text, QStringLiteral("Could not save filter"));
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().CoefficientTexts(), (QStringList{"1", "2"}));
        QCOMPARE(FolderEntries(FDir->path()), (QStringList{"folder", "plain.txt"}));
        QCOMPARE(FolderEntries(Path(QStringLiteral("folder"))), QStringList{});
        QCOMPARE(ReadBytes(Path(QStringLiteral("plain.txt"))), QByteArray("text"));
    }

    void typedTextIsKeptAsTyped()
    {
        Open();
        Form().AddCoefBtn->click();
        SetValue(0, QStringLiteral("1.0E-2"));
        const QString fileName = Path(QStringLiteral("typed.filter"));
        FDialogs->FileAnswers.push_back(fileName);
        Form().SaveFilterBtn->click();
        QCOMPARE(ReadBytes(fileName), QByteArray("[Filter]\r\nC0=1.0E-2\r\n"));
        QVERIFY(ClickOk());
        QCOMPARE(FilterCoefTexts, Texts({"1.0E-2"}));
        QCOMPARE(FilterCoefs, std::vector<double>{0.01});
    }

    // The whole of Options1Click: the modal dialog driven from inside its own loop.
    void optionsThroughTheMainWindow()
    {
        SetSettings(Texts({"1", "2"}));
        TProgramWindows windows(QString(), {});
        TIntermagnetForm& dialog = windows.Form();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.parent(), &windows.MainForm());

        bool scriptRan = false;
        QTimer::singleShot(0, &dialog, [&] {
            scriptRan = true;
            QVERIFY(dialog.isVisible() && dialog.isModal());
            QCOMPARE(dialog.CoefficientTexts(), (QStringList{"1", "2"}));
            dialog.IDC->setText(QStringLiteral("NEW"));
            dialog.AddCoefBtn->click();
            dialog.OKBtn->click(); // refused: C2 is empty
            QVERIFY(dialog.isVisible());
            dialog.CGrid->item(2, 1)->setText(QStringLiteral("3"));
            dialog.OKBtn->click();
        });
        windows.MainForm().Options1Click();
        QVERIFY(scriptRan);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C2")});
        QCOMPARE(HeaderIDC, std::string("NEW"));
        QCOMPARE(FilterCoefTexts, Texts({"1", "2", "3"}));

        QTimer::singleShot(0, &dialog, [&] {
            dialog.IDC->setText(QStringLiteral("OLD"));
            dialog.DeleteCoefBtn->click();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        windows.MainForm().Options1Click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(HeaderIDC, std::string("NEW"));
        QCOMPARE(FilterCoefTexts, Texts({"1", "2", "3"}));
    }
};

IMF_QT_TEST_MAIN(ParametersDialogTest)
#include "parametersdialog_test.moc"

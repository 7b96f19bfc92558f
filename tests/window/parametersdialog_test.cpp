// SPDX-License-Identifier: BSD-3-Clause
// The parameters dialog through its real widgets: layout, the coefficient
// grid, filter files, the checks on closing and the take-over on OK.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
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
#include "window/intermagnetform.h"
#include "settings/filterfile.h"
#include "settings/miniseedsettings.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "window/intermagnetmainform.h"
#include "window/miniseedfields.h"
#include "window/startup.h"
#include "windowtesthelpers.h"

namespace {

// Turns a list of literals into the std::vector<std::string> form that FilterCoefTexts is compared
// against.
std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

} // namespace

// Each test builds a fresh parameters dialog with an empty name, opens it with Open and closes it
// with ClickOk or its buttons; settings live in globals that init and cleanup reset. FDialogs
// takes queued answers for file dialogs and message boxes and records the boxes and file dialogs
// the form shows. Only the last slot goes through the main window and its modal loop.
class ParametersDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TIntermagnetForm> FForm;
    std::unique_ptr<QTemporaryDir> FDir;

    TIntermagnetForm& Form() { return *FForm; }
    QTableWidget* Grid() { return Form().CGrid; }
    // A missing item reads as an empty string, so blank rows can be compared without a null check.
    QString Cell(int row, int column)
    {
        QTableWidgetItem* item = Grid()->item(row, column);
        return item ? item->text() : QString();
    }
    // Writes the value column; the item at (row, 1) must exist.
    void SetValue(int row, const QString& text) { Grid()->item(row, 1)->setText(text); }
    // The value cell's editor of row, opened and holding the focus; none when it did not open.
    QWidget* OpenEditor(int row)
    {
        // Column 1 is the value column; column 0 holds the "C" labels.
        const QModelIndex index = Grid()->model()->index(row, 1);
        Grid()->setFocus();
        Grid()->setCurrentIndex(index); // opens an editor of its own (the grid edits on any change)
        // edit is called only when setCurrentIndex opened no editor, so the cell never gets a
        // second edit request.
        if (!Grid()->indexWidget(index))
            Grid()->edit(index);
        QWidget* editor = Grid()->indexWidget(index);
        if (!editor)
            return nullptr;
        editor->setFocus();
        // qWaitFor processes events until the editor has the focus or its timeout runs out; then
        // nullptr lets the caller fail or reject instead of typing into the wrong widget.
        return QTest::qWaitFor([&] { return editor->hasFocus(); }) ? editor : nullptr;
    }
    QString Path(const QString& name) const { return FDir->filePath(name); }

    // The opening steps of Options1Click without the modal loop.
    void Open()
    {
        // The widgets are filled from the global settings before showing, as each reopening in the
        // tests below needs to show the stored values again.
        Form().LoadFromSettings();
        Form().show();
        // Waits until the window is exposed, so focus, geometry and visibility checks see a real
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    }
    // OK, and the take-over when the dialog closed.
    bool ClickOk()
    {
        Form().OKBtn->click();
        // Still visible means the checks on closing refused OK; the settings are then left
        // untouched.
        if (Form().isVisible())
            return false;
        // The globals change only on an accepted close, so Cancel and a refused OK leave them as
        // they were.
        if (Form().result() == QDialog::Accepted)
            Form().TakeOver();
        return true;
    }
    void SetSettings(const std::vector<std::string>& coefficients)
    {
        // Fixed header texts; DECBAS holds its own name, which okTakesTheFieldsOver checks on
        // opening.
        SetHeaderTexts("ABC", "HDZF", "GIN", "COLA", "LONG", "DECBAS");
        // SamplingMode picks the rate box's item: 0 is "1 minute", and 1 (as
        // cancelDiscardsEverything sets it) shows as index 1, "5 seconds".
        SamplingMode = 0;
        SetFilterCoefficients(coefficients);
    }
    void ExpectLabels()
    {
        // Row i must be labelled "C" followed by i, e.g. row 2 reads "C2", whatever adding and
        // deleting happened before.
        for (int i = 0; i < Grid()->rowCount(); ++i)
            QCOMPARE(Cell(i, 0), QStringLiteral("C") + QString::number(i));
    }

private slots:
    void init()
    {
        // Reset first, so no global left by an earlier test reaches the form built next.
        ResetSettings();
        FDialogs = std::make_unique<TScriptedDialogs>();
        FForm = std::make_unique<TIntermagnetForm>(QString());
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
    }
    void cleanup()
    {
        // The form goes before the scripted dialogs and the folder whose files it may still refer
        // to.
        FForm.reset();
        FDialogs.reset();
        FDir.reset();
        ResetSettings();
    }

    // The [MiniSEED] keys: shown on opening, taken over on OK; OK refused with a box naming the
    // key while they could not read a miniSEED input; Cancel leaves them; none at all is fine.
    void theMiniSeedFieldsEditTheMiniSeedKeys()
    {
        // A single coefficient keeps the grid valid, so only the miniSEED fields decide whether OK
        // is taken.
        SetSettings(Texts({"1"}));
        SetMiniSeedSettings({"IU", "BOU", "", "LFH,LFE,LFZ", ""});
        Open();
        TMiniSeedFields& fields = *Form().MiniSeedFields;
        QCOMPARE(fields.Station->text(), QStringLiteral("BOU"));
        QCOMPARE(fields.Channels->text(), QStringLiteral("LFH,LFE,LFZ"));
        // The label's buddy is what its access key focuses, so the Channels label must lead to the
        // Channels edit.
        QCOMPARE(Form().findChild<QLabel*>(QStringLiteral("MiniSeedChannelsLabel"))->buddy(), fields.Channels);

        fields.Channels->setText(QStringLiteral("LFH,LFE"));
        // Two channels are refused: the box names the key, the text and the count, and the dialog
        // stays open.
        QVERIFY(!ClickOk());
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral(
                                        "[MiniSEED] Channels \"LFH,LFE\" names 2 channels; it must name three (one "
                                        "per component in the order of COMP) or four (the fourth a measured F)")});
        Form().CancelBtn->click();
        QVERIFY(!Form().isVisible());
        // Cancel after the refusal keeps the stored three channels, not the two typed.
        QCOMPARE(MiniSeedSettings.Channels, std::string("LFH,LFE,LFZ"));

        Open();
        // The spaces around the text are gone in the stored value compared below.
        fields.Channels->setText(QStringLiteral(" LFH,LFE,LFZ,LFF "));
        fields.Scales->setText(QStringLiteral("0.01,0.01,0.01,0.01"));
        fields.Location->setText(QStringLiteral("R0"));
        QVERIFY(ClickOk());
        QCOMPARE(MiniSeedSettings,
                 (TMiniSeedSettings{"IU", "BOU", "R0", "LFH,LFE,LFZ,LFF", "0.01,0.01,0.01,0.01"}));

        Open();
        // With every field cleared the settings equal a default TMiniSeedSettings, which OK
        // accepts; the single box counted is the one from the refusal above.
        for (QLineEdit* edit : {fields.Network, fields.Station, fields.Location, fields.Channels, fields.Scales})
            edit->clear();
        QVERIFY(ClickOk());
        QCOMPARE(MiniSeedSettings, TMiniSeedSettings{});
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
    }

    // A filter whose length does not suit the rate gets a hint under the rate box; OK still takes it.
    void aFilterOfTheOtherRateGetsAHint()
    {
        const QString shortForMinutes = QStringLiteral(
            "Hint: 11 coefficients span 11 s, less than the 60 s between the values written (INTERMAGNET's "
            "filter for 1-minute values has 91).");
        const QString longForSeconds = QStringLiteral(
            "Hint: 91 coefficients span 91 s, far more than the 5 s between the values written (INTERMAGNET's "
            "filter for 5-second values has 11).");
        // Eleven and ninety-one coefficients, the lengths the hints name for 5-second and 1-minute
        // values.
        std::vector<std::string> eleven(11, "0.0909"), ninetyOne(91, "0.011");
        SetSettings(eleven);
        Open();
        // Rate 0 is one minute: 11 coefficients are less than one 60 s period, so the hint shows.
        QVERIFY(Form().FilterHint->isVisible());
        QCOMPARE(Form().FilterHint->text(), shortForMinutes);
        Form().MinuteOR5seconds->setCurrentIndex(1);
        // At 5 seconds, 11 coefficients lie between one period (5) and four (20), so the hint
        // hides.
        QVERIFY(!Form().FilterHint->isVisible());
        // The grid's length as it is edited: the hint follows it.
        for (int i = 11; i < 91; ++i)
            Form().AddCoefBtn->click();
        QCOMPARE(Form().FilterHint->text(), longForSeconds);
        QVERIFY(Form().FilterHint->isVisible());
        // At one minute, 91 lies between 60 and 240, so the hint hides again.
        Form().MinuteOR5seconds->setCurrentIndex(0);
        QVERIFY(!Form().FilterHint->isVisible());
        // No rate chosen: a run makes five-second values.
        Form().MinuteOR5seconds->setCurrentIndex(-1);
        // Index -1 is judged as five seconds, so 91 coefficients are hinted as too long.
        QCOMPARE(Form().FilterHint->text(), longForSeconds);
        // No coefficients: Start says so; no hint.
        while (Form().GridTag() != -1)
            Form().DeleteCoefBtn->click();
        QVERIFY(!Form().FilterHint->isVisible());
        // Nothing is refused: the eleven coefficients go to a one-minute run.
        SetSettings(eleven);
        Open();
        QVERIFY(Form().FilterHint->isVisible());
        // The hint is advice only: OK accepts with no box and keeps the one-minute rate.
        QVERIFY(ClickOk());
        QCOMPARE(FilterCoefTexts.size(), std::size_t(11));
        QCOMPARE(SamplingMode, 0);
        QVERIFY(FDialogs->Boxes.empty());
        // The table of the rule: suits from one period to four.
        for (const auto& [count, period, hinted] : {std::tuple{91, 60, false}, std::tuple{60, 60, false},
                                                    std::tuple{240, 60, false}, std::tuple{59, 60, true},
                                                    std::tuple{241, 60, true}, std::tuple{11, 5, false},
                                                    std::tuple{5, 5, false}, std::tuple{4, 5, true},
                                                    std::tuple{21, 5, true}, std::tuple{0, 60, false}})
            QVERIFY2(FilterLengthHint(count, period).isEmpty() != hinted,
                     qPrintable(QStringLiteral("%1 at %2 s").arg(count).arg(period)));
    }

    void layout()
    {
        QCOMPARE(Form().windowTitle(), QStringLiteral("INTERMAGNET parameters"));
        // 448 x 493, widened for the miniSEED input's fields beside the header texts.
        QCOMPARE(Form().minimumSize(), QSize(680, 493));
        // Equal least and largest sizes keep the dialog from being resized.
        QCOMPARE(Form().maximumSize(), QSize(680, 493));
        QCOMPARE(Form().GroupBox1->title(), QStringLiteral("  Filter coefficients  "));
        QCOMPARE(Form().GroupBox2->title(), QStringLiteral("  IMFV1.22 format:  Header parameters  "));
        QCOMPARE(Form().GroupBox2->toolTip(),
                 QStringLiteral("IMFV1.22 INTERMAGNET GIN DISSEMINATION FORMAT FOR MINUTE VALUES"));
        QVERIFY(Form().OKBtn->isDefault());
        QCOMPARE(Form().OKBtn->text(), QStringLiteral("OK"));
        QCOMPARE(Form().CancelBtn->text(), QStringLiteral("Cancel"));
        QCOMPARE(Form().LoadFilterBtn->text(), QStringLiteral("Load ..."));
        QCOMPARE(Form().SaveFilterBtn->text(), QStringLiteral("Save ..."));
        // The add and delete buttons show their signs in bold red.
        for (QPushButton* sign : {Form().AddCoefBtn, Form().DeleteCoefBtn}) {
            QVERIFY(sign->font().bold());
            QCOMPARE(sign->palette().color(QPalette::ButtonText), QColor(Qt::red));
        }
        QCOMPARE(Form().AddCoefBtn->text(), QStringLiteral("+"));
        QCOMPARE(Form().AddCoefBtn->toolTip(), QStringLiteral("Add coefficient"));
        QCOMPARE(Form().DeleteCoefBtn->text(), QStringLiteral("-"));
        QCOMPARE(Form().DeleteCoefBtn->toolTip(), QStringLiteral("Delete last coefficient"));

        // Widgets are found by object name, so the names themselves are part of what this test
        // holds fixed.
        auto* rate = Form().findChild<QComboBox*>(QStringLiteral("MinuteOR5seconds"));
        QVERIFY(rate);
        QVERIFY(!rate->isEditable());
        QCOMPARE(rate->count(), 2);
        QCOMPARE(rate->itemText(0), QStringLiteral("1 minute"));
        QCOMPARE(rate->itemText(1), QStringLiteral("5 seconds"));
        QCOMPARE(Form().findChild<QLabel*>(QStringLiteral("RateLabel"))->text(),
                 QStringLiteral("INTERMAGNET file format"));

        // COMP is editable: besides the two presets any text can be typed, up to its length limit.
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
        // Load and Save both offer only *.filter files and add that extension.
        QCOMPARE(Form().OpenDialog1.Filter, QStringLiteral("Filters (*.filter)"));
        QCOMPARE(Form().OpenDialog1.DefaultExt, QStringLiteral("filter"));
        QCOMPARE(Form().SaveDialog1.Filter, QStringLiteral("Filters (*.filter)"));
        QCOMPARE(Form().SaveDialog1.DefaultExt, QStringLiteral("filter"));
    }

    void headerRows_data()
    {
        // Each row names a header field by its widget's object name; its labels are found as the
        // name plus "Text" and plus "Label".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<int>("maxLength");
        // The & in the short text marks the access key, e.g. "CO&LA" makes Alt+L focus COLA.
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
        // COMP is a combo box, so the length limit sits on its line edit.
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit)
            edit = qobject_cast<QComboBox*>(widget)->lineEdit();
        QCOMPARE(edit->maxLength(), maxLength);

        // Typing more than the field holds keeps the first characters.
        Open();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("ABCDEFGH"));
        // Eight letters typed into a field of length 3 leave "ABC".
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGH").left(maxLength));
    }

    void accessKeysFocusTheirFields()
    {
        Open();
        QApplication::setActiveWindow(&Form());
        Form().OKBtn->setFocus();
        // Alt+L and Alt+D follow the labels "CO&LA" and "&DECBAS" to their fields.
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
                                       Form().DECBAS, Form().MiniSeedFields->Network,
                                       Form().MiniSeedFields->Station, Form().MiniSeedFields->Location,
                                       Form().MiniSeedFields->Channels, Form().MiniSeedFields->Scales, Form().CGrid};
        Form().OKBtn->setFocus();
        QTRY_VERIFY(Form().OKBtn->hasFocus());
        // Tab is sent to whatever has the focus, as a user's key would be; a focused child, such
        // as the grid's cell or the combo's line edit, counts as its control.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == order[i] || order[i]->isAncestorOf(focus),
                     qPrintable(QStringLiteral("step %1: %2").arg(i).arg(focus ? focus->objectName() : "none")));
        }
    }

    void tabOrderRunsThroughTheGridBothWays()
    {
        SetSettings(Texts({"0.25", "0.5", "0.25"}));
        Open();
        QApplication::setActiveWindow(&Form());
        QTRY_VERIFY(Form().isActiveWindow());
        const QList<QWidget*> order = {Form().OKBtn,  Form().CancelBtn,        Form().AddCoefBtn,
                                       Form().DeleteCoefBtn, Form().LoadFilterBtn, Form().SaveFilterBtn,
                                       Form().MinuteOR5seconds, Form().IDC,     Form().COMP,
                                       Form().GIN,    Form().COLA,             Form().LONG,
                                       Form().DECBAS, Form().MiniSeedFields->Network,
                                       Form().MiniSeedFields->Station, Form().MiniSeedFields->Location,
                                       Form().MiniSeedFields->Channels, Form().MiniSeedFields->Scales, Form().CGrid};
        const auto isAt = [](QWidget* control) {
            QWidget* focus = QApplication::focusWidget();
            return focus == control || control->isAncestorOf(focus);
        };
        // Forward twice round, so that Tab leaves the grid for OK; then back again.
        Form().OKBtn->setFocus();
        QTRY_VERIFY(Form().OKBtn->hasFocus());
        // step % order.size() wraps to 0, so after the grid Tab must come back to OK; 2 * size
        // steps go twice round and end at OK.
        for (qsizetype step = 1; step <= 2 * order.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(isAt(order[step % order.size()]), qPrintable(QStringLiteral("Tab step %1").arg(step)));
        }
        for (qsizetype step = 1; step <= order.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            // The first Shift+Tab from OK reaches the grid, the last entry, and size steps later
            // OK again: (size - size) % size is 0.
            QVERIFY2(isAt(order[(order.size() - step) % order.size()]),
                     qPrintable(QStringLiteral("Shift+Tab step %1").arg(step)));
        }
        // From an open cell editor too: Tab keeps what was typed and goes on to OK.
        QWidget* editor = OpenEditor(1);
        QVERIFY(editor);
        // Ctrl+A selects the cell's text, so the typed "0.75" replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("0.75"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_VERIFY(Form().OKBtn->hasFocus());
        // Tab out of the open editor commits the typed text before the focus moves on.
        QCOMPARE(Cell(1, 1), QStringLiteral("0.75"));
        editor = OpenEditor(2);
        QVERIFY(editor);
        // Shift+Tab from an untouched editor goes back to Scales and leaves the cell's "0.25" as
        // it was.
        QTest::keyClick(editor, Qt::Key_Backtab);
        QTRY_VERIFY(Form().MiniSeedFields->Scales->hasFocus());
        QCOMPARE(Cell(2, 1), QStringLiteral("0.25"));
    }

    void everyCoefficientOfTheBundledFilterReadsInFull()
    {
        const std::vector<std::string> texts =
            LoadFilterTexts(IMF_SOURCE_DIR "/examples/filters/intermagnet-gaussian-1min-91.filter");
        // The bundled filter has 91 coefficients, the length of the INTERMAGNET filter for
        // one-minute values.
        QCOMPARE(texts.size(), std::size_t(91));
        SetSettings(texts);
        Open();
        // The operator can widen both columns: the header row is there to drag.
        QVERIFY(Grid()->horizontalHeader()->isVisible());
        for (int column : {0, 1})
            QCOMPARE(Grid()->horizontalHeader()->sectionResizeMode(column), QHeaderView::Interactive);
        QCOMPARE(Grid()->columnWidth(0), 100);
        // Without elision a text too wide for its cell would be cut rather than shown with dots;
        // the width check below shows none is cut.
        QCOMPARE(Grid()->textElideMode(), Qt::ElideNone);
        const QFontMetrics metrics(Grid()->font());
        for (int row = 0; row < 91; ++row) {
            const QString text = Cell(row, 1);
            QCOMPARE(text, QString::fromStdString(texts[static_cast<std::size_t>(row)]));
            QVERIFY2(metrics.horizontalAdvance(text) < Grid()->columnWidth(1), qPrintable(text));
            // The tooltip shows the whole text as well.
            QCOMPARE(Grid()->item(row, 1)->toolTip(), text);
        }
        // A wider text typed later widens the column again.
        const QString longer = QStringLiteral("0.000123456789012345678901234567890");
        SetValue(5, longer);
        // The value column has grown for the longer text, and its tooltip follows the new text.
        QVERIFY(metrics.horizontalAdvance(longer) < Grid()->columnWidth(1));
        QCOMPARE(Grid()->item(5, 1)->toolTip(), longer);
    }

    void invalidRowIsSelectedAndInView()
    {
        QStringList texts;
        for (int i = 0; i < 91; ++i)
            texts << (i == 80 ? QStringLiteral("x") : QStringLiteral("0.01"));
        SetSettings({});
        Open();
        Form().CGrid->scrollToTop();
        // Rows made in the dialog: the grid starts at its top.
        for (int i = 0; i < texts.size(); ++i) {
            Form().AddCoefBtn->click();
            SetValue(i, texts[i]);
        }
        Grid()->scrollToTop();
        // First it is made sure that row 80 lies out of view, so the check below shows that the
        // refusal scrolled to it.
        QVERIFY(!Grid()->viewport()->rect().intersects(Grid()->visualItemRect(Grid()->item(80, 1))));
        QVERIFY(!Form().CheckCoefficients());
        // The box names only the bad row; the refusal then makes it the current, selected row.
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C80")});
        QCOMPARE(Grid()->currentRow(), 80);
        QVERIFY(Grid()->item(80, 1)->isSelected());
        QVERIFY(Grid()->viewport()->rect().contains(Grid()->visualItemRect(Grid()->item(80, 1))));
    }

    void addScrollsToTheNewRow()
    {
        SetSettings(std::vector<std::string>(91, "0.01"));
        Open();
        Grid()->scrollToTop();
        Form().AddCoefBtn->click();
        // Adding to 91 rows gives row 91, labelled C91, made current and scrolled into view.
        QCOMPARE(Grid()->rowCount(), 92);
        QCOMPARE(Cell(91, 0), QStringLiteral("C91"));
        QCOMPARE(Grid()->currentRow(), 91);
        QVERIFY(Grid()->viewport()->rect().contains(Grid()->visualItemRect(Grid()->item(91, 1))));
    }

    void enterOnOkCommitsTheOpenEdit_data()
    {
        QTest::addColumn<bool>("emptyGrid");
        QTest::newRow("the empty row of a grid without coefficients") << true;
        QTest::newRow("a row added with +") << false;
    }
    void enterOnOkCommitsTheOpenEdit()
    {
        QFETCH(bool, emptyGrid);
        SetSettings({});
        bool scriptRan = false;
        // The single-shot timer fires inside exec's own event loop, so the script drives the modal
        // dialog while it runs.
        QTimer::singleShot(0, &Form(), [&] {
            scriptRan = true;
            QApplication::setActiveWindow(&Form());
            if (!emptyGrid)
                Form().AddCoefBtn->click();
            QWidget* editor = OpenEditor(0);
            // Without an editor, reject ends exec at once, so the result check fails instead of
            // the test hanging.
            if (!editor) {
                Form().reject();
                return;
            }
            QTest::keyClicks(editor, QStringLiteral("0.5"));
            // Enter reaches the dialog's default button, OK, with the editor still open.
            QVERIFY(Grid()->indexWidget(Grid()->model()->index(0, 1)) == editor);
            QCOMPARE(Cell(0, 1), QString());
            // Return reaches the default button, OK, which must take the editor's "0.5" before
            // checking the grid.
            QTest::keyClick(&Form(), Qt::Key_Return);
        });
        // A dialog that the script could not close gives up rather than waiting for ever.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &Form(), [&] { Form().setVisible(false); });
        guard.start(10000);
        Form().LoadFromSettings();
        const int result = Form().exec();
        QVERIFY(scriptRan);
        QCOMPARE(result, int(QDialog::Accepted));
        // TakeOver is called here because exec alone does not change the globals, as ClickOk
        // shows.
        Form().TakeOver();
        QVERIFY(FDialogs->Boxes.empty());
        QCOMPARE(FilterCoefTexts, Texts({"0.5"}));
        QCOMPARE(FilterCoefs, std::vector<double>{0.5});
        QCOMPARE(Cell(0, 0), QStringLiteral("C0"));
    }

    void emptyGrid()
    {
        Open();
        // An empty filter shows as one blank row with GridTag -1; the grid's "Tag" property holds
        // the same value.
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Form().GridTag(), -1);
        QCOMPARE(Grid()->property("Tag").toInt(), -1);
        QCOMPARE(Cell(0, 0), QString());
        QCOMPARE(Cell(0, 1), QString());
        // The label cell of the blank row cannot be edited.
        QVERIFY(!(Grid()->item(0, 0)->flags() & Qt::ItemIsEditable));

        // Delete on the empty grid changes nothing.
        Form().DeleteCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Form().GridTag(), -1);
        Form().SaveFilterBtn->click();
        // Saving an empty filter opens no file dialog at all.
        QVERIFY(FDialogs->FileDialogs.empty());

        // OK takes the empty filter with no box: an empty grid is no invalid coefficient.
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
        // With rows present GridTag reads 0, as it does after any rows are added or loaded.
        QCOMPARE(Form().GridTag(), 0);
        ExpectLabels();
        QCOMPARE(Cell(0, 1), QString());
        QCOMPARE(Cell(1, 1), QString());

        // Each way of closing, OK, Cancel, close and Escape, runs the check, finds C0 empty and
        // keeps the dialog open, which gives the four boxes counted below.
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
        // Nothing reached the settings while every close was refused.
        QVERIFY(FilterCoefTexts.empty());

        SetValue(0, QStringLiteral("0.5"));
        SetValue(1, QStringLiteral("-.5e1"));
        // The texts are kept as typed, "-.5e1" included, while FilterCoefs holds its value -5.0.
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
        // The box names the first bad row, and the stored coefficients stay as they were.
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
        // The typed text is still only in the open editor.
        QCOMPARE(Cell(0, 1), QString()); // still in the editor only
        // CheckCoefficients first commits the open editor, so it judges "0.125" and puts it into
        // the cell.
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
        // Deleting the only coefficient leaves the empty state: one blank row, GridTag -1, no
        // label.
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
        // After two deletes and an add, C0 keeps "1" and the new C1 is blank, not the deleted "2".
        QCOMPARE(Cell(0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(1, 1), QString());
        // Also after the grid held none.
        Form().DeleteCoefBtn->click();
        Form().DeleteCoefBtn->click();
        QCOMPARE(Form().GridTag(), -1);
        // Adding to an empty grid turns its blank row into C0, still without a value.
        Form().AddCoefBtn->click();
        QCOMPARE(Grid()->rowCount(), 1);
        QCOMPARE(Cell(0, 0), QStringLiteral("C0"));
        QCOMPARE(Cell(0, 1), QString());
        QCOMPARE(Form().GridTag(), 0);
    }

    void cancelDiscardsEverything()
    {
        SetSettings(Texts({"0.5", "0.5"}));
        // Stored rate 1, five seconds; the dialog sets it to index 0 before cancelling.
        SamplingMode = 1;
        const QString filterFile = Path(QStringLiteral("other.filter"));
        QVERIFY(WriteBytes(filterFile, "[Filter]\r\nC0=9\r\nC1=8\r\nC2=7\r\n"));
        Open();
        Form().IDC->setText(QStringLiteral("XYZ"));
        Form().COMP->setEditText(QStringLiteral("XYZF"));
        Form().MinuteOR5seconds->setCurrentIndex(0);
        FDialogs->FileAnswers.push_back(filterFile);
        Form().LoadFilterBtn->click();
        // Loading the file replaces the grid with its three coefficients; the add and the delete
        // after it bring the count back to three.
        QCOMPARE(Grid()->rowCount(), 3);
        Form().AddCoefBtn->click();
        SetValue(3, QStringLiteral("6"));
        Form().DeleteCoefBtn->click();
        Form().CancelBtn->click();
        // Cancel closes as Rejected, so none of the changes reaches the settings.
        QVERIFY(!Form().isVisible());
        QCOMPARE(Form().result(), int(QDialog::Rejected));

        QCOMPARE(HeaderIDC, std::string("ABC"));
        QCOMPARE(HeaderCOMP, std::string("HDZF"));
        QCOMPARE(SamplingMode, 1);
        QCOMPARE(FilterCoefTexts, Texts({"0.5", "0.5"}));

        // Reopening shows the stored values again, not what was typed before Cancel.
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
        // COMP takes only four characters, so "ABCDE" is stored as "ABCD".
        QTest::keyClicks(Form().COMP->lineEdit(), QStringLiteral("ABCDE"));
        Form().GIN->setText(QString());
        Form().COLA->setText(QStringLiteral("034"));
        Form().LONG->setText(QStringLiteral("356"));
        Form().DECBAS->setText(QStringLiteral("12345"));
        Form().MinuteOR5seconds->setCurrentIndex(1);
        QVERIFY(ClickOk());
        QCOMPARE(HeaderIDC, std::string("ESK"));
        QCOMPARE(HeaderCOMP, std::string("ABCD"));
        // An emptied GIN is taken as an empty string, without a box.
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
        // 7 is no index of the two-item rate box, so nothing is selected.
        QCOMPARE(Form().MinuteOR5seconds->currentIndex(), -1);
        QCOMPARE(Form().MinuteOR5seconds->currentText(), QString());
        QVERIFY(ClickOk());
        // With nothing selected, OK stores -1 for the rate.
        QCOMPARE(SamplingMode, -1);
    }

    void loadFilterFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");
        // Reading stops at the first missing key: C3 after the gap is dropped, and the lower-case
        // key c1 still counts.
        QTest::newRow("gap after C1") << QByteArray("[Filter]\r\nC0=0.1\r\nc1=+5.0e-1\r\nC3=9\r\n")
                                      << QStringList{"0.1", "+5.0e-1"};
        // A file without a Filter section, or an empty file, loads as the empty grid.
        QTest::newRow("no Filter section") << QByteArray("[Intermagnet]\r\nC0=1\r\n") << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        // A lower-case section, LF line ends and blanks around the equals sign still give
        // "1.0E-2".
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
        // Exactly one file dialog was shown, and it was OpenDialog1.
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
        // A cancelled file dialog leaves the grid as it was.
        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().LoadFilterBtn->click();
        QCOMPARE(Form().CoefficientTexts(), (QStringList{"1", "2"}));

        FDialogs->FileAnswers.push_back(Path(QStringLiteral("missing.filter")));
        // A file that does not exist loads as an empty filter, without a box.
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
        // C1 holds a decimal comma, which the load refuses.
        QVERIFY(WriteBytes(fileName, "[Filter]\r\nC0=1\r\nC1=0,5\r\nC2=3\r\n"));
        FDialogs->FileAnswers.push_back(fileName);
        Form().LoadFilterBtn->click();
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
        QCOMPARE(FDialogs->Boxes[0].Kind, QStringLiteral("Error"));
        // The box names the file and the first bad coefficient.
        QCOMPARE(FDialogs->Boxes[0].Text,
                 QStringLiteral("Error in ini-file:") + fileName + QStringLiteral("\r\nInvalid filter coefficient C1"));
        QVERIFY(Form().isVisible());
        QCOMPARE(Form().GridTag(), 0);
        // After the refused load the grid keeps its rows as they were, the text typed into C1
        // included.
        QCOMPARE(Form().CoefficientTexts(), (QStringList{"1", "typed"}));
        ExpectLabels();
    }

    void saveThreeOverFive()
    {
        const QString fileName = Path(QStringLiteral("five.filter"));
        // The target holds five coefficients in Filter and another section before it.
        QVERIFY(WriteBytes(fileName, "[Other]\r\nC9=x\r\n[Filter]\r\nC0=5\r\nC1=4\r\nC2=3\r\nC3=2\r\nC4=1\r\n"));
        SetSettings(Texts({"0.25", "1.0E-2", "0.25"}));
        Open();
        FDialogs->FileAnswers.push_back(fileName);
        Form().SaveFilterBtn->click();
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->FileDialogs[0].Name, QStringLiteral("SaveDialog1"));
        QVERIFY(FDialogs->Boxes.empty());
        const TProfileFile ini(fileName.toStdString());
        // After saving three, the Filter section holds only C0 to C2; C3 and C4 are gone.
        QCOMPARE(ini.ReadSection("Filter"), Texts({"C0", "C1", "C2"}));
        QCOMPARE(ini.ReadString("Filter", "C1", ""), std::string("1.0E-2"));
        // Other sections of the file are kept, and each value is written as typed.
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
        // The file is chosen first and the grid checked afterwards; the bad C1 stops the save
        // before anything is written.
        QCOMPARE(FDialogs->FileDialogs.size(), std::size_t(1));
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C1")});
        QVERIFY(!QFile::exists(fileName));

        FDialogs->FileAnswers.push_back(std::nullopt);
        Form().SaveFilterBtn->click();
        // With the file dialog cancelled no check runs, so no second box appears.
        QCOMPARE(FDialogs->Boxes.size(), std::size_t(1));
    }

    void saveFailureKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("target");
        // Two targets that cannot be written as files: a path through a plain file, and an
        // existing folder.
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
        // The failed save leaves no file behind: the folder keeps its two entries, the inner
        // folder stays empty and plain.txt is unchanged.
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
        // The file is written with CRLF line ends and the coefficient exactly as typed.
        QCOMPARE(ReadBytes(fileName), QByteArray("[Filter]\r\nC0=1.0E-2\r\n"));
        QVERIFY(ClickOk());
        QCOMPARE(FilterCoefTexts, Texts({"1.0E-2"}));
        // The stored text stays "1.0E-2" while its value is 0.01.
        QCOMPARE(FilterCoefs, std::vector<double>{0.01});
    }

    // The whole of Options1Click: the modal dialog driven from inside its own loop.
    void optionsThroughTheMainWindow()
    {
        SetSettings(Texts({"1", "2"}));
        TProgramWindows windows(QString(), {});
        TIntermagnetForm& dialog = windows.Form();
        // The dialog belongs to the main form and stays hidden until Options1Click runs.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.parent(), &windows.MainForm());

        bool scriptRan = false;
        // The script runs inside the modal loop that Options1Click starts.
        QTimer::singleShot(0, &dialog, [&] {
            scriptRan = true;
            QVERIFY(dialog.isVisible() && dialog.isModal());
            QCOMPARE(dialog.CoefficientTexts(), (QStringList{"1", "2"}));
            dialog.IDC->setText(QStringLiteral("NEW"));
            dialog.AddCoefBtn->click();
            // The added row C2 is empty, so the first OK is refused and the dialog stays open.
            dialog.OKBtn->click(); // refused: C2 is empty
            QVERIFY(dialog.isVisible());
            dialog.CGrid->item(2, 1)->setText(QStringLiteral("3"));
            dialog.OKBtn->click();
        });
        // Options1Click returns only once the dialog has closed, so the checks below see the
        // settings after the take-over.
        windows.MainForm().Options1Click();
        QVERIFY(scriptRan);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(FDialogs->Texts(), QStringList{QStringLiteral("Invalid filter coefficient C2")});
        QCOMPARE(HeaderIDC, std::string("NEW"));
        QCOMPARE(FilterCoefTexts, Texts({"1", "2", "3"}));

        // Escape closes the dialog as rejected: the new IDC and the deleted coefficient are both
        // discarded.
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

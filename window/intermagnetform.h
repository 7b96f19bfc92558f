// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The parameters dialog: a working copy of the station and filter settings
// that goes back into the settings only when the dialog is closed with OK.
#include <QDialog>
#include <QString>
#include <QStringList>

#include "window/dialogs.h"
#include "window/formstorage.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class TMiniSeedFields;

// The hint for a filter of coefficients (one a second) that makes a value every periodSeconds;
// empty when its length suits that rate.
QString FilterLengthHint(int coefficients, int periodSeconds);

class TIntermagnetForm : public QDialog {
    Q_OBJECT
public:
    // iniFileName: the settings file that keeps the dialog's placement (empty: none).
    explicit TIntermagnetForm(const QString& iniFileName, QWidget* parent = nullptr);

    // Fills every control from the settings (the opening steps before the dialog is shown).
    void LoadFromSettings();
    // Takes the controls over into the settings (after a close with OK).
    void TakeOver() const;

    // True when the grid holds no coefficients or every value cell reads as a number;
    // otherwise shows "Invalid filter coefficient C" + the first bad row's index.
    bool CheckCoefficients();
    // Every way of closing (OK, Cancel, Esc, the close box) asks this first.
    void FormCloseQuery(bool& canClose);

    // The grid's mark (also its "Tag" property): -1 while it holds no coefficients, 0 otherwise.
    int GridTag() const;
    // The value texts of the rows while the grid holds coefficients; none otherwise.
    QStringList CoefficientTexts() const;

    void done(int result) override;

    QGroupBox* GroupBox1;
    QTableWidget* CGrid;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* AddCoefBtn;
    QPushButton* DeleteCoefBtn;
    QPushButton* LoadFilterBtn;
    QPushButton* SaveFilterBtn;
    QComboBox* MinuteOR5seconds;
    // A hint when the filter's length does not suit the rate; nothing is refused.
    QLabel* FilterHint;
    QGroupBox* GroupBox2;
    QLineEdit* IDC;
    QComboBox* COMP;
    QLineEdit* GIN;
    QLineEdit* COLA;
    QLineEdit* LONG;
    QLineEdit* DECBAS;
    // The [MiniSEED] keys; OK is refused, naming the key, while they could not read a miniSEED input.
    TMiniSeedFields* MiniSeedFields;
    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;

public slots:
    void AddCoefBtnClick();
    void DeleteCoefBtnClick();
    void LoadFilterBtnClick();
    void SaveFilterBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // The steps of BuildControls, in the order the controls are made.
    void BuildCoefficientGrid();
    QVBoxLayout* BuildFilterButtons();
    QHBoxLayout* BuildRateChoice();
    void BuildFilterHint();
    void BuildHeaderGroup();
    void BuildHeaderFields();
    void AddHeaderRows(QGridLayout* rows);
    void OrderTabs();
    void ConnectControls();
    void SetGridTag(int tag);
    // n rows labelled C0..Cn-1 with the given values; none: one empty row, marked as holding none.
    void FillGrid(const QStringList& texts);
    void SetRowCount(int rows);
    void CommitGridEdit();
    void FitValueColumn();
    void GridItemChanged(QTableWidgetItem* item);
    void UpdateFilterHint();

    TFormStorage FormStorage1;
};

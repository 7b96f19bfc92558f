// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The IAGA-2002 station values, the output format and whether a run replaces
// existing day files: a working copy that
// goes back into the settings only when the dialog is closed with OK.
#include <QDialog>

#include "settings/iaga2002settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TIaga2002Dialog : public QDialog {
    Q_OBJECT
public:
    explicit TIaga2002Dialog(QWidget* parent = nullptr);

    // Fills the controls from the settings.
    void LoadFromSettings();
    // Takes the controls over into the settings (after a close with OK).
    void TakeOver() const;
    // What the controls hold, as TakeOver would store it.
    TIaga2002Settings Values() const;
    TOutputFormat Format() const;
    // OK closes only when the values can be written: every text fits its
    // columns, and with IAGA-2002 output on, every mandatory value is set.
    // Otherwise an error box says what is wrong and the dialog stays open.
    bool CheckValues();

    QLineEdit* SourceOfData;
    QLineEdit* StationName;
    QLineEdit* Elevation;
    QLineEdit* SensorOrientation;
    QLineEdit* DigitalSampling;
    QComboBox* DataType;
    QPlainTextEdit* Comments;
    QComboBox* OutputFormatBox;
    QCheckBox* ReplaceDayFilesBox;
    QLabel* Derived; // what comes from the IMFV1.22 header texts and the filter
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void BuildControls();
    void ShowDerived();
};

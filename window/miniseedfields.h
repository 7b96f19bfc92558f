// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The parameters dialog's fields of the miniSEED input: the [MiniSEED] keys
// that map a miniSEED file's channels to the components.
#include <QGroupBox>
#include <QString>

#include "settings/miniseedsettings.h"

class QLineEdit;

class TMiniSeedFields : public QGroupBox {
    Q_OBJECT
public:
    explicit TMiniSeedFields(QWidget* parent = nullptr);

    void Load(const TMiniSeedSettings& settings);
    // The texts as typed, the blanks around them taken off.
    TMiniSeedSettings Values() const;
    // Why a miniSEED input could not be read with these values; empty when it could, or
    // when nothing is set (no miniSEED input is read).
    QString Problem() const;

    QLineEdit* Network;
    QLineEdit* Station;
    QLineEdit* Location;
    QLineEdit* Channels;
    QLineEdit* Scales;
};

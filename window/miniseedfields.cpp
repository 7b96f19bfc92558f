// SPDX-License-Identifier: BSD-3-Clause
#include "window/miniseedfields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "settings/profilefile.h"

namespace {

// Setting text is single-byte, so each byte becomes the Latin-1 character of the same value.
QString FromSetting(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// toLatin1 turns each character beyond Latin-1 into "?", so a setting always stays single-byte
// text.
std::string ToSetting(const QLineEdit* edit)
{
    return std::string(TrimProfileBlanks(edit->text().toLatin1().toStdString()));
}

} // namespace

TMiniSeedFields::TMiniSeedFields(QWidget* parent)
    : QGroupBox(QStringLiteral("  miniSEED input  "), parent)
{
    setObjectName(QStringLiteral("MiniSeedGroup"));
    setToolTip(QStringLiteral("Which records of a miniSEED input are read, and the component each channel gives"));
    auto* rows = new QGridLayout(this);
    struct TField {
        // A reference to the member pointer itself, so the loop's assignment through it sets
        // Network, Station and the others.
        QLineEdit*& Edit;
        const char* Name;
        const char* Label;
        int MaxLength;
        const char* Hint;
    };
    const TField fields[] = {
        {Network, "MiniSeedNetwork", "Net&work", 2, "The records' network code; empty: any"},
        {Station, "MiniSeedStation", "S&tation", 5, "The records' station code; empty: any"},
        {Location, "MiniSeedLocation", "Loc&ation", 2, "The records' location code; empty: the blank location"},
        {Channels, "MiniSeedChannels", "C&hannels", 64,
         "A channel code for each component in the order of COMP, and a fourth for a measured F: LFH,LFE,LFZ,LFF"},
        {Scales, "MiniSeedScales", "Scal&es", 128,
         "nT per count of each channel with integer samples, such as 0.01,0.01,0.01,0.01; empty: 1 each. "
         "Floating-point samples are taken in nT as they are"},
    };
    int row = 0;
    for (const TField& field : fields) {
        // Stores into the member this row's Edit refers to; Load, Values and Problem rely on every
        // member being set here.
        field.Edit = new QLineEdit(this);
        field.Edit->setObjectName(QLatin1String(field.Name));
        field.Edit->setMaxLength(field.MaxLength);
        field.Edit->setToolTip(QLatin1String(field.Hint));
        auto* label = new QLabel(QLatin1String(field.Label), this);
        label->setObjectName(QLatin1String(field.Name) + QStringLiteral("Label"));
        // The label's "&" letter then moves the focus to this edit.
        label->setBuddy(field.Edit);
        rows->addWidget(label, row, 0);
        rows->addWidget(field.Edit, row, 1);
        ++row;
    }
    // Only the edit column stretches, so the labels keep their width.
    rows->setColumnStretch(1, 1);
}

void TMiniSeedFields::Load(const TMiniSeedSettings& settings)
{
    Network->setText(FromSetting(settings.Network));
    Station->setText(FromSetting(settings.Station));
    Location->setText(FromSetting(settings.Location));
    Channels->setText(FromSetting(settings.Channels));
    Scales->setText(FromSetting(settings.Scales));
}

TMiniSeedSettings TMiniSeedFields::Values() const
{
    return {ToSetting(Network), ToSetting(Station), ToSetting(Location), ToSetting(Channels), ToSetting(Scales)};
}

QString TMiniSeedFields::Problem() const
{
    const TMiniSeedSettings values = Values();
    // All fields empty means no miniSEED input is read, so there is nothing to check.
    if (values == TMiniSeedSettings{})
        return {};
    try {
        // Called only for its check: a mapping that cannot be built throws, and the mapping itself
        // is dropped.
        MiniSeedMappingOf(values);
        return {};
    } catch (const EMiniSeedSettingsError& e) {
        return QString::fromLatin1(e.what());
    }
}

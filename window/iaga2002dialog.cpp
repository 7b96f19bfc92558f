// SPDX-License-Identifier: BSD-3-Clause
#include "window/iaga2002dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "datafiles/filter.h"
#include "settings/iaga2002settings.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"
#include "util/basicexception.h"
#include "window/dialogs.h"

namespace {

// These follow the empty first item that LoadFromSettings adds, which stands for an unset type.
const char* const DataTypes[] = {"Variation", "Provisional", "Quasi-definitive", "Definitive"};

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Typing can never exceed Iaga2002ValueWidth characters in any single-line field.
    edit->setMaxLength(static_cast<int>(Iaga2002ValueWidth));
    return edit;
}

QString Shown(const std::optional<std::string>& value)
{
    // An unset value shows as an empty field.
    return value ? QString::fromUtf8(value->c_str()) : QString();
}

// A value as the settings file would give it back: without the blanks around
// it. An empty text is an unset value.
std::string Trimmed(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The string_view borrows the bytes of the local QByteArray, which lives until the std::string
    // copy has been made.
    return std::string(TrimProfileBlanks(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

std::optional<std::string> Taken(const QString& text)
{
    // A text of blanks only trims to empty, so it is unset rather than stored as blanks.
    std::string value = Trimmed(text);
    if (value.empty())
        return std::nullopt;
    return value;
}

} // namespace

TIaga2002Dialog::TIaga2002Dialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Iaga2002Dialog"));
    setWindowTitle(QStringLiteral("IAGA-2002"));
    // BuildControls adds no items to DataType, so LoadFromSettings has to run before the dialog is
    // shown.
    BuildControls();
}

void TIaga2002Dialog::BuildControls()
{
    SourceOfData = MakeEdit(this, "SourceOfData");
    StationName = MakeEdit(this, "StationName");
    Elevation = MakeEdit(this, "Elevation");
    SensorOrientation = MakeEdit(this, "SensorOrientation");
    DigitalSampling = MakeEdit(this, "DigitalSampling");
    DataType = new QComboBox(this);
    DataType->setObjectName(QStringLiteral("DataType"));
    Comments = new QPlainTextEdit(this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setLineWrapMode(QPlainTextEdit::NoWrap);
    OutputFormatBox = new QComboBox(this);
    OutputFormatBox->setObjectName(QStringLiteral("OutputFormat"));
    // Format casts currentIndex to TOutputFormat, and LoadFromSettings sets the index from
    // OutputFormat. These three items therefore have to stay in the order of that enum.
    OutputFormatBox->addItems({QStringLiteral("IMFV1.22"), QStringLiteral("IAGA-2002"),
                               QStringLiteral("IMFV1.22 and IAGA-2002")});
    Derived = new QLabel(this);
    Derived->setObjectName(QStringLiteral("Derived"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Output files:"), OutputFormatBox);
    form->addRow(QStringLiteral("Source of Data:"), SourceOfData);
    form->addRow(QStringLiteral("Station Name:"), StationName);
    form->addRow(QStringLiteral("Elevation (m):"), Elevation);
    form->addRow(QStringLiteral("Sensor Orientation:"), SensorOrientation);
    form->addRow(QStringLiteral("Digital Sampling:"), DigitalSampling);
    form->addRow(QStringLiteral("Data Type:"), DataType);
    form->addRow(QStringLiteral("Comments (one a line):"), Comments);
    form->addRow(QStringLiteral("From the parameters:"), Derived);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // OK goes through CheckValues rather than straight to accept, so an invalid value keeps the
    // dialog open.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (CheckValues())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TIaga2002Dialog::LoadFromSettings()
{
    const TIaga2002Settings& settings = Iaga2002Settings;
    SourceOfData->setText(Shown(settings.SourceOfData));
    StationName->setText(Shown(settings.StationName));
    Elevation->setText(Shown(settings.Elevation));
    SensorOrientation->setText(Shown(settings.SensorOrientation));
    DigitalSampling->setText(Shown(settings.DigitalSampling));
    // The list is rebuilt on each load with an empty item first, so index 0 always means unset.
    DataType->clear();
    DataType->addItem(QString());
    for (const char* type : DataTypes)
        DataType->addItem(QString::fromLatin1(type));
    // A stored text of another kind stays choosable as it is.
    const QString stored = Shown(settings.DataType);
    // A stored type that Iaga2002DataType accepts is selected by the name it returns.
    const std::optional<std::string> known = settings.DataType ? Iaga2002DataType(*settings.DataType) : std::nullopt;
    if (known) {
        DataType->setCurrentText(QString::fromLatin1(known->c_str()));
    } else if (!stored.isEmpty()) {
        // An unrecognised text gets an item of its own at the end and is selected, so a close with
        // OK that leaves it alone keeps it.
        DataType->addItem(stored);
        DataType->setCurrentIndex(DataType->count() - 1);
    } else {
        DataType->setCurrentIndex(0);
    }
    QStringList lines;
    for (const std::string& comment : settings.Comments)
        lines << QString::fromUtf8(comment.c_str());
    // Each stored comment becomes one line of the box.
    Comments->setPlainText(lines.join(QLatin1Char('\n')));
    OutputFormatBox->setCurrentIndex(static_cast<int>(OutputFormat));
    ShowDerived();
}

void TIaga2002Dialog::ShowDerived()
{
    // The settings' own degrees where they give them (keys Latitude, Longitude), else from COLA and LONG.
    const std::string latitude = Iaga2002Settings.Latitude.value_or(LatitudeFromColatitude(HeaderCOLA).value_or("?"));
    const std::string longitude = Iaga2002Settings.Longitude.value_or(LongitudeFromTenths(HeaderLONG).value_or("?"));
    QString text = QStringLiteral("IAGA Code %1, Reported %2, Latitude %3, Longitude %4\n%5")
                       .arg(QString::fromUtf8(HeaderIDC.c_str()), QString::fromUtf8(HeaderCOMP.c_str()),
                            QString::fromUtf8(latitude.c_str()), QString::fromUtf8(longitude.c_str()),
                            QString::fromUtf8(Iaga2002DataIntervalType(OutputPeriod(), FilterCoefs.size()).c_str()));
    Derived->setText(text);
}

TIaga2002Settings TIaga2002Dialog::Values() const
{
    // Fields not set below keep this object's defaults.
    TIaga2002Settings settings;
    // The station's degrees are kept in the settings file only: the dialog leaves them as they are.
    settings.Latitude = Iaga2002Settings.Latitude;
    settings.Longitude = Iaga2002Settings.Longitude;
    settings.SourceOfData = Taken(SourceOfData->text());
    settings.StationName = Taken(StationName->text());
    settings.Elevation = Taken(Elevation->text());
    settings.SensorOrientation = Taken(SensorOrientation->text());
    settings.DigitalSampling = Taken(DigitalSampling->text());
    settings.DataType = Taken(DataType->currentText());
    // Trailing line breaks are dropped first, so a final break adds no empty comment and an empty
    // box gives none. Empty lines inside are kept: "a\n\nb\n" gives the comments "a", "" and "b".
    QString comments = Comments->toPlainText();
    while (comments.endsWith(QLatin1Char('\n')))
        comments.chop(1);
    if (!comments.isEmpty())
        for (const QString& line : comments.split(QLatin1Char('\n')))
            settings.Comments.push_back(Trimmed(line));
    return settings;
}

TOutputFormat TIaga2002Dialog::Format() const
{
    return static_cast<TOutputFormat>(OutputFormatBox->currentIndex());
}

void TIaga2002Dialog::TakeOver() const
{
    // No check happens here; CheckValues is what stands between the controls and the settings.
    SetIaga2002Settings(Values(), Format());
}

// Iaga2002HeaderFrom runs only for its EBasicException. Its message is shown in an error box and
// false keeps the dialog open. The header built is thrown away.
bool TIaga2002Dialog::CheckValues()
{
    TIaga2002Settings taken = Values();
    try {
        // With IAGA-2002 output, the real header texts and the values as given are checked.
        if (WritesIaga2002(Format())) {
            Iaga2002HeaderFrom(taken, HeaderIDC, HeaderCOMP, HeaderCOLA, HeaderLONG, OutputPeriod(),
                               FilterCoefs.size());
        } else {
            // Unset values may wait, but what is given must be usable as it stands.
            for (auto* value : {&taken.SourceOfData, &taken.StationName, &taken.SensorOrientation,
                                &taken.DigitalSampling, &taken.DataType})
                if (!*value)
                    *value = "-";
            if (!taken.Elevation)
                taken.Elevation = "0";
            // DataType is set at this point, because the loop above filled it when it was unset.
            if (!Iaga2002DataType(*taken.DataType))
                taken.DataType = "Variation";
            Iaga2002HeaderFrom(taken, "TST", "XYZF", "0", "0", OutputPeriod(), FilterCoefs.size());
        }
    } catch (const EBasicException& e) {
        MessageDlg(QString::fromUtf8(e.what()), TMessageKind::Error, TMessageButtons::Ok);
        return false;
    }
    return true;
}

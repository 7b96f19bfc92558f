// SPDX-License-Identifier: BSD-3-Clause
#include "window/filterload.h"

#include <QFile>
#include <QFileInfo>

#include "settings/filterfile.h"
#include "settings/numbertext.h"
#include "settings/profilefile.h"
#include "settings/stationsettings.h"

namespace {

QString Latin1(const std::string& text)
{
    // Each byte becomes one character, so any file content gives text to show.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Why the file cannot be taken, or empty when its coefficients are whole.
QString WhatIsWrong(const QString& fileName, std::vector<std::string>& texts)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file.");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read: ") + file.errorString() + QLatin1Char('.');
    // One byte is enough to tell an empty file from one that lacks the section.
    const bool empty = file.read(1).isEmpty();
    file.close();
    if (empty)
        return QStringLiteral("it is empty; a filter file holds a [Filter] section with the coefficients C0, C1, ...");
    // encodeName turns the file name into the local 8-bit form that the profile reader is given.
    const TProfileFile ini(QFile::encodeName(fileName).toStdString());
    if (!ini.SectionExists(FilterSection))
        return QStringLiteral("it has no [Filter] section.");
    TFilterKeys keys = ReadFilterKeys(ini);
    // Unread holds keys found past a gap; as the read keys run from C0, the first missing one is
    // the key at index Texts.size().
    if (!keys.Unread.empty())
        return QStringLiteral("its [Filter] section has ") + Latin1(keys.Unread.front()) + QStringLiteral(" but no ") +
               Latin1(FilterKey(keys.Texts.size())) +
               QStringLiteral(": the coefficients run from C0 without a gap.");
    if (keys.Texts.empty())
        return QStringLiteral("its [Filter] section holds no coefficient C0.");
    for (std::size_t i = 0; i < keys.Texts.size(); ++i) {
        double value = 0;
        // The number is only tested; the file's own text is what is kept.
        if (TryTextToNumber(keys.Texts[i], value))
            continue;
        const QString text = Latin1(keys.Texts[i]);
        return Latin1(FilterKey(i)) + QStringLiteral(" holds \"") + text + QStringLiteral("\", which is not a number") +
               (text.contains(QLatin1Char(',')) ? QStringLiteral(": numbers take a decimal point, not a comma.")
                                                : QStringLiteral("."));
    }
    // Texts is filled only once every coefficient is a number.
    texts = std::move(keys.Texts);
    return {};
}

} // namespace

TFilterLoad LoadWholeFilterFile(const QString& fileName)
{
    TFilterLoad load;
    QString wrong;
    try {
        wrong = WhatIsWrong(fileName, load.Texts);
    } catch (const std::exception& e) {
        // A read that throws is refused the same way, with the exception's message.
        wrong = QStringLiteral("it cannot be read: ") + QString::fromLocal8Bit(e.what());
    }
    if (!wrong.isEmpty()) {
        // Cleared so a refusal never carries coefficients.
        load.Texts.clear();
        // Lines joined by CR LF, as the box texts expect.
        load.Refusal = QStringLiteral("The filter file ") + fileName + QStringLiteral(" was not loaded: ") + wrong +
                       QStringLiteral("\r\nThe coefficients stay as they were.");
    }
    return load;
}

// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// A window's placement and some of its properties, kept in a section of the
// settings file. The caller opens the file for each restore or save, so two
// windows that share the file never overwrite each other's keys.
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QRect;
class QWidget;
class TProfileFile;

class TFormStorage {
public:
    // resizable false: only the position comes back; the window keeps its fixed size.
    TFormStorage(QWidget& form, std::string section, bool resizable);

    // The settings file; empty means no storage at all.
    void SetIniFileName(const QString& fileName) { FIniFileName = fileName; }
    const QString& IniFileName() const { return FIniFileName; }
    const std::string& Section() const { return FSection; }

    // A property kept under key (component name, "_", property name) as text.
    void AddStoredProp(std::string key, std::function<std::string()> get,
                       std::function<void(const std::string&)> set);

    // Placement keys: "FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos",
    // "NormPos", "Visible"; the two positions also under their name with "(WxH)" of the screen.
    // A stored rectangle is moved (and shrunk when it must be) into the available area of the
    // screen it lies on, or of the primary screen. True when a rectangle was restored.
    bool RestorePlacement(const TProfileFile& ini) const;
    void SavePlacement(TProfileFile& ini) const;
    // Only keys present in the file are restored.
    void RestoreProps(const TProfileFile& ini) const;
    void SaveProps(TProfileFile& ini) const;

    // rect moved, and shrunk where it is larger, into area.
    static QRect ClampInto(const QRect& rect, const QRect& area);

private:
    struct TStoredProp {
        std::string Key;
        std::function<std::string()> Get;
        std::function<void(const std::string&)> Set;
    };
    std::string ScreenSuffix() const;

    QWidget& FForm;
    std::string FSection;
    bool FResizable;
    QString FIniFileName;
    std::vector<TStoredProp> FProps;
};

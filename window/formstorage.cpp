// SPDX-License-Identifier: BSD-3-Clause
#include "window/formstorage.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "settings/profilefile.h"

namespace {

// Show commands as the placement keys count them.
constexpr int ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3;
// Written as the "FormVersion" key on each save; RestorePlacement never reads it back.
constexpr int FormVersion = 0;

// Right and bottom are written one past the last pixel, so a window 100 wide at left 10 gives
// right 110; ParseRect undoes this.
std::string FormatRect(int left, int top, int right, int bottom)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", left, top, right, bottom);
    return text;
}

// Accepts exactly four comma-separated integers. Any character after them fills tail, so sscanf
// returns 5 and the text is rejected; fewer than four numbers is rejected too. An empty or
// inverted rectangle also fails. "10,20,110,220" gives a QRect at (10,20) of 100x200, since a
// QRect's right and bottom are its last pixel, hence the minus one.
bool ParseRect(const std::string& text, QRect& rect)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &left, &top, &right, &bottom, &tail) != 4)
        return false;
    if (right <= left || bottom <= top)
        return false;
    rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return true;
}

} // namespace

TFormStorage::TFormStorage(QWidget& form, std::string section, bool resizable)
    : FForm(form), FSection(std::move(section)), FResizable(resizable)
{
}

void TFormStorage::AddStoredProp(std::string key, std::function<std::string()> get,
                                 std::function<void(const std::string&)> set)
{
    FProps.push_back({std::move(key), std::move(get), std::move(set)});
}

// Uses the primary screen when the form has none yet, and gives "(0x0)" when there is no screen at
// all. Positions are thus kept per screen size, for example under "NormPos(1920x1080)".
std::string TFormStorage::ScreenSuffix() const
{
    const QScreen* screen = FForm.screen() ? FForm.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return "(0x0)";
    char text[32];
    std::snprintf(text, sizeof text, "(%dx%d)", screen->size().width(), screen->size().height());
    return text;
}

// The size is cut to the area's size first, so each clamp's upper bound never falls below its
// lower one. For example, 300x200 at (1900,50) in a 1920x1080 area at the origin keeps its size,
// and its left is clamped to at most 1919+1-300 = 1620.
QRect TFormStorage::ClampInto(const QRect& rect, const QRect& area)
{
    QRect clamped(rect.topLeft(), rect.size().boundedTo(area.size()));
    clamped.moveLeft(std::clamp(clamped.left(), area.left(), area.right() + 1 - clamped.width()));
    clamped.moveTop(std::clamp(clamped.top(), area.top(), area.bottom() + 1 - clamped.height()));
    return clamped;
}

// The key with the screen size is tried first; the plain key, which every save writes as well,
// serves when that size was never saved. ShowCmd is read even when no rectangle came back, but
// only a resizable form is maximized.
bool TFormStorage::RestorePlacement(const TProfileFile& ini) const
{
    std::optional<std::string> normPos = ini.ReadValue(FSection, "NormPos" + ScreenSuffix());
    if (!normPos)
        normPos = ini.ReadValue(FSection, "NormPos");
    QRect rect;
    const bool restored = normPos && ParseRect(*normPos, rect);
    if (restored) {
        if (!FResizable)
            rect.setSize(FForm.size());
        // A rectangle kept from a larger screen, or from a screen that is gone, comes back into view.
        const QScreen* screen = QGuiApplication::screenAt(rect.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The frame, where the window system says how wide it is, stays in view too.
        const QMargins frame = FForm.windowHandle() ? FForm.windowHandle()->frameMargins() : QMargins();
        if (screen)
            rect = ClampInto(rect, screen->availableGeometry().marginsRemoved(frame));
        FForm.setGeometry(rect);
    }
    if (FResizable && ini.ReadInteger(FSection, "ShowCmd", ShowNormal) == ShowMaximized)
        FForm.setWindowState(FForm.windowState() | Qt::WindowMaximized);
    return restored;
}

void TFormStorage::SavePlacement(TProfileFile& ini) const
{
    const Qt::WindowStates state = FForm.windowState();
    // Maximized takes precedence when both state flags are set.
    const int showCmd = state & Qt::WindowMaximized   ? ShowMaximized
                        : state & Qt::WindowMinimized ? ShowMinimized
                                                      : ShowNormal;
    // The rectangle the window has outside a maximized or minimized state; when Qt reports none
    // valid, the current geometry is written instead.
    const QRect normal = FForm.normalGeometry().isValid() ? FForm.normalGeometry() : FForm.geometry();
    const std::string normPos =
        FormatRect(normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height());
    // Every field is -1; RestorePlacement never reads this key.
    const std::string minMaxPos = FormatRect(-1, -1, -1, -1);
    const std::string suffix = ScreenSuffix();

    // Both the plain and the screen-size keys are written, so the plain ones always hold the
    // latest save from any screen.
    ini.WriteInteger(FSection, "FormVersion", FormVersion);
    ini.WriteInteger(FSection, "Flags", 0);
    ini.WriteInteger(FSection, "ShowCmd", showCmd);
    ini.WriteInteger(FSection, "PixelsPerInch", FForm.logicalDpiY());
    ini.WriteString(FSection, "MinMaxPos", minMaxPos);
    ini.WriteString(FSection, "MinMaxPos" + suffix, minMaxPos);
    ini.WriteString(FSection, "NormPos", normPos);
    ini.WriteString(FSection, "NormPos" + suffix, normPos);
    ini.WriteInteger(FSection, "Visible", FForm.isVisible() ? 1 : 0);
}

void TFormStorage::RestoreProps(const TProfileFile& ini) const
{
    // A key missing from the file leaves its property as it is; a key present with an empty value
    // still reaches Set.
    for (const TStoredProp& prop : FProps)
        if (const std::optional<std::string> value = ini.ReadValue(FSection, prop.Key))
            prop.Set(*value);
}

void TFormStorage::SaveProps(TProfileFile& ini) const
{
    // Each property's current text overwrites whatever its key held.
    for (const TStoredProp& prop : FProps)
        ini.WriteString(FSection, prop.Key, prop.Get());
}

#pragma once

// The choices of the preferences, each stored as its raw value text.

#include <QString>
#include <array>
#include <optional>

namespace tessik {

// Appearance of the whole application; system follows the desktop.
enum class AppAppearance { system, light, dark };
// The status item's glyph.
enum class MenuBarIcon { monochrome, lastPick };
// Which engine picks: the magnifying loupe or the system colour sampler.
enum class PickerMode { loupe, system };
// The colour profile screen pixels are taken to be in.
enum class ProfileOverride { display, sRGB, displayP3 };
// Layout of the colour dock.
enum class DockOrientation { horizontal, vertical };

QString toRawValue(AppAppearance value);
QString toRawValue(MenuBarIcon value);
QString toRawValue(PickerMode value);
QString toRawValue(ProfileOverride value);
QString toRawValue(DockOrientation value);

// Exact, case-sensitive matches of the raw values; anything else gives nothing.
std::optional<AppAppearance> appAppearanceFromRawValue(const QString& raw);
std::optional<MenuBarIcon> menuBarIconFromRawValue(const QString& raw);
std::optional<PickerMode> pickerModeFromRawValue(const QString& raw);
std::optional<ProfileOverride> profileOverrideFromRawValue(const QString& raw);
std::optional<DockOrientation> dockOrientationFromRawValue(const QString& raw);

// All cases, in declaration order.
inline constexpr std::array<AppAppearance, 3> allAppAppearances{AppAppearance::system, AppAppearance::light,
                                                                AppAppearance::dark};
inline constexpr std::array<MenuBarIcon, 2> allMenuBarIcons{MenuBarIcon::monochrome, MenuBarIcon::lastPick};
inline constexpr std::array<PickerMode, 2> allPickerModes{PickerMode::loupe, PickerMode::system};
inline constexpr std::array<ProfileOverride, 3> allProfileOverrides{
    ProfileOverride::display, ProfileOverride::sRGB, ProfileOverride::displayP3};
inline constexpr std::array<DockOrientation, 2> allDockOrientations{DockOrientation::horizontal,
                                                                    DockOrientation::vertical};

} // namespace tessik

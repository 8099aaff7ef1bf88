/*
 * Turns five preference enums into text and back. Writing goes through one toRawValue overload per
 * enum; reading hands the enum's array of cases and the text to caseWithRawValue. A new enumerator
 * therefore needs both a branch in its switch here and an entry in its array in the header.
 */
#include "AppSettingsTypes.h"
#include "RawValue.h"

namespace tessik {
QString toRawValue(AppAppearance value) {
    switch (value) {
    case AppAppearance::system:
        return QStringLiteral("system");
    case AppAppearance::light:
        return QStringLiteral("light");
    case AppAppearance::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, and gives a null
    // string. With no default branch, compilers that check enum switches can warn about a case
    // left out.
    return {};
}

QString toRawValue(MenuBarIcon value) {
    switch (value) {
    case MenuBarIcon::monochrome:
        return QStringLiteral("monochrome");
    case MenuBarIcon::lastPick:
        return QStringLiteral("lastPick");
    }
    return {};
}

QString toRawValue(PickerMode value) {
    switch (value) {
    case PickerMode::loupe:
        return QStringLiteral("loupe");
    // AppAppearance uses the text "system" as well, so a raw value has meaning only together with
    // its enum.
    case PickerMode::system:
        return QStringLiteral("system");
    }
    return {};
}

QString toRawValue(ProfileOverride value) {
    switch (value) {
    case ProfileOverride::display:
        return QStringLiteral("display");
    case ProfileOverride::sRGB:
        return QStringLiteral("sRGB");
    case ProfileOverride::displayP3:
        return QStringLiteral("displayP3");
    }
    return {};
}

QString toRawValue(DockOrientation value) {
    switch (value) {
    case DockOrientation::horizontal:
        return QStringLiteral("horizontal");
    case DockOrientation::vertical:
        return QStringLiteral("vertical");
    }
    return {};
}

std::optional<AppAppearance> appAppearanceFromRawValue(const QString& raw) {
    return caseWithRawValue(allAppAppearances, raw);
}
std::optional<MenuBarIcon> menuBarIconFromRawValue(const QString& raw) {
    return caseWithRawValue(allMenuBarIcons, raw);
}
std::optional<PickerMode> pickerModeFromRawValue(const QString& raw) {
    return caseWithRawValue(allPickerModes, raw);
}
std::optional<ProfileOverride> profileOverrideFromRawValue(const QString& raw) {
    return caseWithRawValue(allProfileOverrides, raw);
}
std::optional<DockOrientation> dockOrientationFromRawValue(const QString& raw) {
    return caseWithRawValue(allDockOrientations, raw);
}

} // namespace tessik

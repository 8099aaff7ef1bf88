#pragma once

#include "AppSettingsTypes.h"
#include "Formats/SmartFormat.h"
#include "Platform/KeyCombo.h"
#include "Tokens/TokenName.h"
#include "Vision/ColorVision.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

namespace tessik {

class Appearance;
enum class ColorScheme;
class LoginItem;
class UserDefaults;

// The user's preferences. Every preference is read from the user defaults
// once, when the instance is made, and written back under its own key at
// every assignment (also when the value did not change); its change signal
// is emitted only when the value changed. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
public:
    // The application's instance over the standard user defaults, the XDG
    // login item and Qt's palette; made on first use.
    static AppSettings& shared();

    // An instance over a given store. loginItem and appearance receive the
    // side effects of launchAtLogin and appearance; null means none. The
    // store and both services must outlive the instance.
    explicit AppSettings(UserDefaults& defaults, LoginItem* loginItem = nullptr,
                         Appearance* appearance = nullptr, QObject* parent = nullptr);
    ~AppSettings() override;

    UserDefaults& defaults() const { return store; }

    static KeyCombo defaultPickHotKey() { return {8, KeyCombo::option | KeyCombo::command}; }
    static KeyCombo defaultDockHotKey() { return {2, KeyCombo::option | KeyCombo::command}; }
    static QStringList defaultReadoutFormatIDs();
    static SmartFormatRules defaultSmartFormat();

    // The dock orientation the store holds, with the legacy "dockEdge" key as
    // fallback.
    static DockOrientation storedDockOrientation(const UserDefaults& defaults);
    // Whether a launch has been completed on these preferences, read before
    // the settings exist (the start-up decides early what a first launch needs).
    static bool storedHasCompletedOnboarding(const UserDefaults& defaults);
    // The colour scheme of the stored appearance choice, read the same way
    // without the shared settings (a first launch shows its window before them).
    static ColorScheme storedColorScheme(const UserDefaults& defaults);

    AppAppearance appearance() const { return appearance_; }
    std::optional<KeyCombo> pickHotKey() const { return pickHotKey_; }
    std::optional<KeyCombo> dockHotKey() const { return dockHotKey_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    bool copyOnPick() const { return copyOnPick_; }
    bool showHUD() const { return showHUD_; }
    bool addPicksToHistory() const { return addPicksToHistory_; }
    bool playSound() const { return playSound_; }
    ColorVision visionSimulation() const { return visionSimulation_; }
    QString soundPack() const { return soundPack_; }
    MenuBarIcon menuBarIcon() const { return menuBarIcon_; }
    double popoverOpacity() const { return popoverOpacity_; }
    PickerMode pickerMode() const { return pickerMode_; }
    qint64 loupeZoom() const { return loupeZoom_; }
    double loupeScale() const { return loupeScale_; }
    qint64 aperture() const { return aperture_; }
    bool showLoupeGrid() const { return showLoupeGrid_; }
    bool loupeChrome() const { return loupeChrome_; }
    bool matchTokens() const { return matchTokens_; }
    TokenCopyStyle tokenCopyStyle() const { return tokenCopyStyle_; }
    QString defaultFormatID() const { return defaultFormatID_; }
    SmartFormatRules smartFormat() const { return smartFormat_; }
    QStringList readoutFormatIDs() const { return readoutFormatIDs_; }
    ProfileOverride profileOverride() const { return profileOverride_; }
    bool showP3Readout() const { return showP3Readout_; }
    bool dockEnabled() const { return dockEnabled_; }
    DockOrientation dockOrientation() const { return dockOrientation_; }
    std::optional<QPointF> dockCenter() const { return dockCenter_; }
    QList<QUuid> dockPaletteIDs() const { return dockPaletteIDs_; }
    double dockSwatchSize() const { return dockSwatchSize_; }
    qint64 historyLimit() const { return historyLimit_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    bool automaticUpdates() const { return automaticUpdates_; }
    bool figmaBridge() const { return figmaBridge_; }

    void setAppearance(AppAppearance value);
    void setPickHotKey(std::optional<KeyCombo> value);
    void setDockHotKey(std::optional<KeyCombo> value);
    void setLaunchAtLogin(bool value);
    void setCopyOnPick(bool value);
    void setShowHUD(bool value);
    void setAddPicksToHistory(bool value);
    void setPlaySound(bool value);
    void setVisionSimulation(ColorVision value);
    void setSoundPack(const QString& value);
    void setMenuBarIcon(MenuBarIcon value);
    void setPopoverOpacity(double value);
    void setPickerMode(PickerMode value);
    void setLoupeZoom(qint64 value);
    void setLoupeScale(double value);
    void setAperture(qint64 value);
    void setShowLoupeGrid(bool value);
    void setLoupeChrome(bool value);
    void setMatchTokens(bool value);
    void setTokenCopyStyle(TokenCopyStyle value);
    void setDefaultFormatID(const QString& value);
    void setSmartFormat(const SmartFormatRules& value);
    void setReadoutFormatIDs(const QStringList& value);
    void setProfileOverride(ProfileOverride value);
    void setShowP3Readout(bool value);
    void setDockEnabled(bool value);
    void setDockOrientation(DockOrientation value);
    void setDockCenter(std::optional<QPointF> value);
    void setDockPaletteIDs(const QList<QUuid>& value);
    void setDockSwatchSize(double value);
    void setHistoryLimit(qint64 value);
    void setHasCompletedOnboarding(bool value);
    void setAutomaticUpdates(bool value);
    void setFigmaBridge(bool value);

    // Applies the appearance preference to the application.
    void applyAppearance();

    // Every preference back to its default; the application's whole
    // preference domain is cleared first. The first run counts as done.
    void resetToDefaults();
    // Picker preferences (not the pick shortcut, profile or P3 readout).
    void resetPicker();
    // Dock preferences (not the dock shortcut).
    void resetDock();

    // The text form of the dock centre: "x,y", shortest round-trip reals.
    static QString dockCenterText(const QPointF& point);
    // The point a dockCenter text gives, if any.
    static std::optional<QPointF> parseDockCenter(const QString& text);

signals:
    void appearanceChanged();
    void pickHotKeyChanged();
    void dockHotKeyChanged();
    void launchAtLoginChanged();
    void copyOnPickChanged();
    void showHUDChanged();
    void addPicksToHistoryChanged();
    void playSoundChanged();
    void visionSimulationChanged();
    void soundPackChanged();
    void menuBarIconChanged();
    void popoverOpacityChanged();
    void pickerModeChanged();
    void loupeZoomChanged();
    void loupeScaleChanged();
    void apertureChanged();
    void showLoupeGridChanged();
    void loupeChromeChanged();
    void matchTokensChanged();
    void tokenCopyStyleChanged();
    void defaultFormatIDChanged();
    void smartFormatChanged();
    void readoutFormatIDsChanged();
    void profileOverrideChanged();
    void showP3ReadoutChanged();
    void dockEnabledChanged();
    void dockOrientationChanged();
    void dockCenterChanged();
    void dockPaletteIDsChanged();
    void dockSwatchSizeChanged();
    void historyLimitChanged();
    void hasCompletedOnboardingChanged();
    void automaticUpdatesChanged();
    void figmaBridgeChanged();

private:
    struct Factory;
    // A fresh instance over an emptied scratch domain: every preference at
    // its default.
    std::unique_ptr<Factory> factory() const;
    void applyLaunchAtLogin();
    void writeBool(const char* key, bool value);
    void finish(bool changed, void (AppSettings::*signal)());
    void writeText(const char* key, const QString& value);
    // Stores the value, writes it (also when unchanged) and notifies on change.
    template <typename T, typename Write>
    void assign(T& field, const T& value, void (AppSettings::*signal)(), Write&& write) {
        const bool changed = !(field == value);
        field = value;
        write();
        finish(changed, signal);
    }
    void assignFlag(bool& field, bool value, const char* key, void (AppSettings::*signal)()) {
        assign(field, value, signal, [&] { writeBool(key, value); });
    }
    // A string-valued enumeration, stored as its raw value.
    template <typename Enum>
    void assignRaw(Enum& field, Enum value, const char* key, void (AppSettings::*signal)()) {
        assign(field, value, signal, [&] { writeText(key, toRawValue(value)); });
    }

    UserDefaults& store;
    LoginItem* loginItem;
    Appearance* appearanceService;

    AppAppearance appearance_;
    std::optional<KeyCombo> pickHotKey_;
    std::optional<KeyCombo> dockHotKey_;
    bool launchAtLogin_;
    bool copyOnPick_;
    bool showHUD_;
    bool addPicksToHistory_;
    bool playSound_;
    ColorVision visionSimulation_;
    QString soundPack_;
    MenuBarIcon menuBarIcon_;
    double popoverOpacity_;
    PickerMode pickerMode_;
    qint64 loupeZoom_;
    double loupeScale_;
    qint64 aperture_;
    bool showLoupeGrid_;
    bool loupeChrome_;
    bool matchTokens_;
    TokenCopyStyle tokenCopyStyle_;
    QString defaultFormatID_;
    SmartFormatRules smartFormat_;
    QStringList readoutFormatIDs_;
    ProfileOverride profileOverride_;
    bool showP3Readout_;
    bool dockEnabled_;
    DockOrientation dockOrientation_;
    std::optional<QPointF> dockCenter_;
    QList<QUuid> dockPaletteIDs_;
    double dockSwatchSize_;
    qint64 historyLimit_;
    bool hasCompletedOnboarding_;
    bool automaticUpdates_;
    bool figmaBridge_;
};

} // namespace tessik

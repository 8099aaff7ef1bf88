/*
 * Loads the preferences from a key-value store into fields and keeps fields, store and observers
 * in step afterwards. The constructor reads through small typed helpers that fall back to a
 * default when a key is missing or holds something unusable. A setter compares, updates the field,
 * writes the key and then signals a real change; the appearance and launch-at-login setters go on
 * to call their service. Resets build a throwaway instance over an emptied scratch domain and copy
 * its values through the same setters, so defaults are defined by the constructor's reads. The key
 * in a setter must match the one the constructor reads.
 */
#include "AppSettings.h"

#include "Foundation/Log.h"
#include "Palettes/JSONCoding.h"
#include "Platform/Appearance.h"
#include "Platform/LoginItem.h"
#include "Platform/UserDefaults.h"

#include <charconv>
#include <cmath>

namespace tessik {
namespace {

// The domain factory() empties every time it is used. It must differ from the application's own
// domain, or a partial reset would wipe the real preferences.
const QString scratchSuite = QStringLiteral("app.tessik.reset-scratch");

// A flag with a default: only a Boolean, or a number that is exactly 0 or 1.
bool readFlag(const UserDefaults& d, const QString& key, bool fallback) {
    // The stored type decides, not a conversion: a stored 1 or 1.0 reads as true and 0 as false,
    // while 2, 0.5 or the text "1" gives the fallback.
    const QVariant v = d.object(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        return n == 0 || n == 1 ? n == 1 : fallback;
    }
    case QMetaType::Double: {
        const double x = v.toDouble();
        return x == 0.0 || x == 1.0 ? x == 1.0 : fallback;
    }
    default:
        return fallback;
    }
}

// A number exactly representable as a 64-bit integer.
qint64 readInteger(const UserDefaults& d, const QString& key, qint64 fallback) {
    // A stored 6 or 6.0 gives 6; 6.5, an infinity or a text gives the fallback. Nothing is
    // rounded. The bounds are tested before the cast because converting a double outside the
    // 64-bit range is undefined behaviour. The upper bound is exclusive: 2^63 is itself a double
    // but one more than the largest qint64.
    const QVariant v = d.object(key);
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double x = v.toDouble();
        // [-2^63, 2^63): the range in which a whole double converts exactly.
        if (std::isfinite(x) && x == std::trunc(x) && x >= -9223372036854775808.0 &&
            x < 9223372036854775808.0)
            return qint64(x);
    }
    return fallback;
}

// A number exactly representable as a 64-bit real.
double readReal(const UserDefaults& d, const QString& key, double fallback) {
    const QVariant v = d.object(key);
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    if (v.typeId() == QMetaType::LongLong) {
        const qint64 n = v.toLongLong();
        // Accepts the integer only if it survives the round trip. 9007199254740993 (2^53 + 1)
        // becomes 9007199254740992.0 as a double, so the cast back differs and the fallback is
        // used. The test against 2^63 comes first, since the largest qint64 values round up to
        // 2^63 and casting that back would be undefined.
        const double x = double(n);
        if (x < 9223372036854775808.0 && qint64(x) == n) return x;
    }
    return fallback;
}

QString readText(const UserDefaults& d, const QString& key, const QString& fallback) {
    return d.string(key).value_or(fallback);
}

// Text that is missing and text that fromRaw does not know both end at the fallback, so a raw
// value that is renamed makes stored choices revert to the default at the next load.
template <typename Enum>
Enum readChoice(const UserDefaults& d, const QString& key, std::optional<Enum> (*fromRaw)(const QString&),
                Enum fallback) {
    if (const auto text = d.string(key))
        if (const auto value = fromRaw(*text)) return *value;
    return fallback;
}

// Missing data means the default shortcut; empty data means none was wanted;
// data that is not a shortcut reads as none.
std::optional<KeyCombo> readShortcut(const UserDefaults& d, const QString& key, const KeyCombo& fallback) {
    const auto data = d.data(key);
    if (!data) return fallback;
    if (data->isEmpty()) return std::nullopt;
    return KeyCombo::fromJson(*data);
}

// Counterpart of readShortcut: no shortcut is written as empty data instead of removing the key,
// because a missing key would bring the default shortcut back at the next load.
QByteArray shortcutData(const std::optional<KeyCombo>& combo) {
    return combo ? combo->toJson() : QByteArray();
}

// Two absent points count as the same; a present and an absent one do not. The values are
// dereferenced only after the presence check, when both are known to exist.
bool samePoint(const std::optional<QPointF>& a, const std::optional<QPointF>& b) {
    if (a.has_value() != b.has_value()) return false;
    // QPointF's own == is fuzzy; preferences compare exactly.
    return !a || (a->x() == b->x() && a->y() == b->y());
}

// Reads one coordinate and accepts it only if the whole piece is a number. std::from_chars takes
// no leading plus sign, space or trailing text, so " 20" and "20px" give nothing, as does a number
// out of range for a double.
std::optional<double> parseReal(const QString& piece) {
    QByteArray text = piece.toLatin1();
    if (piece.size() != text.size() || text.isEmpty()) return std::nullopt;
    // One leading plus is removed by hand because from_chars rejects it. The next test then
    // refuses doubled signs: "++5" leaves "+5", and "+-5" leaves "-5", whose minus the original
    // piece did not start with.
    if (text.startsWith('+')) text.remove(0, 1);
    if (text.isEmpty() || text.startsWith('+') || text.startsWith('-') != piece.startsWith(QLatin1Char('-')))
        return std::nullopt;
    double value = 0;
    const char* end = text.constData() + text.size();
    const auto [ptr, ec] = std::from_chars(text.constData(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// std::to_chars without a precision gives the shortest text that reads back as the same double:
// 12.5 stays "12.5", and -3 comes out as "-3" and becomes "-3.0". Text with an exponent, such as
// "1e+22", contains other characters and gets no suffix.
QString shortestReal(double value) {
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? ptr - buffer : 0);
    // A whole number keeps its ".0", as reals are written everywhere else.
    bool whole = !text.isEmpty();
    for (QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('-')) whole = false;
    if (whole) text += QLatin1String(".0");
    return text;
}

// Entries that are not UUIDs are dropped one by one, so a bad entry does not cost the rest of the
// list. Order and duplicates are kept, and a missing list reads as empty.
QList<QUuid> readUuidList(const UserDefaults& d, const QString& key) {
    QList<QUuid> ids;
    for (const QString& text : d.stringArray(key).value_or(QStringList()))
        if (const auto id = JSONCoding::uuidFromText(text)) ids.append(*id);
    return ids;
}

// The stored form of a palette id: uppercase and without braces, where QUuid's own default text is
// lowercase within braces.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Keeps the scratch store alive as long as the settings that refer to it. Members are destroyed in
// reverse order, so settings must stay declared after suite; swapped, the store would go first and
// leave the settings with a dangling reference.
struct AppSettings::Factory {
    std::unique_ptr<UserDefaults> suite;
    std::unique_ptr<AppSettings> settings;
};

// The constructor reads the flag through this function too, so an early check at start-up and the
// finished settings agree on key and conversion.
bool AppSettings::storedHasCompletedOnboarding(const UserDefaults& defaults) {
    return defaults.boolValue(QStringLiteral("hasCompletedOnboarding"));
}

AppSettings& AppSettings::shared() {
    // Lives for the whole run; never destroyed, so no exit-order hazards.
    static AppSettings* instance = [] {
        // Static because the instance keeps plain pointers to both services, which would dangle if
        // these were ordinary locals of the lambda.
        static XdgLoginItem loginItem;
        static QtAppearance appearance;
        return new AppSettings(UserDefaults::standard(), &loginItem, &appearance);
    }();
    return *instance;
}

QStringList AppSettings::defaultReadoutFormatIDs() {
    return {QStringLiteral("hex"), QStringLiteral("css-rgb"), QStringLiteral("css-hsl"),
            QStringLiteral("css-oklch")};
}

SmartFormatRules AppSettings::defaultSmartFormat() {
    return SmartFormatRules(true, SmartFormatRules::defaultRules());
}

// A recognised "dockOrientation" wins; a missing or unknown one falls through to "dockEdge". There
// only the two side edges mean vertical: "left" gives vertical, while "bottom" or no value at all
// gives horizontal.
DockOrientation AppSettings::storedDockOrientation(const UserDefaults& d) {
    if (const auto text = d.string(QStringLiteral("dockOrientation")))
        if (const auto value = dockOrientationFromRawValue(*text)) return *value;
    const auto edge = d.string(QStringLiteral("dockEdge"));
    if (edge && (*edge == QLatin1String("left") || *edge == QLatin1String("right")))
        return DockOrientation::vertical;
    return DockOrientation::horizontal;
}

// Only reads: nothing is written back, no signal is emitted and neither service is called. That
// lets factory() build an instance without side effects. It also means a stored appearance takes
// effect only once applyAppearance() or setAppearance() is called. Numbers are taken as stored,
// without clamping to a range.
AppSettings::AppSettings(UserDefaults& defaults, LoginItem* loginItem_, Appearance* appearance,
                         QObject* parent)
    : QObject(parent), store(defaults), loginItem(loginItem_), appearanceService(appearance) {
    const UserDefaults& d = store;
    appearance_ =
        readChoice(d, QStringLiteral("appearance"), &appAppearanceFromRawValue, AppAppearance::system);
    pickHotKey_ = readShortcut(d, QStringLiteral("pickHotKey"), defaultPickHotKey());
    dockHotKey_ = readShortcut(d, QStringLiteral("dockHotKey"), defaultDockHotKey());
    launchAtLogin_ = d.boolValue(QStringLiteral("launchAtLogin"));
    copyOnPick_ = readFlag(d, QStringLiteral("copyOnPick"), true);
    showHUD_ = readFlag(d, QStringLiteral("showHUD"), true);
    addPicksToHistory_ = readFlag(d, QStringLiteral("addPicksToHistory"), true);
    playSound_ = readFlag(d, QStringLiteral("playSound"), true);
    visionSimulation_ =
        readChoice(d, QStringLiteral("visionSimulation"), &colorVisionFromRawValue, ColorVision::normal);
    soundPack_ = readText(d, QStringLiteral("soundPack"), QStringLiteral("mechanical"));
    {
        // A recognised "menuBarIcon" decides. Otherwise the older "menuBarChip" flag is consulted:
        // true gives lastPick, and false, missing or unusable gives monochrome.
        const auto text = d.string(QStringLiteral("menuBarIcon"));
        const auto icon = text ? menuBarIconFromRawValue(*text) : std::nullopt;
        menuBarIcon_ = icon ? *icon
                            : (readFlag(d, QStringLiteral("menuBarChip"), false) ? MenuBarIcon::lastPick
                                                                                 : MenuBarIcon::monochrome);
    }
    popoverOpacity_ = readReal(d, QStringLiteral("popoverOpacity"), 0.0);
    pickerMode_ = readChoice(d, QStringLiteral("pickerMode"), &pickerModeFromRawValue, PickerMode::loupe);
    loupeZoom_ = readInteger(d, QStringLiteral("loupeZoom"), 6);
    loupeScale_ = readReal(d, QStringLiteral("loupeScale"), 1.0);
    aperture_ = readInteger(d, QStringLiteral("aperture"), 1);
    showLoupeGrid_ = readFlag(d, QStringLiteral("showLoupeGrid"), true);
    loupeChrome_ = readFlag(d, QStringLiteral("loupeChrome"), true);
    matchTokens_ = d.boolValue(QStringLiteral("matchTokens"));
    tokenCopyStyle_ =
        readChoice(d, QStringLiteral("tokenCopyStyle"), &tokenCopyStyleFromRawValue, TokenCopyStyle::name);
    defaultFormatID_ = readText(d, QStringLiteral("defaultFormatID"), QStringLiteral("hex"));
    {
        // Missing data and data that does not decode both lead to the default rules.
        const auto data = d.data(QStringLiteral("smartFormat"));
        const auto rules = data ? SmartFormatRules::fromJSONData(*data) : std::nullopt;
        smartFormat_ = rules ? *rules : defaultSmartFormat();
    }
    // value_or steps in only when there is no list at all, so an empty list handed back by the
    // store stays empty and does not turn into the defaults.
    readoutFormatIDs_ = d.stringArray(QStringLiteral("readoutFormatIDs")).value_or(defaultReadoutFormatIDs());
    profileOverride_ = readChoice(d, QStringLiteral("profileOverride"), &profileOverrideFromRawValue,
                                  ProfileOverride::display);
    showP3Readout_ = readFlag(d, QStringLiteral("showP3Readout"), true);
    dockEnabled_ = d.boolValue(QStringLiteral("dockEnabled"));
    dockOrientation_ = storedDockOrientation(d);
    // A missing key becomes empty text, which holds no numbers and so parses to no centre.
    dockCenter_ = parseDockCenter(d.string(QStringLiteral("dockCenter")).value_or(QString()));
    dockPaletteIDs_ = readUuidList(d, QStringLiteral("dockPaletteIDs"));
    dockSwatchSize_ = readReal(d, QStringLiteral("dockSwatchSize"), 16.0);
    historyLimit_ = readInteger(d, QStringLiteral("historyLimit"), 200);
    hasCompletedOnboarding_ = storedHasCompletedOnboarding(d);
    automaticUpdates_ = readFlag(d, QStringLiteral("automaticUpdates"), true);
    figmaBridge_ = d.boolValue(QStringLiteral("figmaBridge"));
}

AppSettings::~AppSettings() = default;

// Exactly two readable numbers are needed. Empty and unreadable pieces are skipped before
// counting, so "10,,20" gives (10, 20), while "10, 20" gives nothing: its second piece starts with
// a space and is dropped, leaving one number.
std::optional<QPointF> AppSettings::parseDockCenter(const QString& text) {
    QList<double> numbers;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto value = parseReal(piece)) numbers.append(*value);
    if (numbers.size() != 2) return std::nullopt;
    return QPointF(numbers[0], numbers[1]);
}

// Writes what parseDockCenter reads back exactly: (100, 12.5) becomes "100.0,12.5". Neither half
// can contain a comma, since std::to_chars ignores the locale and uses a point for decimals.
QString AppSettings::dockCenterText(const QPointF& point) {
    return shortestReal(point.x()) + QLatin1Char(',') + shortestReal(point.y());
}

// The value is written before observers hear of it, so an observer that
// assigns again in its slot is not overwritten by this older value.
void AppSettings::finish(bool changed, void (AppSettings::*signal)()) {
    if (changed) emit(this->*signal)();
}

void AppSettings::writeBool(const char* key, bool value) {
    store.setBool(QLatin1String(key), value);
}

// The service is called last and also when the value is unchanged. applyAppearance() reads the
// field, not the argument, so if an observer of the signal assigns another appearance, the outer
// call applies that newer one again and does not bring back its own older value.
void AppSettings::setAppearance(AppAppearance value) {
    const bool changed = appearance_ != value;
    appearance_ = value;
    store.setText(QStringLiteral("appearance"), toRawValue(value));
    finish(changed, &AppSettings::appearanceChanged);
    applyAppearance();
}

void AppSettings::setPickHotKey(std::optional<KeyCombo> value) {
    const bool changed = pickHotKey_ != value;
    pickHotKey_ = value;
    store.setData(QStringLiteral("pickHotKey"), shortcutData(value));
    finish(changed, &AppSettings::pickHotKeyChanged);
}

void AppSettings::setDockHotKey(std::optional<KeyCombo> value) {
    assign(dockHotKey_, value, &AppSettings::dockHotKeyChanged,
           [&] { store.setData(QStringLiteral("dockHotKey"), shortcutData(value)); });
}

// Same order as setAppearance: the login item is updated last, from the field, so a value assigned
// by an observer is the one that holds. Assigning the same value again repeats the registration or
// removal, which gives a way to retry after a failure.
void AppSettings::setLaunchAtLogin(bool value) {
    const bool changed = launchAtLogin_ != value;
    launchAtLogin_ = value;
    writeBool("launchAtLogin", value);
    finish(changed, &AppSettings::launchAtLoginChanged);
    applyLaunchAtLogin();
}

void AppSettings::setCopyOnPick(bool value) {
    const bool changed = copyOnPick_ != value;
    copyOnPick_ = value;
    writeBool("copyOnPick", value);
    finish(changed, &AppSettings::copyOnPickChanged);
}

void AppSettings::writeText(const char* key, const QString& value) {
    store.setText(QLatin1String(key), value);
}

// The path for flags: assignFlag hands assign a lambda that calls writeBool, and finish signals if
// needed. With showHUD_ already true, setShowHUD(true) still writes "showHUD" but emits nothing.
void AppSettings::setShowHUD(bool value) {
    assignFlag(showHUD_, value, "showHUD", &AppSettings::showHUDChanged);
}

void AppSettings::setAddPicksToHistory(bool value) {
    assignFlag(addPicksToHistory_, value, "addPicksToHistory", &AppSettings::addPicksToHistoryChanged);
}

void AppSettings::setPlaySound(bool value) {
    assignFlag(playSound_, value, "playSound", &AppSettings::playSoundChanged);
}

// assignRaw stores the text from toRawValue. The constructor's reader must recognise that text, or
// the choice falls back to normal at the next load.
void AppSettings::setVisionSimulation(ColorVision value) {
    assignRaw(visionSimulation_, value, "visionSimulation", &AppSettings::visionSimulationChanged);
}

void AppSettings::setSoundPack(const QString& value) {
    assign(soundPack_, value, &AppSettings::soundPackChanged,
           [&] { store.setText(QStringLiteral("soundPack"), value); });
}

// Leaves the older "menuBarChip" key alone, because a recognised "menuBarIcon" is consulted before
// it on loading.
void AppSettings::setMenuBarIcon(MenuBarIcon value) {
    assignRaw(menuBarIcon_, value, "menuBarIcon", &AppSettings::menuBarIconChanged);
}

void AppSettings::setPopoverOpacity(double value) {
    assign(popoverOpacity_, value, &AppSettings::popoverOpacityChanged,
           [&] { store.setReal(QStringLiteral("popoverOpacity"), value); });
}

void AppSettings::setPickerMode(PickerMode value) {
    assignRaw(pickerMode_, value, "pickerMode", &AppSettings::pickerModeChanged);
}

// The number is stored as given, with no range check here or in the constructor, so code that uses
// loupeZoom() cannot assume bounds.
void AppSettings::setLoupeZoom(qint64 value) {
    assign(loupeZoom_, value, &AppSettings::loupeZoomChanged,
           [&] { store.setInteger(QStringLiteral("loupeZoom"), value); });
}

void AppSettings::setLoupeScale(double value) {
    assign(loupeScale_, value, &AppSettings::loupeScaleChanged,
           [&] { store.setReal(QStringLiteral("loupeScale"), value); });
}

void AppSettings::setAperture(qint64 value) {
    assign(aperture_, value, &AppSettings::apertureChanged,
           [&] { store.setInteger(QStringLiteral("aperture"), value); });
}

void AppSettings::setShowLoupeGrid(bool value) {
    assignFlag(showLoupeGrid_, value, "showLoupeGrid", &AppSettings::showLoupeGridChanged);
}

void AppSettings::setLoupeChrome(bool value) {
    assignFlag(loupeChrome_, value, "loupeChrome", &AppSettings::loupeChromeChanged);
}

void AppSettings::setMatchTokens(bool value) {
    assignFlag(matchTokens_, value, "matchTokens", &AppSettings::matchTokensChanged);
}

void AppSettings::setTokenCopyStyle(TokenCopyStyle value) {
    assignRaw(tokenCopyStyle_, value, "tokenCopyStyle", &AppSettings::tokenCopyStyleChanged);
}

void AppSettings::setDefaultFormatID(const QString& value) {
    assign(defaultFormatID_, value, &AppSettings::defaultFormatIDChanged,
           [&] { store.setText(QStringLiteral("defaultFormatID"), value); });
}

void AppSettings::setSmartFormat(const SmartFormatRules& value) {
    const bool changed = !(smartFormat_ == value);
    smartFormat_ = value;
    store.setData(QStringLiteral("smartFormat"), value.toJSONData());
    finish(changed, &AppSettings::smartFormatChanged);
}

void AppSettings::setReadoutFormatIDs(const QStringList& value) {
    assign(readoutFormatIDs_, value, &AppSettings::readoutFormatIDsChanged,
           [&] { store.setStringArray(QStringLiteral("readoutFormatIDs"), value); });
}

void AppSettings::setProfileOverride(ProfileOverride value) {
    assignRaw(profileOverride_, value, "profileOverride", &AppSettings::profileOverrideChanged);
}

void AppSettings::setShowP3Readout(bool value) {
    assignFlag(showP3Readout_, value, "showP3Readout", &AppSettings::showP3ReadoutChanged);
}

void AppSettings::setDockEnabled(bool value) {
    assignFlag(dockEnabled_, value, "dockEnabled", &AppSettings::dockEnabledChanged);
}

// Writes only the newer key. An older "dockEdge" may remain in the store but no longer counts once
// this one holds a recognised value.
void AppSettings::setDockOrientation(DockOrientation value) {
    assignRaw(dockOrientation_, value, "dockOrientation", &AppSettings::dockOrientationChanged);
}

// No centre is stored as a missing key, unlike the shortcuts, where a missing key stands for the
// default. Here missing already reads back as no centre.
void AppSettings::setDockCenter(std::optional<QPointF> value) {
    const bool changed = !samePoint(dockCenter_, value);
    dockCenter_ = value;
    if (value)
        store.setText(QStringLiteral("dockCenter"), dockCenterText(*value));
    else
        store.remove(QStringLiteral("dockCenter"));
    finish(changed, &AppSettings::dockCenterChanged);
}

void AppSettings::setDockPaletteIDs(const QList<QUuid>& value) {
    const bool changed = dockPaletteIDs_ != value;
    dockPaletteIDs_ = value;
    QStringList texts;
    for (const QUuid& id : value)
        texts.append(uuidText(id));
    store.setStringArray(QStringLiteral("dockPaletteIDs"), texts);
    finish(changed, &AppSettings::dockPaletteIDsChanged);
}

void AppSettings::setDockSwatchSize(double value) {
    assign(dockSwatchSize_, value, &AppSettings::dockSwatchSizeChanged,
           [&] { store.setReal(QStringLiteral("dockSwatchSize"), value); });
}

void AppSettings::setHistoryLimit(qint64 value) {
    assign(historyLimit_, value, &AppSettings::historyLimitChanged,
           [&] { store.setInteger(QStringLiteral("historyLimit"), value); });
}

void AppSettings::setHasCompletedOnboarding(bool value) {
    assignFlag(hasCompletedOnboarding_, value, "hasCompletedOnboarding",
               &AppSettings::hasCompletedOnboardingChanged);
}

void AppSettings::setAutomaticUpdates(bool value) {
    assignFlag(automaticUpdates_, value, "automaticUpdates", &AppSettings::automaticUpdatesChanged);
}

void AppSettings::setFigmaBridge(bool value) {
    assignFlag(figmaBridge_, value, "figmaBridge", &AppSettings::figmaBridgeChanged);
}

namespace {
// The switch has no default label, so compilers can warn when an enumerator is added without a
// case. system leaves the switch and shares the final return.
ColorScheme colorScheme(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light:
        return ColorScheme::light;
    case AppAppearance::dark:
        return ColorScheme::dark;
    case AppAppearance::system:
        break;
    }
    return ColorScheme::system;
}
} // namespace

// Must use the same key and fallback as the constructor, or a window shown early could have
// another scheme than the settings give later.
ColorScheme AppSettings::storedColorScheme(const UserDefaults& defaults) {
    return colorScheme(readChoice(defaults, QStringLiteral("appearance"), &appAppearanceFromRawValue,
                                  AppAppearance::system));
}

void AppSettings::applyAppearance() {
    if (appearanceService) appearanceService->apply(colorScheme(appearance_));
}

// Works from the field, so it is called after the assignment. Exceptions derived from
// std::exception stop here, which lets setLaunchAtLogin return normally when registering fails; by
// then the preference is written and its signal sent.
void AppSettings::applyLaunchAtLogin() {
    if (!loginItem) return;
    // The preference keeps the value the user chose even when the system
    // refuses; the failure is only logged.
    try {
        if (launchAtLogin_)
            loginItem->registerApp();
        else
            loginItem->unregisterApp();
    } catch (const std::exception& error) {
        Log::error(QStringLiteral("Launch at login failed: ") + QString::fromUtf8(error.what()));
    }
}

// Gives the defaults by loading settings from an empty domain. The suite is emptied first so that
// nothing left in it is mistaken for a default. No login item or appearance is passed, so the
// throwaway instance cannot touch the system. If no suite is available, the instance reads the
// main store, which is not emptied here.
std::unique_ptr<AppSettings::Factory> AppSettings::factory() const {
    auto made = std::make_unique<Factory>();
    made->suite = store.suite(scratchSuite);
    UserDefaults* source = made->suite ? made->suite.get() : &store;
    if (made->suite) made->suite->removePersistentDomain(scratchSuite);
    made->settings = std::make_unique<AppSettings>(*source);
    return made;
}

void AppSettings::resetToDefaults() {
    // Once-only records of what was done to the user's data survive a reset
    // of the preferences. The rename migration runs when its flag is not
    // true: losing it would make the next launch copy the old identity's
    // preferences back over the reset. The starter palette is added when its
    // flag is not true: losing it would bring back a palette the user
    // deleted, though a reset leaves palettes alone.
    const QString marks[] = {QStringLiteral("migratedBundleID"), QStringLiteral("seededSevrantaPalette")};
    // Noted before the domain is removed, since that erases the marks as well. Only marks that are
    // true are written back; one that was not set stays absent.
    QList<QString> kept;
    for (const QString& mark : marks)
        if (store.boolValue(mark)) kept.append(mark);
    store.removePersistentDomain(store.domainName());
    for (const QString& mark : kept)
        store.setBool(mark, true);

    // Made after the clearing, so that even when factory() has to read the main store, it finds no
    // old preferences there.
    const auto made = factory();
    const AppSettings& f = *made->settings;
    // Going through the setters does three things: it writes the default under its key, tells
    // observers about real changes and lets the appearance and login item follow. Signals go out
    // between the calls, so a slot may see some preferences reset and later ones still old. A new
    // preference needs its own line here.
    setAppearance(f.appearance());
    setPickHotKey(f.pickHotKey());
    setDockHotKey(f.dockHotKey());
    setLaunchAtLogin(f.launchAtLogin());
    setCopyOnPick(f.copyOnPick());
    setShowHUD(f.showHUD());
    setAddPicksToHistory(f.addPicksToHistory());
    setPlaySound(f.playSound());
    setVisionSimulation(f.visionSimulation());
    setSoundPack(f.soundPack());
    setMenuBarIcon(f.menuBarIcon());
    setPopoverOpacity(f.popoverOpacity());
    setPickerMode(f.pickerMode());
    setLoupeZoom(f.loupeZoom());
    setLoupeScale(f.loupeScale());
    setAperture(f.aperture());
    setShowLoupeGrid(f.showLoupeGrid());
    setLoupeChrome(f.loupeChrome());
    setMatchTokens(f.matchTokens());
    setTokenCopyStyle(f.tokenCopyStyle());
    setDefaultFormatID(f.defaultFormatID());
    setSmartFormat(f.smartFormat());
    setReadoutFormatIDs(f.readoutFormatIDs());
    setProfileOverride(f.profileOverride());
    setShowP3Readout(f.showP3Readout());
    setDockEnabled(f.dockEnabled());
    setDockOrientation(f.dockOrientation());
    setDockCenter(f.dockCenter());
    setDockPaletteIDs(f.dockPaletteIDs());
    setDockSwatchSize(f.dockSwatchSize());
    setHistoryLimit(f.historyLimit());
    setAutomaticUpdates(f.automaticUpdates());
    setFigmaBridge(f.figmaBridge());
    // Not copied from the fresh instance: clearing the domain erased the stored flag, and without
    // this line the next launch would count as a first one.
    setHasCompletedOnboarding(true);
}

// Unlike resetToDefaults, this leaves the domain in place and overwrites only the listed keys. A
// new picker preference has to be added both here and there.
void AppSettings::resetPicker() {
    const auto made = factory();
    const AppSettings& f = *made->settings;
    setPickerMode(f.pickerMode());
    setLoupeZoom(f.loupeZoom());
    setLoupeScale(f.loupeScale());
    setAperture(f.aperture());
    setShowLoupeGrid(f.showLoupeGrid());
    setLoupeChrome(f.loupeChrome());
    setMatchTokens(f.matchTokens());
    setTokenCopyStyle(f.tokenCopyStyle());
}

// The centre is reset to none, which removes its key. The orientation is written explicitly, so an
// older "dockEdge" still in the store does not decide it at the next load.
void AppSettings::resetDock() {
    const auto made = factory();
    const AppSettings& f = *made->settings;
    setDockEnabled(f.dockEnabled());
    setDockOrientation(f.dockOrientation());
    setDockCenter(f.dockCenter());
    setDockPaletteIDs(f.dockPaletteIDs());
    setDockSwatchSize(f.dockSwatchSize());
}

} // namespace tessik

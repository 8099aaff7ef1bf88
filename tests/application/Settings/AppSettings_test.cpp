/*
 * Exercises AppSettings from both ends: seeded store values go in and getters are checked, or
 * setters run and the stored form, signals and side effects are checked. Most tests build a
 * Seeded, which puts an in-memory store, login item and appearance doubles under one settings
 * object. Others use a file store in a temporary folder, where a second AppSettings over the same
 * data stands for the next launch. Together they pin the fallback rules for missing or wrongly
 * typed values, the exact write forms, and what the full and partial resets keep.
 */
#include "Platform/Appearance.h"
#include "Platform/LoginItemDouble.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Settings/AppSettings.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// The file store names its file after this domain, so the partial reset test expects
// app.tessik.json in its folder.
const QString domain = QStringLiteral("app.tessik");
const QUuid idA = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
const QUuid idB = QUuid::fromString(QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0"));

// Settings over an in-memory store seeded with what an earlier run left.
struct Seeded {
    // The values are seeded before AppSettings is built, so it meets them as leftovers of an
    // earlier run. Seeding does not count as a write: tests that only read can still expect the
    // writes list to be empty.
    explicit Seeded(const QVariantMap& values = {}) {
        storage->seed(domain, values);
        settings = std::make_unique<AppSettings>(defaults, &loginItem, &appearance);
    }
    // Member order matters. The defaults are initialised from storage, and settings receives plain
    // pointers to the two doubles, so it is declared last and destroyed first, while they are
    // still alive.
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, domain};
    LoginItemDouble loginItem;
    AppearanceDouble appearance;
    std::unique_ptr<AppSettings> settings;
};

TEST(AppSettings, FreshStoreGivesEveryDefault) {
    Seeded s;
    const AppSettings& a = *s.settings;
    EXPECT_EQ(a.appearance(), AppAppearance::system);
    // An ASSERT rather than an EXPECT, because the next line dereferences the optional and must
    // not run when it is empty.
    ASSERT_TRUE(a.pickHotKey());
    EXPECT_EQ(a.pickHotKey()->displayString(), "Ctrl+Alt+C");
    ASSERT_TRUE(a.dockHotKey());
    EXPECT_EQ(a.dockHotKey()->displayString(), "Ctrl+Alt+D");
    EXPECT_FALSE(a.launchAtLogin());
    EXPECT_TRUE(a.copyOnPick());
    EXPECT_TRUE(a.showHUD());
    EXPECT_TRUE(a.addPicksToHistory());
    EXPECT_TRUE(a.playSound());
    EXPECT_EQ(a.visionSimulation(), ColorVision::normal);
    EXPECT_EQ(a.soundPack(), "mechanical");
    EXPECT_EQ(a.menuBarIcon(), MenuBarIcon::monochrome);
    EXPECT_EQ(a.popoverOpacity(), 0.0);
    EXPECT_EQ(a.pickerMode(), PickerMode::loupe);
    EXPECT_EQ(a.loupeZoom(), 6);
    EXPECT_EQ(a.loupeScale(), 1.0);
    EXPECT_EQ(a.aperture(), 1);
    EXPECT_TRUE(a.showLoupeGrid());
    EXPECT_TRUE(a.loupeChrome());
    EXPECT_FALSE(a.matchTokens());
    EXPECT_EQ(a.tokenCopyStyle(), TokenCopyStyle::name);
    EXPECT_EQ(a.defaultFormatID(), "hex");
    EXPECT_TRUE(a.smartFormat().isEnabled);
    EXPECT_EQ(a.smartFormat().rules, SmartFormatRules::defaultRules());
    // The list is compared with its order, so moving an entry in the default readout would fail
    // here too.
    EXPECT_EQ(a.readoutFormatIDs(), (QStringList{"hex", "css-rgb", "css-hsl", "css-oklch"}));
    EXPECT_EQ(a.profileOverride(), ProfileOverride::display);
    EXPECT_TRUE(a.showP3Readout());
    EXPECT_FALSE(a.dockEnabled());
    EXPECT_EQ(a.dockOrientation(), DockOrientation::horizontal);
    EXPECT_FALSE(a.dockCenter());
    EXPECT_TRUE(a.dockPaletteIDs().isEmpty());
    EXPECT_EQ(a.dockSwatchSize(), 16.0);
    EXPECT_EQ(a.historyLimit(), 200);
    EXPECT_FALSE(a.hasCompletedOnboarding());
    EXPECT_TRUE(a.automaticUpdates());
    EXPECT_FALSE(a.figmaBridge());
    // Reading writes nothing, not even the defaults.
    EXPECT_TRUE(s.storage->writes.isEmpty());
}

// Each setter gets a value that differs from its default, so a preference that was not stored
// would show up as its default in the second object.
TEST(AppSettings, EveryPreferenceRoundTripsThroughTheFileStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Key code 0 is a real key here and must come back as such, not be taken for a missing
    // shortcut.
    const KeyCombo pick{0, KeyCombo::command | KeyCombo::shift};
    SmartFormatRules rules(false, {{"com.jetbrains.", "css-oklch"}});
    {
        // The inner scope destroys the first settings and store before the second pair opens the
        // folder, so what b reads has to come from what was left there.
        UserDefaults defaults(std::make_shared<FileDefaultsStorage>(dir.path()), domain);
        // No login item or appearance object is passed, so the setters for launch at login and
        // appearance must also work without them.
        AppSettings a(defaults);
        a.setAppearance(AppAppearance::dark);
        a.setPickHotKey(pick);
        a.setDockHotKey(std::nullopt);
        a.setLaunchAtLogin(true);
        a.setCopyOnPick(false);
        a.setShowHUD(false);
        a.setAddPicksToHistory(false);
        a.setPlaySound(false);
        a.setVisionSimulation(ColorVision::tritanopia);
        a.setSoundPack("glass");
        a.setMenuBarIcon(MenuBarIcon::lastPick);
        a.setPopoverOpacity(0.35);
        a.setPickerMode(PickerMode::system);
        a.setLoupeZoom(12);
        a.setLoupeScale(1.5);
        a.setAperture(5);
        a.setShowLoupeGrid(false);
        a.setLoupeChrome(false);
        a.setMatchTokens(true);
        a.setTokenCopyStyle(TokenCopyStyle::tailwind);
        a.setDefaultFormatID("css-oklch");
        a.setSmartFormat(rules);
        a.setReadoutFormatIDs({"css-rgb"});
        a.setProfileOverride(ProfileOverride::displayP3);
        a.setShowP3Readout(false);
        a.setDockEnabled(true);
        a.setDockOrientation(DockOrientation::vertical);
        // Ten, -20.25 and their text forms convert without rounding, which lets the checks below
        // compare the coordinates exactly.
        a.setDockCenter(QPointF(10, -20.25));
        // The ids go in with idB first, so a store or reader that sorted them would be noticed.
        a.setDockPaletteIDs({idB, idA});
        a.setDockSwatchSize(24);
        a.setHistoryLimit(50);
        a.setHasCompletedOnboarding(true);
        a.setAutomaticUpdates(false);
        a.setFigmaBridge(true);
    }
    // The next launch: a new store over the same folder.
    UserDefaults defaults(std::make_shared<FileDefaultsStorage>(dir.path()), domain);
    AppSettings b(defaults);
    EXPECT_EQ(b.appearance(), AppAppearance::dark);
    EXPECT_EQ(b.pickHotKey(), pick);
    EXPECT_EQ(b.dockHotKey(), std::nullopt);
    EXPECT_TRUE(b.launchAtLogin());
    EXPECT_FALSE(b.copyOnPick());
    EXPECT_FALSE(b.showHUD());
    EXPECT_FALSE(b.addPicksToHistory());
    EXPECT_FALSE(b.playSound());
    EXPECT_EQ(b.visionSimulation(), ColorVision::tritanopia);
    EXPECT_EQ(b.soundPack(), "glass");
    EXPECT_EQ(b.menuBarIcon(), MenuBarIcon::lastPick);
    EXPECT_EQ(b.popoverOpacity(), 0.35);
    EXPECT_EQ(b.pickerMode(), PickerMode::system);
    EXPECT_EQ(b.loupeZoom(), 12);
    EXPECT_EQ(b.loupeScale(), 1.5);
    EXPECT_EQ(b.aperture(), 5);
    EXPECT_FALSE(b.showLoupeGrid());
    EXPECT_FALSE(b.loupeChrome());
    EXPECT_TRUE(b.matchTokens());
    EXPECT_EQ(b.tokenCopyStyle(), TokenCopyStyle::tailwind);
    EXPECT_EQ(b.defaultFormatID(), "css-oklch");
    EXPECT_EQ(b.smartFormat(), rules);
    EXPECT_EQ(b.readoutFormatIDs(), QStringList{"css-rgb"});
    EXPECT_EQ(b.profileOverride(), ProfileOverride::displayP3);
    EXPECT_FALSE(b.showP3Readout());
    EXPECT_TRUE(b.dockEnabled());
    EXPECT_EQ(b.dockOrientation(), DockOrientation::vertical);
    ASSERT_TRUE(b.dockCenter());
    EXPECT_EQ(b.dockCenter()->x(), 10.0);
    EXPECT_EQ(b.dockCenter()->y(), -20.25);
    EXPECT_EQ(b.dockPaletteIDs(), (QList<QUuid>{idB, idA}));
    EXPECT_EQ(b.dockSwatchSize(), 24.0);
    EXPECT_EQ(b.historyLimit(), 50);
    EXPECT_TRUE(b.hasCompletedOnboarding());
    EXPECT_FALSE(b.automaticUpdates());
    EXPECT_TRUE(b.figmaBridge());

    // Write forms, by kind.
    EXPECT_EQ(defaults.object("loupeZoom").typeId(), QMetaType::LongLong);
    // The file must keep number kinds apart: the dock size was set to the whole number 24 and
    // still has to return as a double, while the zoom of 12 returns as a 64-bit integer.
    EXPECT_EQ(defaults.object("dockSwatchSize").typeId(), QMetaType::Double);
    EXPECT_EQ(defaults.object("copyOnPick").typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults.object("appearance"), QVariant(QStringLiteral("dark")));
    EXPECT_EQ(defaults.data("dockHotKey"), QByteArray()); // cleared, not removed
    // A whole coordinate is written with a trailing ".0", so 10 becomes "10.0".
    EXPECT_EQ(defaults.string("dockCenter"), "10.0,-20.25");
    // Ids are stored in upper case without braces. QUuid::toString gives lower case, so its result
    // alone would not match this form.
    EXPECT_EQ(defaults.stringArray("dockPaletteIDs"),
              (QStringList{"0E984725-C51C-4BF4-9960-E1C80E27ABA0", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}));
}

// copyOnPick defaults to true, so the false results are the telling ones: they appear only when
// the stored value was accepted. The integer 2, 0.5, the text "no" and the bytes "0" are rejected
// and end in the default, not in a conversion to true.
TEST(AppSettings, FlagsWithADefaultAcceptOnlyBooleansAndExactZeroOrOne) {
    const struct {
        QVariant stored;
        bool expected;
    } cases[] = {
        {QVariant(false), false},        {QVariant(qint64(0)), false},      {QVariant(qint64(1)), true},
        {QVariant(0.0), false},          {QVariant(qint64(2)), true},       {QVariant(0.5), true},
        {QVariant(QString("no")), true}, {QVariant(QByteArray("0")), true},
    };
    for (const auto& c : cases) {
        Seeded s({{"copyOnPick", c.stored}});
        EXPECT_EQ(s.settings->copyOnPick(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(AppSettings, PlainFlagsUseTheStoresBooleanReading) {
    // Flags that default to false read more loosely: 5 and "YES" count as true, while bytes
    // holding "1" do not. The temporary Seeded lives until the end of the full expression, so the
    // settings pointer stays valid during the call.
    EXPECT_TRUE(Seeded({{"launchAtLogin", qint64(5)}}).settings->launchAtLogin());
    EXPECT_TRUE(Seeded({{"dockEnabled", QString("YES")}}).settings->dockEnabled());
    EXPECT_FALSE(Seeded({{"figmaBridge", QString("no")}}).settings->figmaBridge());
    EXPECT_FALSE(Seeded({{"matchTokens", QByteArray("1")}}).settings->matchTokens());
}

TEST(AppSettings, NumbersOfTheWrongKindFallBackToTheDefault) {
    // Whole numbers cross between kinds: 8.0 reads as zoom 8 and the integer 2 as scale 2.0. A
    // fraction such as 2.5 does not fit an integer preference, and texts and booleans are not
    // taken as numbers, so those give the defaults 1, 200, 16.0 and 0.0.
    Seeded integral({{"loupeZoom", 8.0},
                     {"aperture", 2.5},
                     {"historyLimit", QString("50")},
                     {"loupeScale", qint64(2)},
                     {"dockSwatchSize", QString("20")},
                     {"popoverOpacity", true}});
    EXPECT_EQ(integral.settings->loupeZoom(), 8);
    EXPECT_EQ(integral.settings->aperture(), 1);
    EXPECT_EQ(integral.settings->historyLimit(), 200);
    EXPECT_EQ(integral.settings->loupeScale(), 2.0);
    EXPECT_EQ(integral.settings->dockSwatchSize(), 16.0);
    EXPECT_EQ(integral.settings->popoverOpacity(), 0.0);
    // Neither value survives conversion. 1e300 is far beyond any integer type, and
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so it is refused instead
    // of being rounded to its neighbour.
    Seeded huge({{"loupeZoom", 1e300}, {"loupeScale", qint64(9007199254740993)}});
    EXPECT_EQ(huge.settings->loupeZoom(), 6);
    EXPECT_EQ(huge.settings->loupeScale(), 1.0);
}

TEST(AppSettings, TextsListsAndChoicesOfTheWrongKindFallBack) {
    // One entry of the wrong type rejects the whole readout list rather than just that entry.
    // Choices match by exact case: "System" and "Dark" fall back, while "tritanopia" and "sRGB"
    // are accepted.
    Seeded s({{"soundPack", qint64(3)},
              {"readoutFormatIDs", QVariantList{QString("hex"), qint64(1)}},
              {"pickerMode", QString("System")},
              {"appearance", QString("Dark")},
              {"visionSimulation", QString("tritanopia")},
              {"tokenCopyStyle", QString("less")},
              {"profileOverride", QString("sRGB")}});
    EXPECT_EQ(s.settings->soundPack(), "mechanical");
    EXPECT_EQ(s.settings->readoutFormatIDs(), AppSettings::defaultReadoutFormatIDs());
    EXPECT_EQ(s.settings->pickerMode(), PickerMode::loupe);
    EXPECT_EQ(s.settings->appearance(), AppAppearance::system);
    EXPECT_EQ(s.settings->visionSimulation(), ColorVision::tritanopia);
    EXPECT_EQ(s.settings->tokenCopyStyle(), TokenCopyStyle::name);
    EXPECT_EQ(s.settings->profileOverride(), ProfileOverride::sRGB);
    // An empty list is a valid choice and stays empty; it must not be mistaken for a missing one
    // and replaced by the four defaults.
    EXPECT_EQ(Seeded({{"readoutFormatIDs", QVariantList{}}}).settings->readoutFormatIDs(), QStringList());
}

TEST(AppSettings, LegacyKeysAreReadButNeverRewritten) {
    Seeded chip({{"menuBarChip", true}});
    EXPECT_EQ(chip.settings->menuBarIcon(), MenuBarIcon::lastPick);
    EXPECT_EQ(chip.defaults.object("menuBarChip"), QVariant(true));
    EXPECT_TRUE(chip.storage->writes.isEmpty());
    // An unknown menuBarIcon value counts as absent, so the old menuBarChip key decides, and there
    // the integer 1 is enough for true.
    EXPECT_EQ(Seeded({{"menuBarIcon", QString("bogus")}, {"menuBarChip", qint64(1)}}).settings->menuBarIcon(),
              MenuBarIcon::lastPick);
    // A valid new key wins over the old one, even when the old one says otherwise.
    EXPECT_EQ(Seeded({{"menuBarIcon", QString("monochrome")}, {"menuBarChip", true}}).settings->menuBarIcon(),
              MenuBarIcon::monochrome);
    // The old key is read more strictly than the plain flags: the text "true" does not switch it
    // on.
    EXPECT_EQ(Seeded({{"menuBarChip", QString("true")}}).settings->menuBarIcon(), MenuBarIcon::monochrome);

    // Among the old dockEdge values, exactly "left" and "right" give vertical; "bottom" and the
    // capitalised "Left" give horizontal. The old key has a say only if dockOrientation is missing
    // or unknown, as with "diagonal" plus "right", which ends in vertical.
    const struct {
        QVariantMap stored;
        DockOrientation expected;
    } docks[] = {
        {{{"dockEdge", QString("left")}}, DockOrientation::vertical},
        {{{"dockEdge", QString("right")}}, DockOrientation::vertical},
        {{{"dockEdge", QString("bottom")}}, DockOrientation::horizontal},
        {{{"dockEdge", QString("Left")}}, DockOrientation::horizontal},
        {{{"dockOrientation", QString("horizontal")}, {"dockEdge", QString("left")}},
         DockOrientation::horizontal},
        {{{"dockOrientation", QString("diagonal")}, {"dockEdge", QString("right")}},
         DockOrientation::vertical},
    };
    for (const auto& d : docks) {
        Seeded s(d.stored);
        EXPECT_EQ(s.settings->dockOrientation(), d.expected);
        // The static reader works on the defaults without a settings object, and its answer has to
        // agree with the getter's.
        EXPECT_EQ(AppSettings::storedDockOrientation(s.defaults), d.expected);
    }
}

TEST(AppSettings, DockCenterNeedsExactlyTwoNumbers) {
    // Pieces that are empty or not numbers are dropped first, and exactly two must then remain.
    // "10,x,20" gives (10, 20) and ",3,,4," gives (3, 4), while "10,20,30" has one too many. A
    // space spoils a piece, so " 1,2" is left with just the 2 and fails.
    const struct {
        const char* text;
        std::optional<QPointF> expected;
    } cases[] = {
        {"10,20", QPointF(10, 20)}, {"10,20,30", std::nullopt}, {"10,x,20", QPointF(10, 20)},
        {"5", std::nullopt},        {",3,,4,", QPointF(3, 4)},  {"-1.5e2,+7", QPointF(-150, 7)},
        {" 1,2", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto point = AppSettings::parseDockCenter(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, since the lines below dereference both optionals. The
        // coordinates are compared one by one because QPointF's own equality is approximate.
        ASSERT_EQ(point.has_value(), c.expected.has_value()) << c.text;
        if (point) {
            EXPECT_EQ(point->x(), c.expected->x()) << c.text;
            EXPECT_EQ(point->y(), c.expected->y()) << c.text;
        }
    }
    EXPECT_FALSE(Seeded({{"dockCenter", qint64(5)}}).settings->dockCenter());
    // Plain whole numbers gain ".0", 0.1 keeps its short form, and a number written with an
    // exponent, such as 1e+21, gets no ".0".
    EXPECT_EQ(AppSettings::dockCenterText(QPointF(100, 0.1)), "100.0,0.1");
    EXPECT_EQ(AppSettings::dockCenterText(QPointF(-3, 1e21)), "-3.0,1e+21");
}

TEST(AppSettings, DockPaletteIdsKeepTheValidOnesInOrder) {
    // A bad text is skipped without spoiling the rest of the list, unlike in the readout formats.
    // Lower-case ids are accepted although they are written in upper case, and idA, stored here
    // with and without braces, must appear once in the result.
    Seeded s({{"dockPaletteIDs",
               QVariantList{idB.toString(QUuid::WithoutBraces), QString("not-a-uuid"),
                            idA.toString(QUuid::WithBraces), idA.toString(QUuid::WithoutBraces)}}});
    EXPECT_EQ(s.settings->dockPaletteIDs(), (QList<QUuid>{idB, idA}));
    EXPECT_TRUE(Seeded({{"dockPaletteIDs", QVariantList{qint64(1)}}}).settings->dockPaletteIDs().isEmpty());
}

TEST(AppSettings, ShortcutReadingTellsMissingFromClearedFromBroken) {
    // Empty bytes mean the user cleared the shortcut. Bytes that cannot be read in full, such as
    // JSON without modifiers, also give no shortcut instead of bringing the default back.
    EXPECT_EQ(Seeded({{"pickHotKey", QByteArray()}}).settings->pickHotKey(), std::nullopt);
    EXPECT_EQ(Seeded({{"pickHotKey", QByteArray("{\"keyCode\":8}")}}).settings->pickHotKey(), std::nullopt);
    EXPECT_EQ(Seeded({{"pickHotKey", QByteArray("garbage")}}).settings->pickHotKey(), std::nullopt);
    // Not data at all reads as missing: the default.
    EXPECT_EQ(Seeded({{"pickHotKey", QString("{\"keyCode\":1,\"modifiers\":0}")}}).settings->pickHotKey(),
              AppSettings::defaultPickHotKey());
    // Zero modifiers is a complete value; it is the absence of the field that makes a shortcut
    // unreadable.
    EXPECT_EQ(Seeded({{"dockHotKey", QByteArray("{\"keyCode\":1,\"modifiers\":0}")}}).settings->dockHotKey(),
              (KeyCombo{1, 0}));
}

TEST(AppSettings, SmartFormatFailuresEndInTheDefaultRules) {
    // Empty bytes mean the default here, not "cleared" as for shortcuts. A partly usable object is
    // not merged either: with isEnabled false but no rules, the result is the whole default, which
    // is enabled.
    for (const QVariant& stored : {QVariant(QByteArray()), QVariant(QByteArray("{\"isEnabled\":false}")),
                                   QVariant(QByteArray("[]")), QVariant(QString("{}"))}) {
        EXPECT_EQ(Seeded({{"smartFormat", stored}}).settings->smartFormat(),
                  AppSettings::defaultSmartFormat());
    }
    // Disabled with no rules at all is still a complete value and must not be confused with the
    // failures above.
    const SmartFormatRules off(false, {});
    EXPECT_EQ(Seeded({{"smartFormat", off.toJSONData()}}).settings->smartFormat(), off);
    // Rules a user saved stay as saved, even with keys the built-in list no longer has.
    const SmartFormatRules saved(
        true, {{"com.apple.dt.Xcode", "swiftui"}, {"com.google.android.studio", "android-argb"}});
    EXPECT_EQ(Seeded({{"smartFormat", saved.toJSONData()}}).settings->smartFormat(), saved);
}

TEST(AppSettings, EveryAssignmentWritesButOnlyChangesNotify) {
    Seeded s;
    AppSettings& a = *s.settings;
    QSignalSpy zoom(&a, &AppSettings::loupeZoomChanged);
    QSignalSpy center(&a, &AppSettings::dockCenterChanged);
    // 6 is already the default, so this call writes without notifying. The first 8 is a change and
    // the second is not, which makes three writes and one signal.
    a.setLoupeZoom(6);
    a.setLoupeZoom(8);
    a.setLoupeZoom(8);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(s.storage->writes.count({domain, "loupeZoom"}), 3);
    a.setDockCenter(QPointF(1, 2));
    a.setDockCenter(QPointF(1, 2));
    // Clearing the centre is the second change after the first point. It removes the key, whereas
    // a cleared shortcut leaves empty bytes behind, because a missing centre already means none.
    a.setDockCenter(std::nullopt);
    EXPECT_EQ(center.count(), 2);
    EXPECT_FALSE(s.defaults.containsForTesting("dockCenter"));

    // Side effects repeat with every assignment.
    a.setLaunchAtLogin(false);
    a.setLaunchAtLogin(false);
    EXPECT_EQ(s.loginItem.unregisterCalls, 2);
    // System is already the current value, yet it is applied again. The single entry in the list
    // also shows that building the settings applied nothing by itself.
    a.setAppearance(AppAppearance::system);
    EXPECT_EQ(s.appearance.applied, QList<ColorScheme>{ColorScheme::system});
}

TEST(AppSettings, AnObserverAssigningAgainIsNotOverwritten) {
    Seeded s;
    AppSettings& a = *s.settings;
    // The observer runs inside setHistoryLimit(3), before that call returns, and assigns 10 from
    // there. The outer call must therefore have stored its value before it signals: writing 3
    // afterwards would undo the 10. The nested signal stops there, since 10 is not below 10.
    QObject::connect(&a, &AppSettings::historyLimitChanged, &a, [&] {
        if (a.historyLimit() < 10) a.setHistoryLimit(10);
    });
    a.setHistoryLimit(3);
    EXPECT_EQ(a.historyLimit(), 10);
    EXPECT_EQ(s.defaults.integerForTesting("historyLimit"), 10);
}

TEST(AppSettings, AClearedShortcutStaysClearedAtTheNextLaunch) {
    Seeded s;
    s.settings->setPickHotKey(std::nullopt);
    EXPECT_EQ(s.defaults.data("pickHotKey"), QByteArray());
    // A second object over the same defaults plays the next launch. The dock shortcut was not
    // touched, so it still reads as its default, which tells a cleared key from a missing one.
    AppSettings next(s.defaults);
    EXPECT_EQ(next.pickHotKey(), std::nullopt);
    EXPECT_EQ(next.dockHotKey(), AppSettings::defaultDockHotKey());
}

TEST(AppSettings, ResetToDefaultsClearsTheDomainButKeepsTheMigrationMark) {
    // None of these four keys is set through an AppSettings setter in this test. The reset has to
    // treat them differently: the first two survive and the last two go.
    Seeded s({{"migratedBundleID", true},
              {"seededSevrantaPalette", true},
              {"installPingSent", true},
              {"gridZoom", 1.25}});
    AppSettings& a = *s.settings;
    a.setAppearance(AppAppearance::dark);
    a.setLaunchAtLogin(true);
    a.setLoupeZoom(9);
    // Drops the dark entry recorded by setAppearance, and the spies are created after the changes,
    // so everything counted below comes from the reset alone.
    s.appearance.applied.clear();
    QSignalSpy zoom(&a, &AppSettings::loupeZoomChanged);
    QSignalSpy sound(&a, &AppSettings::soundPackChanged);

    a.resetToDefaults();

    EXPECT_EQ(a.appearance(), AppAppearance::system);
    EXPECT_EQ(s.appearance.applied, QList<ColorScheme>{ColorScheme::system});
    EXPECT_FALSE(a.launchAtLogin());
    // The reset must reach the login item too; restoring just the stored flag would leave the app
    // registered.
    EXPECT_FALSE(s.loginItem.registered);
    EXPECT_EQ(a.loupeZoom(), 6);
    EXPECT_EQ(zoom.count(), 1);
    // The sound pack was still at its default, so the reset writes it without a change signal.
    EXPECT_EQ(sound.count(), 0);
    // Onboarding is the exception to the defaults: a fresh store reads false, but a reset leaves
    // it true, in memory and in the store.
    EXPECT_TRUE(a.hasCompletedOnboarding());
    EXPECT_TRUE(s.defaults.boolValue("hasCompletedOnboarding"));
    EXPECT_FALSE(s.defaults.containsForTesting("installPingSent"));
    EXPECT_FALSE(s.defaults.containsForTesting("gridZoom"));
    // Without the mark the next launch would migrate the old preferences
    // back over the reset.
    EXPECT_EQ(s.defaults.object("migratedBundleID"), QVariant(true));
    // Without this one the next launch would add a deleted starter palette again.
    EXPECT_EQ(s.defaults.object("seededSevrantaPalette"), QVariant(true));
    // Every preference is written again.
    EXPECT_EQ(s.defaults.data("pickHotKey"), AppSettings::defaultPickHotKey().toJson());
    EXPECT_EQ(s.defaults.integerForTesting("historyLimit"), 200);
    EXPECT_FALSE(s.defaults.containsForTesting("dockCenter"));

    Seeded fresh;
    // The two marks are carried over only if they were there. A reset on a fresh store must not
    // create them, as that would claim steps that have not happened.
    fresh.settings->resetToDefaults();
    EXPECT_FALSE(fresh.defaults.containsForTesting("migratedBundleID"));
    EXPECT_FALSE(fresh.defaults.containsForTesting("seededSevrantaPalette"));
}

TEST(AppSettings, PartialResetsLeaveTheirShortcutsAlone) {
    QTemporaryDir dir;
    UserDefaults defaults(std::make_shared<FileDefaultsStorage>(dir.path()), domain);
    AppSettings a(defaults);
    // Both shortcuts get a value that differs from their defaults, so a partial reset that touched
    // either one would be noticed.
    const KeyCombo custom{1, KeyCombo::control};
    a.setPickHotKey(custom);
    a.setDockHotKey(custom);
    a.setProfileOverride(ProfileOverride::sRGB);
    a.setShowP3Readout(false);
    a.setPickerMode(PickerMode::system);
    a.setTokenCopyStyle(TokenCopyStyle::cssVar);
    a.setDockEnabled(true);
    a.setDockCenter(QPointF(5, 5));
    a.setDockPaletteIDs({idA});
    a.setDockSwatchSize(30);

    // The picker reset covers the mode and token copy style but leaves the colour profile, the P3
    // readout and the dock as they were.
    a.resetPicker();
    EXPECT_EQ(a.pickerMode(), PickerMode::loupe);
    EXPECT_EQ(a.tokenCopyStyle(), TokenCopyStyle::name);
    EXPECT_EQ(a.pickHotKey(), custom);
    EXPECT_EQ(a.profileOverride(), ProfileOverride::sRGB);
    EXPECT_FALSE(a.showP3Readout());
    EXPECT_TRUE(a.dockEnabled());

    // The dock reset clears position, palettes and size and switches the dock off, while its
    // shortcut stays custom.
    a.resetDock();
    EXPECT_FALSE(a.dockEnabled());
    EXPECT_FALSE(a.dockCenter());
    EXPECT_TRUE(a.dockPaletteIDs().isEmpty());
    EXPECT_EQ(a.dockSwatchSize(), 16.0);
    EXPECT_EQ(a.dockHotKey(), custom);
    // The scratch domain the defaults come from is never written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"app.tessik.json"});
}

TEST(AppSettings, AFailingLoginItemIsLoggedAndTheChoiceKept) {
    Seeded s;
    // Makes the double report this text as the reason when registering fails; it reappears at the
    // end of the log line.
    s.loginItem.failure = "no session bus";
    ::testing::internal::CaptureStderr();
    s.settings->setLaunchAtLogin(true);
    // Ends the capture and restores stderr before the checks, so their own output does not mix
    // with the logged text.
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The failure does not roll back the choice: both the getter and the store keep true.
    EXPECT_TRUE(s.settings->launchAtLogin());
    EXPECT_EQ(s.defaults.object("launchAtLogin"), QVariant(true));
    EXPECT_EQ(err, "[Tessik] ERROR Launch at login failed: no session bus\n");
}

} // namespace
} // namespace tessik

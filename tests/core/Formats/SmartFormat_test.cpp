/*
 * Checks the rules that choose a copy format from the identifier of an application.
 * `SmartFormatRules` holds a switch and a map from identifiers to format ids, and
 * `formatIDForBundleID` answers with a format id or with nothing. An exact key is tried first,
 * then the longest key that ends in a dot and begins the identifier. The last test takes the same
 * data through JSON and back, including input that must be refused.
 */
#include "Formats/SmartFormat.h"
#include "Palettes/NameBound.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tessik;

namespace {
// Builds a rule set from literals. The rules are on unless a test says otherwise, and a repeated
// key keeps its last value.
SmartFormatRules rules(std::initializer_list<std::pair<const char*, const char*>> entries,
                       bool enabled = true) {
    SmartFormatRules r;
    r.isEnabled = enabled;
    for (const auto& [key, value] : entries)
        r.rules.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return r;
}

// Wraps the literal for the call, which takes an optional string; a test for a missing identifier
// calls the method itself with `nullopt`.
std::optional<QString> lookup(const SmartFormatRules& r, const char* id) {
    return r.formatIDForBundleID(QString::fromUtf8(id));
}
} // namespace

TEST(SmartFormatRules, DefaultRules) {
    const SmartFormatRules r(true, SmartFormatRules::defaultRules());
    // The Android IDE by the window class it has on Linux; no rule for an
    // IDE that never runs here.
    EXPECT_EQ(lookup(r, "jetbrains-studio"), QStringLiteral("android-argb"));
    // No match gives an empty result and not a default format, so the caller decides what to use
    // then.
    EXPECT_FALSE(lookup(r, "com.apple.dt.Xcode").has_value());
    EXPECT_FALSE(lookup(r, "com.apple.Terminal").has_value());
    EXPECT_FALSE(r.formatIDForBundleID(std::nullopt).has_value());
    EXPECT_EQ(SmartFormatRules::defaultRules().size(), 1);
    // The display names are separate from the rules: 18 identifiers have a name, but just one has
    // a default rule. Some keys are prefixes, such as "com.jetbrains.", which stands for a whole
    // family.
    EXPECT_EQ(SmartFormatRules::knownNames().value(QStringLiteral("jetbrains-studio")),
              QStringLiteral("Android Studio"));
    EXPECT_EQ(SmartFormatRules::knownNames().size(), 18);
    EXPECT_EQ(SmartFormatRules::knownNames().value(QStringLiteral("com.jetbrains.")),
              QStringLiteral("JetBrains IDEs"));
    EXPECT_EQ(SmartFormatRules::knownNames().value(QStringLiteral("com.linear")), QStringLiteral("Linear"));
}

TEST(SmartFormatRules, DisabledRulesYieldNothing) {
    // The same map finds a format for this identifier in the test above, so the empty result here
    // comes from the switch alone.
    const SmartFormatRules r(false, SmartFormatRules::defaultRules());
    EXPECT_FALSE(lookup(r, "jetbrains-studio").has_value());
}

TEST(SmartFormatRules, ExactThenLongestPrefix) {
    // An empty `expected` means that no rule may match. Each row carries its own rule set, so rows
    // can be added or moved freely.
    struct Case {
        SmartFormatRules rules;
        const char* id;
        std::optional<const char*> expected;
    };
    // A final dot makes a key a prefix; without it the key matches just itself, so "com.jetbrains"
    // misses "com.jetbrains.intellij". For "com.apple.dt.Xcode" both "com.apple." (10 characters)
    // and "com.apple.dt." (13) fit, and the longer one wins. For "com.apple.SafariTechPreview" the
    // dotless "com.apple.Safari" doesn't count, which leaves "hex". Case matters, and the format
    // id is returned even when it names no known format, as with "custom-deadbeef".
    const Case cases[] = {
        {rules({{"com.jetbrains.", "css-oklch"}}), "com.jetbrains.intellij", "css-oklch"},
        {rules({{"com.jetbrains.", "css-oklch"}}), "com.jetbrainsx.tool", std::nullopt},
        {rules({{"com.jetbrains.", "css-oklch"}}), "com.jetbrains.", "css-oklch"},
        {rules({{"com.jetbrains", "css-oklch"}}), "com.jetbrains.intellij", std::nullopt},
        {rules({{"com.jetbrains", "css-oklch"}}), "com.jetbrains", "css-oklch"},
        {rules({{"com.apple.", "hex"}, {"com.apple.dt.", "swiftui"}}), "com.apple.dt.Xcode", "swiftui"},
        {rules({{"com.apple.", "hex"}, {"com.apple.dt.", "swiftui"}}), "com.apple.Safari", "hex"},
        {rules({{"com.apple.dt.", "swiftui"}, {"com.apple.", "hex"}}), "com.apple.dt.Xcode", "swiftui"},
        {rules({{"com.apple.", "hex"}, {"com.apple.Safari", "css-rgb"}}), "com.apple.Safari", "css-rgb"},
        {rules({{"com.apple.", "hex"}, {"com.apple.Safari", "css-rgb"}}), "com.apple.SafariTechPreview",
         "hex"},
        {rules({{"com.apple.dt.xcode", "swiftui"}}), "com.apple.dt.Xcode", std::nullopt},
        {rules({{"COM.apple.", "hex"}}), "com.apple.Notes", std::nullopt},
        {rules({{"com.gone", "custom-deadbeef"}}), "com.gone", "custom-deadbeef"},
        {rules({{"", "hex"}}), "", "hex"},
        {rules({{".", "hex"}}), "anything", std::nullopt},
        {rules({{"org.", "hex"}}), "org", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = c.rules.formatIDForBundleID(QString::fromUtf8(c.id));
        if (c.expected) {
            EXPECT_EQ(got, QString::fromUtf8(*c.expected)) << c.id;
        } else {
            EXPECT_FALSE(got.has_value()) << c.id << " gave " << qPrintable(got.value_or(QString()));
        }
    }
}

TEST(SmartFormatRules, JSONForm) {
    // The switch is off in this sample, so a reader that ignored the stored flag and assumed true
    // would fail the round trip.
    const SmartFormatRules r = rules({{"com.jetbrains.", "css-oklch"}, {"org.gimp.GIMP", "hex"}}, false);
    const QByteArray data = r.toJSONData();
    // The data is compact JSON on a single line.
    EXPECT_FALSE(data.contains('\n'));
    const QJsonObject json = QJsonDocument::fromJson(data).object();
    EXPECT_EQ(json.value(QStringLiteral("isEnabled")), QJsonValue(false));
    EXPECT_EQ(json.value(QStringLiteral("rules")).toObject().value(QStringLiteral("org.gimp.GIMP")),
              QJsonValue("hex"));
    EXPECT_EQ(SmartFormatRules::fromJSONData(data), r);
    EXPECT_EQ(qHash(*SmartFormatRules::fromJSONData(data)), qHash(r));

    // Decoding is all or nothing. A missing key, a wrong type, a root that isn't an object or text
    // that isn't JSON gives an empty result, and one rule with a number for its format id ({"a":
    // 1}) discards the whole set. Unknown extra keys are ignored, as the check after the loop
    // shows.
    for (const char* bad : {R"({"isEnabled": true})", R"({"rules": {}})",
                            R"({"isEnabled": "yes", "rules": {}})", R"({"isEnabled": true, "rules": []})",
                            R"({"isEnabled": true, "rules": {"a": 1}})", "[]", "not json", ""})
        EXPECT_FALSE(SmartFormatRules::fromJSONData(QByteArray(bad)).has_value()) << bad;
    EXPECT_EQ(SmartFormatRules::fromJSONData(R"({"isEnabled": true, "rules": {}, "extra": 1})"),
              SmartFormatRules(true, {}));
    // An identifier of megabytes from an edited preferences file is kept as long as a name may be.
    const QString huge(3 * NameBound::maximumLength, QLatin1Char('a'));
    // The key is three times the permitted length. It is cut to the limit on reading, and the rule
    // is kept rather than refused.
    const auto read =
        SmartFormatRules::fromJSON(QJsonObject{{"isEnabled", true}, {"rules", QJsonObject{{huge, "hex"}}}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rules.firstKey(), huge.left(NameBound::maximumLength));
    // Equality must cover both the format ids and the switch; the keys are the same in both
    // comparisons.
    EXPECT_NE(rules({{"a.", "hex"}}), rules({{"a.", "css-rgb"}}));
    EXPECT_NE(rules({{"a.", "hex"}}, true), rules({{"a.", "hex"}}, false));
}

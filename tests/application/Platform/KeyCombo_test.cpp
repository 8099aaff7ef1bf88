/*
 * Pins down how a key code and a modifier mask are shown, compared, stored as JSON and derived
 * from Qt key events. The tests share four modifier flags and need no window or event loop, since
 * they work on plain values. Command stands for Ctrl on Linux, both in the text shown and in what
 * Qt reports, while control stands for Super, Qt's Meta.
 */
#include "Platform/KeyCombo.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

constexpr std::uint64_t cmd = KeyCombo::command, opt = KeyCombo::option, ctl = KeyCombo::control,
                        sft = KeyCombo::shift;

// Modifiers come out in the fixed order Super, Ctrl, Alt, Shift, whatever order the flags are
// combined in. A code without a name falls back to its number, as 200 does.
TEST(KeyCombo, DisplayStringNamesModifiersTheLinuxWay) {
    const struct {
        KeyCombo combo;
        const char* text;
    } cases[] = {
        {{8, opt | cmd}, "Ctrl+Alt+C"},
        {{2, opt | cmd}, "Ctrl+Alt+D"},
        {{36, cmd}, "Ctrl+Return"},
        {{49, ctl | opt | sft | cmd}, "Super+Ctrl+Alt+Shift+Space"},
        {{200, 0}, "Key 200"},
        // Bits other than the four flags are not shown.
        {{0, cmd | 0x1}, "Ctrl+A"},
        {{42, sft}, "Shift+\\"},
        {{123, 0}, "Left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.combo.displayString(), QString::fromUtf8(c.text)) << c.text;
}

// The codes follow neither the alphabet nor the digits (A is 0, Z is 6, 9 is 25, 0 is 29), so a
// name can't be computed from its code by an offset.
TEST(KeyCombo, KeyNamesCoverSpecialThenPrintableKeys) {
    EXPECT_EQ(KeyCombo::keyName(0), "A");
    EXPECT_EQ(KeyCombo::keyName(6), "Z");
    EXPECT_EQ(KeyCombo::keyName(29), "0");
    EXPECT_EQ(KeyCombo::keyName(25), "9");
    EXPECT_EQ(KeyCombo::keyName(50), "`");
    EXPECT_EQ(KeyCombo::keyName(39), "'");
    EXPECT_EQ(KeyCombo::keyName(53), "Esc");
    EXPECT_EQ(KeyCombo::keyName(122), "F1");
    EXPECT_EQ(KeyCombo::keyName(111), "F12");
    EXPECT_EQ(KeyCombo::keyName(76), "Key 76"); // keypad Enter has no name
    EXPECT_EQ(KeyCombo::keyName(65535), "Key 65535");
}

TEST(KeyCombo, CarbonModifierMask) {
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((KeyCombo{0, cmd | sft}.carbonModifiersForTesting()), 0x300u);
    EXPECT_EQ((KeyCombo{0, ctl | opt | sft | cmd}.carbonModifiersForTesting()), 0x1B00u);
    EXPECT_EQ((KeyCombo{0, 0x1 | 0x10000}.carbonModifiersForTesting()), 0u);
}

// Two combos can show the same text and still be unequal: the additional 0x100 is left out of the
// display string but counts here.
TEST(KeyCombo, OtherModifierBitsTakePartInEqualityAndHash) {
    const KeyCombo a{8, opt | cmd}, b{8, opt | cmd | 0x100};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (KeyCombo{8, opt | cmd}));
    EXPECT_EQ(qHash(a), qHash(KeyCombo{8, opt | cmd}));
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(KeyCombo, JsonRoundTripsAndWritesBothMembersOnly) {
    const KeyCombo combo{8, opt | cmd};
    EXPECT_EQ(combo.toJson(), QByteArray(R"({"keyCode":8,"modifiers":1572864})"));
    EXPECT_EQ(KeyCombo::fromJson(combo.toJson()), combo);
    EXPECT_EQ(KeyCombo::fromJson(R"({"modifiers":1572864,"keyCode":8})"), combo);
    EXPECT_EQ(KeyCombo::fromJson(R"({"keyCode":65535,"modifiers":0,"extra":true})"), (KeyCombo{65535, 0}));
    // Above 2^53 a double can't hold every integer, so this value survives only if the modifiers
    // never pass through one.
    const KeyCombo big{1, 0x7FFFFFFFFFFFFFFFull};
    EXPECT_EQ(KeyCombo::fromJson(big.toJson()), big);
}

// Order and unknown members are free, but both members must be there as whole numbers in range:
// 65535 is the highest key code taken, and 70000 is refused rather than wrapped.
TEST(KeyCombo, JsonDecodingIsStrict) {
    const char* invalid[] = {
        R"({"keyCode":70000,"modifiers":0})",
        R"({"keyCode":8,"modifiers":-1})",
        R"({"keyCode":8})",
        R"({"modifiers":0})",
        R"({"keyCode":-1,"modifiers":0})",
        R"({"keyCode":"8","modifiers":0})",
        R"({"keyCode":8.5,"modifiers":0})",
        R"({"keyCode":true,"modifiers":0})",
        R"({"keyCode":8,"modifiers":null})",
        R"([8,0])",
        "",
        "not json",
    };
    for (const char* json : invalid)
        EXPECT_FALSE(KeyCombo::fromJson(json).has_value()) << json;
}

TEST(KeyCombo, TranslatesQtKeyEvents) {
    EXPECT_EQ(KeyCombo::keyCodeForQtKey(Qt::Key_C), 8);
    EXPECT_EQ(KeyCombo::keyCodeForQtKey('c'), 8);
    // A shifted symbol gives the key it is typed with, here the one for 1.
    EXPECT_EQ(KeyCombo::keyCodeForQtKey(Qt::Key_Exclam), 18); // Shift+1
    EXPECT_EQ(KeyCombo::keyCodeForQtKey(Qt::Key_QuoteLeft), 50);
    EXPECT_EQ(KeyCombo::keyCodeForQtKey(Qt::Key_Escape), 53);
    EXPECT_EQ(KeyCombo::keyCodeForQtKey(Qt::Key_F5), 96);
    // No key has to be an empty result, as code 0 is already A.
    EXPECT_FALSE(KeyCombo::keyCodeForQtKey(Qt::Key_VolumeUp).has_value());
    EXPECT_EQ(KeyCombo::modifiersForQt(Qt::ControlModifier | Qt::AltModifier), opt | cmd);
    EXPECT_EQ(KeyCombo::modifiersForQt(Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier), ctl | sft);
}

} // namespace
} // namespace tessik

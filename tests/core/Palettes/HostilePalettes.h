#pragma once

// Palettes whose names other tools choke on, shared by the tests that put
// every export kind through the tools that read it.

#include "Formats/ColorFormat.h"
#include "Palettes/Palette.h"

#include <QString>
#include <QStringList>

namespace tessik::testing {

// Colours differ within a palette, so a swatch that comes back can be told
// by its colour.
inline Palette tree(const QString& name, const QStringList& swatches, const QList<Palette>& children = {}) {
    QList<Swatch> list;
    for (const QString& s : swatches)
        list.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(list.size() * 9 % 256, 40, 200), s, "",
                           QDateTime::currentDateTimeUtc()));
    return Palette(QUuid::createUuid(), name, "", list, children, QDateTime::currentDateTimeUtc(),
                   QDateTime::currentDateTimeUtc());
}

// Leading digits at every level, reserved words of every target, names that
// only collide after case conversion, names written as identifiers, non-ASCII
// letters, marks, emoji and names with no letter at all.
inline const QStringList& hostileSwatches() {
    static const QStringList names = {
        "500", "Default", "Class", "Self", "import", "package", "true", "false", "null", "in", "is", "object",
        "fun", "val", "var", "internal", "init", "where", "nil", "Blue500", "Café Crème", "🔥 Fire", "   ", "",
        "½", "1️⃣", "straße", "नमस्ते", "e\u0301clair", "東京", "٣ Ocean", "Ⅻ", "RomanⅫ", "Scripts〇zero",
        "Xⅰ", "a\u200db", "ab", "c\u200cd", "cd", "K\u0915\u093e", "Transparent", "current", "Inherit",
        "unset",
        // A letter of each Unicode version from 12 to 15: kotlinc 2.4 reads names
        // with the tables of Unicode 12, javac 17 with those of 13, Qt with newer.
        "\U0001E100 Hmong", "\U00010E80Yezidi", "\U00030000", "\U00010597_vithkuqi", "\U0001E290 Toto",
        "\U00011F04 Kawi", "x\U0001FBF0", "x\U00016AC0",
        // The code point form of the Yezidi letter above beside the same text
        // typed: in Kotlin u10e80yezidi and U10e80yezidi are one JVM getter.
        "U10e80yezidi",
        // Names written as identifiers, kept as written but for the case of
        // the first letter, one of them what a repeat's number would make,
        // others alike but for that case; leading capitals whose lower case
        // adds a mark, or is a title-case letter's; names of underscores.
        "Red_2", "Red", "Red", "red_2", "brandPrimary", "URLBlue", "RED_TWO", "_private", "__", "_1",
        "\u0130stanbul_x", "\u01C5emal_x"};
    return names;
}

inline QString unit(char16_t u) {
    return QString(QChar(u));
}

// Names that differ only where a lone surrogate, U+FFFD or a control
// character stands: every file makes those valid before it makes names
// unique, so none of the swatches is lost to a repeated key.
inline Palette brokenHalves() {
    const QString ink = "Ink";
    const QStringList names = {ink + unit(0xd800), ink + unit(0xdc00), ink + unit(0xfffd),
                               ink + QChar(0),     ink + "\x01",       ink,
                               ink + " 2"};
    return tree(ink + unit(0xd800), names,
                {tree("Sub" + unit(0xd800), names), tree("Sub" + unit(0xdc00), {"Ink"}),
                 tree("Sub" + unit(0xfffd), {ink + unit(0xdbff)})});
}

// Names over 65,535 bytes of UTF-8, more than a class file holds: letters of
// one, two and four bytes (six in the class file's own UTF-8), two names
// alike in their first 69,999 bytes, accents that must stay on their letter
// where a name is cut, and a palette so long-named that the prefix before
// its numbered swatches fills the name on its own.
inline Palette longNames() {
    const QStringList names = {QString(70000, u'a'),
                               QString(69999, u'b') + "1",
                               QString(69999, u'b') + "2",
                               QString(35000, QChar(0x436)),
                               QString::fromUtf8("\U00010400").repeated(17500),
                               "x" + QString("e\u0301").repeated(33000),
                               "Short"};
    return tree("Long", names, {tree(QString(35000, QChar(0x436)), {"500", "600", "Ink"})});
}

inline QList<Palette> hostilePalettes() {
    const Palette threeD =
        tree("3D", {"Edge", "default", "class"}, {tree("2X", {"Default", "self"}), tree("", {"100"})});
    const QList<Palette> children = {
        tree("Blue", {"500", "Class"}),
        threeD,
        tree("3D", {"Edge"}),
        tree("", {"class", ""}),
        tree("   ", {"100"}),
        tree("Café", {"Crème"}),
        tree("🎨", {"Self"}),
        tree("500", {"Blue"}),
    };
    return {
        tree("2024 Brand", hostileSwatches(), children),
        tree("Brand", hostileSwatches(), children),
        tree("", {"", "   ", "100", "true"}, {tree("9", {"null"})}),
        tree("   ", {"Import", "Package"}, {tree("In", {"Is"})}),
        // Control characters in the comments, where Sass would stop at the NUL.
        tree(QString("Ink") + QChar(0) + "\x01\x1f\x7f" + QChar(0), {"Blue", "500"}),
        // C1 controls in every name: U+009B is a terminal's one-character CSI.
        tree(QString("C1") + QChar(0x9b) + "2J" + QChar(0x80) + QChar(0x9f),
             {QString("Blue") + QChar(0x9b), QString(QChar(0x85))},
             {tree(QString("Sub") + QChar(0x9f), {"x"})}),
        // Lone surrogates, which a JSON file's "\ud800" leaves in a name.
        tree(QString("Lone") + QChar(0xd800), {QString("a") + QChar(0xdc00) + "b", QString(QChar(0xd800))},
             {tree(QString(QChar(0xdc00)), {"x"})}),
        brokenHalves(),
        longNames(),
    };
}

// A user's copy format whose template writes a NUL, other control
// characters, DEL, C1, a noncharacter and a lone surrogate around the colour.
inline ColorFormat hostileFormat() {
    return ColorFormat(QStringLiteral("custom-hostile"), QStringLiteral("Hostile"),
                       QStringLiteral("#{hex}") + QChar(0) + "\x01\x1f\t\x7f\u0085\u009b\u0080\ufffe" +
                           unit(0xdc00) + "\r\n{a}" + QChar(0),
                       QString(), false);
}

} // namespace tessik::testing

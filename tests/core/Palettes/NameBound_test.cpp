#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"
#include "Palettes/NameBoundEdit.h"

#include "DataFolderFixture.h"
#include "Formats/ColorFormat.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/Palette.h"
#include "Palettes/PaletteFileReader.h"
#include "Palettes/ValidUnicode.h"

#include <QFile>
#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tessik {
namespace {

using test::readAllOf;

const QString family =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // 8 units
const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");                        // 4 units
const QString marked = QStringLiteral("e\u0301\u0323\u0302"); // 4 units, one cluster

// A name of at least `units` made of `unit` again and again, after `lead`
// plain letters: where the bound falls, in which cluster, follows from `lead`.
QString repeated(const QString& unit, qsizetype lead, qsizetype units) {
    QString name(lead, u'a');
    while (name.size() < units)
        name += unit;
    return name;
}

bool endsBetweenClusters(const QString& whole, qsizetype at) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// A name no longer than the bound stays as it is; a longer one keeps the
// most whole clusters that fit, never a part of a family, a flag or a
// letter with its marks.
TEST(NameBound, CutsLongNamesBetweenClustersAndLeavesOthers) {
    constexpr qsizetype most = NameBound::maximumLength;
    const struct {
        const char* label;
        QString name;
        qsizetype kept;
    } cases[] = {
        {"short", QStringLiteral("Brand blue"), 10},
        {"exactly the bound", QString(most, u'x'), most},
        {"one over", QString(most + 1, u'x'), most},
        {"ten megabytes", QString(10'000'000, u'x'), most},
        {"family across the bound", repeated(family, 4, 10'000'000), most - 4},    // 4 + 127 * 8 = 1020
        {"flag across the bound", repeated(flag, 2, 10'000'000), most - 2},        // 2 + 255 * 4 = 1022
        {"marks across the bound", repeated(marked, 3, 10'000'000), most - 1},     // 3 + 255 * 4 = 1023
        {"clusters that end at the bound", repeated(family, 0, 10'000'000), most}, // 128 * 8
    };
    for (const auto& c : cases) {
        const QString cut = NameBound::cut(c.name);
        EXPECT_EQ(cut.size(), c.kept) << c.label;
        EXPECT_TRUE(c.name.startsWith(cut)) << c.label;
        EXPECT_TRUE(endsBetweenClusters(c.name, cut.size())) << c.label;
        QString inPlace = c.name;
        EXPECT_EQ(NameBound::bound(inPlace), c.name.size() > most) << c.label;
        EXPECT_EQ(inPlace, cut) << c.label;
    }
}

// What enters, as a name and as a note: valid Unicode (a lone surrogate
// becomes U+FFFD), a name on one line (each line break, a CR LF pair too, a
// space), the rest as it was; only a text made shorter counts as cut.
TEST(NameBound, WhatEntersIsValidAndANameIsOneLine) {
    const QString fffd(QChar(QChar::ReplacementCharacter)), high(QChar(0xD83C)), low(QChar(0xDF08));
    const struct {
        const char* label;
        QString text;
        QString name;
        QString note;
    } cases[] = {
        {"lone high surrogate", "Half " + high + " end", "Half " + fffd + " end", "Half " + fffd + " end"},
        {"lone low surrogate at the start", low + "x", fffd + "x", fffd + "x"},
        {"two highs, then a pair", high + high + low, fffd + high + low, fffd + high + low},
        {"a pair stays", "a" + high + low, "a" + high + low, "a" + high + low},
        {"line breaks", "a\nb\r\nc\rd", "a b c d", "a\nb\r\nc\rd"},
        {"other breaks", "a\u2028b\u2029c\u0085d\ve\ff", "a b c d e f", "a\u2028b\u2029c\u0085d\ve\ff"},
        {"tabs stay, other controls leave names", "a\tb\x01" + QString(QChar(0)) + "\x1b[2J\x7f\u009b\u0080c",
         "a\tb[2Jc", "a\tb\x01" + QString(QChar(0)) + "\x1b[2J\x7f\u009b\u0080c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameBound::cut(c.text), c.name) << c.label;
        EXPECT_EQ(NameBound::cutNote(c.text), c.note) << c.label;
        QString name = c.text, note = c.text;
        EXPECT_FALSE(NameBound::bound(name)) << c.label;
        EXPECT_FALSE(NameBound::boundNote(note)) << c.label;
        EXPECT_EQ(name, c.name) << c.label;
        EXPECT_EQ(note, c.note) << c.label;
    }
    // At the bound: a lone surrogate is one unit of U+FFFD, and line breaks
    // read past the bound are no reason to count a cut.
    const QString most(NameBound::maximumLength - 1, u'a');
    EXPECT_EQ(NameBound::cut(most + high + "more"), most + fffd);
    QString crlf = QString(NameBound::maximumLength - 2, u'a') + "\r\n\r\n";
    bool wasCut = true;
    EXPECT_EQ(NameBound::cut(crlf, NameBound::maximumLength, &wasCut),
              QString(NameBound::maximumLength - 2, u'a') + "  ");
    EXPECT_FALSE(wasCut);
    EXPECT_FALSE(NameBound::bound(crlf));
}

// A paste of a megabyte of emoji, marks, flags and line breaks: what is
// kept is the start of the text as the rule makes it, ending between
// characters, a name on one line; only that start is read.
TEST(NameBound, WhatIsEnteredIsCutThenTrimmedOfWhiteSpace) {
    const QString spaces = QStringLiteral(" \t\u00a0\u2003\u3000\u2028\r\n\u0085");
    const struct {
        QString text;
        qsizetype most;
        QString entered;
    } cases[] = {
        {spaces + QStringLiteral("Brand") + spaces, NameBound::maximumLength, QStringLiteral("Brand")},
        {QStringLiteral("Brand\ncolours"), NameBound::maximumLength, QStringLiteral("Brand colours")},
        {spaces, NameBound::maximumLength, QString()},
        // The cut comes first: a space it leaves at the end goes too, and
        // leading white space takes its room as it does in a field.
        {QStringLiteral("ab cd"), 3, QStringLiteral("ab")},
        {QStringLiteral("   abcdef"), 5, QStringLiteral("ab")},
        {QStringLiteral("a") + flag + flag, 5, QStringLiteral("a") + flag},
        // Not white space: a zero-width space and a no-break joiner stay.
        {QStringLiteral("\u200Ba\u2060"), NameBound::maximumLength, QStringLiteral("\u200Ba\u2060")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameBound::entered(c.text, c.most), c.entered) << c.text.toStdString();
    EXPECT_EQ(NameBound::entered(QString(2000, u' ') + QStringLiteral("x")), QString());
    EXPECT_EQ(NameBound::enteredNote(QStringLiteral("\n One\n\ntwo \n")), QStringLiteral("One\n\ntwo"));
    EXPECT_EQ(NameBound::enteredNote(QStringLiteral(" ab cd"), 4), QStringLiteral("ab"));
}

TEST(NameBound, AMegabytePasteKeepsItsStartBetweenCharacters) {
    const QString piece = family + QStringLiteral(" e\u0301\u0323 ") + flag + QStringLiteral("\r\nx") +
                          QString(QChar(0xD83C)) + QStringLiteral("\n");
    const QString paste = piece.repeated(1'000'000 / piece.size());
    for (const bool oneLine : {true, false}) {
        const qsizetype most = oneLine ? NameBound::maximumLength : NameBound::maximumNoteLength;
        bool wasCut = false;
        const QString kept =
            oneLine ? NameBound::cut(paste, most, &wasCut) : NameBound::cutNote(paste, most, &wasCut);
        EXPECT_TRUE(wasCut);
        EXPECT_LE(kept.size(), most);
        EXPECT_GT(kept.size(), most - 8);
        EXPECT_TRUE(kept.isValidUtf16());
        EXPECT_EQ(kept.contains(u'\n'), !oneLine);
        QString whole = ValidUnicode::text(paste);
        if (oneLine) whole.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
        EXPECT_TRUE(whole.startsWith(kept));
        EXPECT_TRUE(endsBetweenClusters(whole, kept.size()));
    }
}

// A reader that joins names keeps only the start of a long one: whatever
// follows, the start cuts as the whole does, however many units the cut
// reads (line breaks of two units, a cluster across the bound).
TEST(NameBound, ALongNamesHeadCutsAsTheWholeName) {
    const qsizetype most = NameBound::maximumLength;
    const QString longNames[] = {
        QString(3 * most, u'g'),
        QStringLiteral("\r\n").repeated(most + 8),
        QString(most - 1, u'e') + QString(2 * most, QChar(0x0301)),
        (family + flag + QString(QChar(0xD83C))).repeated(most),
    };
    const QString after[] = {QString(), QStringLiteral(".a"), QString(QChar(0x0301)) + QStringLiteral("x"),
                             QStringLiteral("\r\n")};
    for (const QString& name : longNames)
        for (const QString& more : after) {
            ASSERT_GT(name.size(), NameBound::headLength);
            EXPECT_EQ(NameBound::cut(name.left(NameBound::headLength) + more), NameBound::cut(name + more));
        }
}

// Both palette readers hold what they read to the rule: a name and a note
// that held a lone surrogate (which the quick reader leaves to the document
// reader), names that held line breaks. None was cut.
TEST(NameBound, BothPaletteReadersHoldWhatTheyReadToTheRule) {
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const QByteArray breaks =
        R"({"name":"Two\nlines","note":"x\ny","swatches":[)"
        R"({"color":{"alpha":1,"lb":0,"lg":0,"lr":0,"source":"sRGB"},"name":"A\r\nB\u2028C",)"
        R"("note":"x\r\ny"}],"children":[{"name":"Sub\u0085"}]})";
    const QByteArray lone =
        R"({"name":"Half \ud83c end","note":"a\udc00\nb","children":[{"name":"Sub\ud800"}]})";
    for (const QByteArray& bytes : {breaks, lone}) {
        NameBound::Cuts quickCuts, documentCuts;
        const auto quick = PaletteFileReader::read(bytes, &quickCuts);
        const auto document = Palette::fromJSON(*JSONCoding::decode(bytes), &documentCuts);
        ASSERT_TRUE(document);
        EXPECT_EQ(quick.has_value(), bytes == breaks);
        EXPECT_FALSE(quickCuts.any());
        EXPECT_FALSE(documentCuts.any());
        for (const auto& read : {quick, document}) {
            if (!read) continue;
            if (bytes == breaks) {
                EXPECT_EQ(read->name, "Two lines");
                EXPECT_EQ(read->note, "x\ny");
                ASSERT_EQ(read->swatches.size(), 1);
                EXPECT_EQ(read->swatches[0].name, "A B C");
                EXPECT_EQ(read->swatches[0].note, "x\r\ny");
                ASSERT_EQ(read->children.size(), 1);
                EXPECT_EQ(read->children[0].name, "Sub ");
            } else {
                EXPECT_EQ(read->name, "Half " + fffd + " end");
                EXPECT_EQ(read->note, "a" + fffd + "\nb");
                ASSERT_EQ(read->children.size(), 1);
                EXPECT_EQ(read->children[0].name, "Sub" + fffd);
            }
        }
    }
}

// An edit of a palette held to the rule reads only what it changed or put
// in, yet holds the tree as bound() does: the text it brought in is cut
// (and a twin numbered) wherever in the lists the edit fell, also past a
// swatch taken out or one moved, and an edit of held text changes nothing.
TEST(NameBound, AnEditIsHeldAsTheWholeTreeIs) {
    constexpr qsizetype most = NameBound::maximumLength;
    const QDateTime at(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    const auto swatch = [&](const QString& name, const QString& note = {}) {
        return Swatch(QUuid::createUuid(), ColorValue(), name, note, at);
    };
    // Three chunks of swatches with names at the bound, and two sub-palettes.
    QList<Swatch> swatches;
    for (int i = 0; i < 300; ++i)
        swatches.append(
            swatch(QString(most - 4, u'n') + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))));
    const QString stem(most, u'c');
    QList<Palette> children{Palette(QUuid::createUuid(), stem, {}, {swatch("Ink")}, {}, at, at),
                            Palette(QUuid::createUuid(), "Paper", {}, {}, {}, at, at)};
    const Palette held(QUuid::createUuid(), "Held", "", swatches, children, at, at);

    const QString tooLong(most + 50, u'x');
    const struct {
        const char* label;
        std::function<void(Palette&)> edit;
    } cases[] = {
        {"a plain pick added", [&](Palette& p) { p.swatches.append(swatch("Plain")); }},
        {"a long pick added", [&](Palette& p) { p.swatches.append(swatch(tooLong)); }},
        {"a name given a line break", [](Palette& p) { p.swatches.mutableAt(150).name = "Two\nlines"; }},
        {"a long note", [&](Palette& p) { p.swatches.mutableAt(7).note = QString(20'000, u'o'); }},
        {"one taken out, a later one renamed long",
         [&](Palette& p) {
             p.swatches.removeAt(3);
             p.swatches.mutableAt(250).name = tooLong;
         }},
        {"one put in, a later one renamed long",
         [&](Palette& p) {
             p.swatches.insert(10, swatch("New"));
             p.swatches.mutableAt(280).name = tooLong;
         }},
        {"one moved to the end, renamed long",
         [&](Palette& p) {
             Swatch moved = p.swatches.at(0);
             p.swatches.removeAt(0);
             moved.name = tooLong;
             p.swatches.append(moved);
         }},
        {"a sub-palette renamed to a twin", [&](Palette& p) { p.children[1].name = stem + "b"; }},
        {"a sub-palette's swatch renamed long",
         [&](Palette& p) { p.children[0].swatches.mutableAt(0).name = tooLong; }},
        {"a sub-palette added long",
         [&](Palette& p) { p.children.prepend(Palette(QUuid::createUuid(), tooLong, {}, {}, {}, at, at)); }},
        {"the palette renamed long", [&](Palette& p) { p.name = tooLong; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Palette edited = held;
        c.edit(edited);
        Palette whole = edited;
        const NameBound::Cuts wholeCuts = NameBound::bound(whole);
        EXPECT_EQ(NameBound::boundEdit(edited, held), wholeCuts);
        EXPECT_EQ(edited, whole);
    }
}

// The name a copy of another version is kept under fits the bound, whatever
// the original's length, and is never the original's name nor one taken.
TEST(NameBound, ACopysNameFitsAndDiffersFromEveryOther) {
    constexpr qsizetype most = NameBound::maximumLength;
    const QString suffix = QStringLiteral(" (unsaved copy)");
    const QString atBound(most, u'x');
    // A name the cut of another would turn into: the copy must step past it.
    const QString looksLikeACopy = QString(most - suffix.size(), u'y') + suffix;
    const struct {
        const char* label;
        QString original;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("Brand"), {}, QStringLiteral("Brand (unsaved copy)")},
        {"taken",
         QStringLiteral("Brand"),
         {QStringLiteral("brand (UNSAVED copy)")},
         QStringLiteral("Brand (unsaved copy 2)")},
        {"at the bound", atBound, {}, QString(most - suffix.size(), u'x') + suffix},
        {"over the bound", QString(most + 100, u'x'), {}, QString(most - suffix.size(), u'x') + suffix},
        {"a flag where the suffix goes",
         repeated(flag, 2, most),
         {},
         repeated(flag, 2, most).left(most - suffix.size() - 3) + suffix},
        {"the cut would give the original",
         looksLikeACopy,
         {},
         QString(most - suffix.size() - 2, u'y') + QStringLiteral(" (unsaved copy 2)")},
    };
    for (const auto& c : cases) {
        const QString copy = NameBound::copyName(c.original, c.taken);
        EXPECT_EQ(copy, c.expected) << c.label;
        EXPECT_LE(copy.size(), most) << c.label;
        EXPECT_NE(copy, NameBound::cut(c.original)) << c.label;
        EXPECT_TRUE(
            endsBetweenClusters(c.original, copy.size() - (copy.endsWith(suffix) ? suffix.size() : 0)) ||
            !copy.endsWith(suffix))
            << c.label;
    }
}

QJsonObject swatchJSON(int n, const QString& name) {
    return Swatch(QUuid(QStringLiteral("7F000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))),
                  ColorValue::parse(QStringLiteral("#336699")).value(), name, QString(),
                  QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()))
        .toJSON();
}

// A palette file with a long name, a long swatch name and a sub-palette of a
// long name: what it holds whole on disk.
struct LongNames {
    QString palette = repeated(family, 4, 3'000'000);
    QString swatch = repeated(flag, 2, 2'000'000);
    QString child = repeated(marked, 3, 1'500'000);
    QString shortName = QStringLiteral("Ink");
    QString note = repeated(family, 4, 10'000'000);
    QByteArray bytes() const {
        Palette inner(QUuid::createUuid(), child, {}, {}, {},
                      QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()),
                      QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        QJsonObject top = Palette(QUuid(QStringLiteral("7E000000-0000-4000-8000-000000000002")), palette, {},
                                  {}, {inner}, inner.createdAt, inner.createdAt)
                              .toJSON();
        QJsonObject noted = swatchJSON(2, shortName);
        noted.insert(QStringLiteral("note"), note);
        top.insert(QStringLiteral("swatches"), QJsonArray{swatchJSON(1, swatch), noted});
        return JSONCoding::encode(top);
    }
    void expectCut(const Palette& read) const {
        EXPECT_EQ(read.name, NameBound::cut(palette));
        ASSERT_EQ(read.swatches.size(), 2);
        EXPECT_EQ(read.swatches[0].name, NameBound::cut(swatch));
        EXPECT_EQ(read.swatches[1].name, shortName);
        EXPECT_EQ(read.swatches[1].note, NameBound::cutNote(note));
        EXPECT_EQ(read.swatches[1].note.size(),
                  NameBound::maximumNoteLength - 4); // a family across the bound
        ASSERT_EQ(read.children.size(), 1);
        EXPECT_EQ(read.children[0].name, NameBound::cut(child));
    }
};

// Both ways a palette file is read (the quick reader and the document
// reader it leaves the rare shapes to) cut the same names the same way.
TEST(NameBound, BothPaletteReadersCutEveryNameOfATree) {
    const LongNames names;
    const QByteArray bytes = names.bytes();

    NameBound::Cuts quickCuts;
    const auto quick = PaletteFileReader::read(bytes, &quickCuts);
    ASSERT_TRUE(quick);
    names.expectCut(*quick);
    EXPECT_EQ(quickCuts, (NameBound::Cuts{3, 1}));

    NameBound::Cuts documentCuts;
    const auto document = Palette::fromJSON(*JSONCoding::decode(bytes), &documentCuts);
    ASSERT_TRUE(document);
    names.expectCut(*document);
    EXPECT_EQ(documentCuts, (NameBound::Cuts{3, 1}));
    EXPECT_EQ(*quick, *document);
}

// Sub-palettes, and swatches of one palette, whose names differ only past
// the length kept would be told apart by their colours alone: the later
// ones are numbered as a new palette's name is, by the cut and by both
// palette readers alike. Names equal before the cut stay equal.
TEST(NameBound, SubPalettesAndSwatchesTheCutMakesEqualAreNumbered) {
    constexpr qsizetype most = NameBound::maximumLength;
    const QString stem(most, u'x');
    const auto numbered = [&](int n) { return QString(most - 2, u'x') + QStringLiteral(" %1").arg(n); };
    const struct {
        const char* label;
        QStringList given;
        QStringList held;
    } cases[] = {
        {"differ past the bound", {stem + "a", stem + "b"}, {stem, numbered(2)}},
        {"three past the bound", {stem + "a", stem + "b", stem + "c"}, {stem, numbered(2), numbered(3)}},
        {"one is the other's cut", {stem + "b", stem}, {numbered(2), stem}},
        {"a number taken already", {stem + "a", stem + "b", numbered(2)}, {stem, numbered(3), numbered(2)}},
        {"equal before the cut", {stem + "a", stem + "a"}, {stem, stem}},
        {"equal before the cut after a twin",
         {stem + "b", stem + "a", stem + "a"},
         {stem, numbered(2), numbered(2)}},
        {"short names", {"Ink", "Ink", "Paper"}, {"Ink", "Ink", "Paper"}},
    };
    const QDateTime at(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const auto& c : cases) {
        QList<Palette> children;
        for (const QString& name : c.given)
            children.append(Palette(QUuid::createUuid(), name, {}, {}, {}, at, at));
        // The same names one level further down, for sub-palettes and for
        // the swatches of the top-level palette and of a sub-palette.
        QList<Swatch> swatches;
        for (const QString& name : c.given)
            swatches.append(Swatch(QUuid::createUuid(), ColorValue(), name, {}, at));
        const Palette middle(QUuid::createUuid(), QStringLiteral("Middle"), {}, swatches, children, at, at);
        const Palette tree(QUuid::createUuid(), QStringLiteral("Top"), {}, swatches, {middle}, at, at);
        const auto heldNames = [](const Palette& palette) {
            QStringList names;
            for (const Palette& child : palette.children.at(0).children)
                names.append(child.name);
            for (const SwatchArray& list : {palette.swatches, palette.children.at(0).swatches}) {
                names.append(QStringLiteral("|"));
                for (const Swatch& swatch : list)
                    names.append(swatch.name);
            }
            return names;
        };
        const QStringList held = c.held + QStringList{"|"} + c.held + QStringList{"|"} + c.held;
        Palette bounded = tree;
        NameBound::bound(bounded);
        EXPECT_EQ(heldNames(bounded), held) << c.label;
        const QByteArray bytes = JSONCoding::encode(tree.toJSON());
        const auto document = Palette::fromJSON(*JSONCoding::decode(bytes));
        ASSERT_TRUE(document) << c.label;
        EXPECT_EQ(heldNames(*document), held) << c.label;
        const auto quick = PaletteFileReader::read(bytes);
        ASSERT_TRUE(quick) << c.label;
        EXPECT_EQ(heldNames(*quick), held) << c.label;
    }
}

// The numbering as each cut name once asked for its number: unique() among
// every name held so far, counting from 1 again; a repeat of a long whole
// name holds what its first came to hold.
void numberedOneByOne(QList<Palette>& siblings, const QStringList& wholeNames) {
    QHash<QString, QString> wholeOf, heldOf;
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (wholeNames.value(i).size() <= NameBound::maximumLength)
            wholeOf.insert(siblings.at(i).name.toLower(), wholeNames.value(i));
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        const QString& whole = wholeNames.value(i);
        if (whole.size() <= NameBound::maximumLength) continue;
        if (heldOf.contains(whole)) {
            siblings[i].name = heldOf.value(whole);
            continue;
        }
        QString held = siblings.at(i).name;
        const auto same = wholeOf.constFind(held.toLower());
        if (same != wholeOf.cend() && *same != whole) {
            held = NameBound::unique(held, wholeOf.keys());
            siblings[i].name = held;
        }
        wholeOf.insert(held.toLower(), whole);
        heldOf.insert(whole, held);
    }
}

// Random lists of sibling names around the bound: long names alike up to
// it, in either case, numbered ones, a letter whose lower case is longer
// (İ), an emoji across the bound, short names.
TEST(NameBound, NumberingCutTwinsAgreesWithAskingOneByOne) {
    constexpr qsizetype most = NameBound::maximumLength;
    const QString stem(most, u'x');
    const QStringList names = {stem + "a",
                               stem + "b",
                               stem + "A",
                               stem,
                               QString(most, u'X') + "c",
                               QString(most - 2, u'x') + " 2",
                               QString(most - 2, u'x') + " 3",
                               QString(most - 3, u'x') + " 10",
                               QString(most - 1, u'x') + QStringLiteral("İ") + "a",
                               QString(most - 1, u'x') + QStringLiteral("İ") + "b",
                               QString(most - 2, u'x') + family + "z",
                               QString(most - 2, u'x') + family + "y",
                               "Ink",
                               "ink"};
    const QDateTime at(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    std::mt19937 random(20260601);
    std::uniform_int_distribution<qsizetype> pick(0, names.size() - 1);
    std::uniform_int_distribution<int> count(1, 14);
    for (int round = 0; round < 400; ++round) {
        QStringList whole;
        QList<Palette> siblings;
        for (int i = count(random); i > 0; --i) {
            whole.append(names[pick(random)]);
            siblings.append(Palette(QUuid::createUuid(), NameBound::cut(whole.back()), {}, {}, {}, at, at));
        }
        QList<Palette> expected = siblings;
        numberedOneByOne(expected, whole);
        NameBound::numberCutTwins(siblings, whole);
        for (qsizetype i = 0; i < siblings.size(); ++i)
            ASSERT_EQ(siblings[i].name, expected[i].name) << "round " << round << ", sibling " << i;
    }
}

// A backup's palettes are a list like a palette's sub-palettes: two whose
// names differ only past the length kept come in told apart.
TEST(NameBound, ABackupsPalettesTheCutMakesEqualAreNumbered) {
    const QString stem(NameBound::maximumLength, u'x');
    const QDateTime at(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    FileStore::Backup backup;
    backup.history = History({}, 10);
    for (const QString& name : {stem + "a", stem + "b", QStringLiteral("Ink"), QStringLiteral("Ink")})
        backup.palettes.append(Palette(QUuid::createUuid(), name, {}, {}, {}, at, at));
    const auto read = FileStore::Backup::fromJSON(backup.toJSON());
    ASSERT_TRUE(read);
    QStringList names;
    for (const Palette& palette : read->palettes)
        names.append(palette.name);
    EXPECT_EQ(names, (QStringList{stem, QString(stem.size() - 2, u'x') + " 2", "Ink", "Ink"}));
}

// The library's palette files are a list like a backup's palettes: two
// whose names differ only past the length kept come in told apart at
// launch, the later in the library's order numbered, and the notice names
// the palette as the library holds it. Names equal before the cut stay equal.
TEST(NameBound, PaletteFilesTheCutMakesEqualAreNumberedAtLoad) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    FileStore store(temp.path() + QStringLiteral("/data"));
    ASSERT_TRUE(QDir().mkpath(store.palettesFolder()));
    const QString stem(NameBound::maximumLength, u'x');
    const QString numbered = QString(stem.size() - 2, u'x') + QStringLiteral(" 2");
    const QDateTime at(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    // In the library's order (by sortIndex), against the files' order.
    const QStringList names = {stem + "b", stem + "a", stem + "a", "Ink"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        Palette palette(QUuid::createUuid(), names[i], {}, {}, {}, at, at, std::nullopt, i);
        QFile file(store.palettePath(palette.id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(JSONCoding::encode(palette.toJSON()));
    }
    const FileStore::Contents contents = store.loadContents();
    QStringList held;
    for (const Palette& palette : contents.palettes)
        held.append(palette.name);
    EXPECT_EQ(held, (QStringList{stem, numbered, numbered, "Ink"}));
    QStringList told;
    for (const FileStore::CutIn& cut : contents.cutIn)
        told.append(cut.name);
    told.sort();
    EXPECT_EQ(told, (QStringList{numbered, numbered, stem}));
}

// A launch reads the files, cuts what it keeps, says how many names it cut,
// and writes nothing: the files keep their bytes until those records are
// next saved. A custom format's name is cut too; its template is not a
// name and stays whole.
TEST(NameBound, ALoadCutsWhatItKeepsAndLeavesTheFiles) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    FileStore store(temp.path() + QStringLiteral("/data"));
    ASSERT_TRUE(QDir().mkpath(store.palettesFolder()));
    const LongNames names;
    const QString palettePath =
        store.palettePath(QUuid(QStringLiteral("7E000000-0000-4000-8000-000000000002")));
    QFile file(palettePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(names.bytes());
    file.close();
    const QString formatName = repeated(family, 4, 2'000'000);
    const QString templateText = QStringLiteral("rgb({r} {g} {b}) ") + QString(20'000, u'y');
    QFile formats(store.formatsPath());
    ASSERT_TRUE(formats.open(QIODevice::WriteOnly));
    formats.write(JSONCoding::encode(QJsonArray{ColorFormat(QStringLiteral("custom-0000000a"), formatName,
                                                            templateText, QStringLiteral("Custom"), false)
                                                    .toJSON()}));
    formats.close();
    const QByteArray paletteBytes = readAllOf(palettePath);
    const QByteArray formatBytes = readAllOf(store.formatsPath());

    const FileStore::Contents contents = store.loadContents();
    ASSERT_EQ(contents.palettes.size(), 1);
    names.expectCut(contents.palettes[0]);
    ASSERT_EQ(contents.formats.size(), 1u);
    EXPECT_EQ(contents.formats[0].name, NameBound::cut(formatName));
    EXPECT_EQ(contents.formats[0].templateText, templateText);
    ASSERT_EQ(contents.cutIn.size(), 2);
    EXPECT_EQ(contents.cutIn[0].file, palettePath);
    EXPECT_EQ(contents.cutIn[0].name, NameBound::cut(names.palette));
    EXPECT_EQ(contents.cutIn[0].cuts, (NameBound::Cuts{3, 1}));
    EXPECT_EQ(contents.cutIn[1].kind, FileStore::CutIn::Kind::formats);
    EXPECT_EQ(contents.cutIn[1].cuts, (NameBound::Cuts{1, 0}));
    EXPECT_EQ(readAllOf(palettePath), paletteBytes);
    EXPECT_EQ(readAllOf(store.formatsPath()), formatBytes);
}

} // namespace
} // namespace tessik

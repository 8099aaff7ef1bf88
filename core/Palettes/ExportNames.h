#pragma once

// The names the code exports give their entries. The slug list is shared by
// every text export; each target language then needs a name its own compiler
// accepts: no leading digit, none of its reserved words, only characters its
// identifiers may hold, no longer than its class files can hold, and no two
// entries of a file under the same name. A name is made all that it must be
// first and unique last, so mending two names never makes them one.

#include <QString>
#include <QStringList>

namespace tessik::ExportNames {

enum class Language {
    scss,     // "$" variables; any non-ASCII character is a name character
    swift,    // camel case members of a Color or UIColor extension
    kotlin,   // Pascal case values, top-level or in objects for big palettes
    android,  // resource names, which become Java fields of R.color
    tailwind, // theme keys; utility classes are plain ASCII
};

// Slug -> identifier: "blue-500" gives blue500 (camel) and Blue500 (pascal).
QString camel(const QString& slug);
QString pascal(const QString& slug);

// Repeats get the separator and 2, 3, … in order; the counting goes on past
// any name already in use and any name of the list itself, so no two come out
// the same and a number never takes a name the user made ("Red", "Red",
// "Red-2" give Red, Red-3, Red-2). With `clashKey`, two names clash when
// their keys are equal (as two JVM getters would). With `ranks` (one per
// name), names of a lower rank claim theirs first, whatever their place:
// a name the user wrote exactly so keeps it before a name made to look alike.
QStringList unique(const QStringList& names, QChar separator, QString (*clashKey)(const QString&) = nullptr,
                   const QList<int>& ranks = {});

// An entry of a file to name: its own slug (repeats not yet numbered) and,
// for a named swatch, the swatch's name as the user wrote it with the slug
// of the sub-palettes above it (empty at the top level).
struct Entry {
    QString slug;
    QString own;
    QString path;
};

// The names of the entries of one file, in their order, as written (a Swift
// keyword keeps its backticks, a Kotlin name with combining marks is
// quoted). Every name is made and escaped first and repeats are numbered
// after a separator, so a number never runs into the name's own digits and
// an escape ("self_", "class_") is a repeat of the same name spelled so.
// A swatch named exactly as the identifier written ("self_", "BrandKit1",
// "blue") claims it first, then names the user spelled as identifiers,
// then names made from slugs; the order in the palette decides only
// within each of these. In Kotlin, "Color", which the file imports, is
// reserved.
// `palettePrefix` is the slug of the top-level palette's name, which goes
// before a name that would begin with a digit.
//
// In Swift, Kotlin and Android a swatch whose name the user wrote as an
// identifier of that language ("Red_2", "brandPrimary") keeps it as written
// but for the case of its first letter, which follows the file's style
// (red_2 and brandPrimary in Swift and Android, Red_2 and BrandPrimary in
// Kotlin), under the sub-palettes' names when it is in one (blueRed_2): code
// written against the name gets that swatch, and a repeat's number, which
// skips every name the entries make, never takes it. The stylesheet kinds
// keep their slugs, which the token names copied from a pick follow.
QStringList names(const QList<Entry>& entries, const QString& palettePrefix, Language language);

// The Kotlin objects 1 to `count` that a Compose export too big for one class
// keeps its values in: the top-level palette's name in Pascal case (from its
// slug, cut short, since each object is a class file named after it), "_", a
// short hash of the palette's whole name, "_" and the number
// ("BrandKit_1f0e4a2c_1", …). Palettes whose names differ only in case,
// punctuation or past what is kept still name different objects, so their
// exports can share a package, and an export names the same objects each time.
QStringList kotlinObjectNames(const QString& paletteSlug, const QString& paletteName, qsizetype count);

} // namespace tessik::ExportNames

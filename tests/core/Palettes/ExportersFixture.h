/*
 * Builds a fixed palette tree and gives export tests the means to compare files with it. The same
 * IDs, dates and colours come out on each call, so exported bytes can be held against stored ones.
 * File helpers move raw bytes, while JSON comparison goes through a child Python process whose
 * exit code carries the verdict.
 */
#pragma once

// The palette tree behind the golden files in tests/data/export: children and
// a grandchild, unnamed swatches, translucent and out-of-gamut colours. The
// colours are given in linear light with short binary fractions so the JSON
// golden file reads them back exactly.

#include "Palettes/Palette.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessik::testing {

// The trailing Z makes the time UTC, so the result doesn't depend on the machine's time zone.
// Unparsable text yields an invalid date, not an error.
inline QDateTime fixtureDate(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Pads n with zeros to the twelve digits of the last UUID group, so 7 ends in 000000000007.
inline QUuid fixtureID(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The digit must be hexadecimal, or QUuid parses to null.
inline QUuid repeatedID(char digit) {
    const QString d = QString(QLatin1Char(digit));
    return QUuid(d.repeated(8) + u'-' + d.repeated(4) + u'-' + d.repeated(4) + u'-' + d.repeated(4) + u'-' +
                 d.repeated(12));
}

inline Swatch fixtureSwatch(int n, ColorValue color, const char* name, const char* note = "") {
    return Swatch(fixtureID(n), color, QString::fromUtf8(name), QString::fromUtf8(note),
                  fixtureDate("2025-01-31T09:30:00Z"));
}

// Palettes are built from the innermost outwards because each parent receives its children as
// finished values. Swatch numbers 1 to 9 are each used once, which keeps the IDs distinct.
inline Palette exportFixture() {
    const QDateTime created = fixtureDate("2025-01-31T09:30:00Z");
    Palette deep(repeatedID('3'), "Deep", "", {fixtureSwatch(7, ColorValue(0, 0, 0.125), "900")}, {}, created,
                 created);
    Palette blue(repeatedID('2'), "Blue", "",
                 {fixtureSwatch(5, ColorValue(0.75, 0.875, 1), "100"),
                  fixtureSwatch(6, ColorValue(0.0625, 0.25, 1, 0.25), "500")},
                 {deep}, created, created);
    Palette grey(repeatedID('4'), "Grey Scale", "",
                 {fixtureSwatch(8, ColorValue(0.5, 0.5, 0.5), ""),
                  fixtureSwatch(9, ColorValue(0, 0, 0), "Primary", "Ink")},
                 {}, created, created);
    return Palette(repeatedID('1'), "Brand Kit", "Main colours",
                   {fixtureSwatch(1, ColorValue(0.25, 0.5, 1), "Primary", "Buttons and links"),
                    fixtureSwatch(2, ColorValue(1, 0.25, 0), "500"),
                    fixtureSwatch(3, ColorValue(0, 1, 0, 0.5), ""),
                    fixtureSwatch(4, ColorValue(1.25, -0.0625, 0.5), "Glow")},
                   {blue, grey}, created, fixtureDate("2025-02-01T10:00:00Z"), std::nullopt, 3);
}

inline QString exportDataDir() {
    return QStringLiteral(TESSIK_TEST_DATA_DIR "/export");
}

// An unopenable file and an empty one both give an empty array.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The code stays -1 unless the process ends normally.
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs python3, the independent reader of the JSON and ASE files.
inline ProcessResult python(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("python3"), arguments);
    ProcessResult r;
    // False covers both a failed start and a run beyond 60 seconds; output is then left empty.
    if (!process.waitForFinished(60000)) return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// Whether two JSON files hold the same value, by Python's reader.
inline ProcessResult sameJSON(const QString& a, const QString& b) {
    // Exit code 3 means the values differ, while an uncaught Python error, such as malformed JSON,
    // exits with 1. Object key order doesn't matter, but array order does.
    return python({QStringLiteral("-c"),
                   QStringLiteral("import json,sys\n"
                                  "a=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                  "b=json.load(open(sys.argv[2],encoding='utf-8'))\n"
                                  "sys.exit(0 if a==b else 3)"),
                   a, b});
}

} // namespace tessik::testing

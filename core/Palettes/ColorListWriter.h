#pragma once

// A colour list for the colour panel of Mac colleagues (a ".clr" file): the
// classic typed-stream archive such a list is stored in. The file carries
// the keys in order and one calibrated-RGB colour per key; the list takes
// its name from the file's name, so the name is not written into the bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessik::ColorListWriter {

struct Entry {
    QString key;
    // Gamma-encoded sRGB and alpha, written as they are: components outside
    // 0...1 (wide-gamut colours) and the sign of zero pass through unchanged.
    float red = 0, green = 0, blue = 0, alpha = 1;
};

// One key per entry, in order, from the entries' display names. A list holds
// one colour per key and keys are written as valid Unicode, so each name is
// made valid first (U+FFFD for a lone surrogate, control characters left
// out) and unique last: a name met
// again gets a space and the next number that is neither taken nor a name of
// the list ("Blue", "Blue", "Blue 2" give Blue, Blue 3, Blue 2), so a key the
// user wrote always finds the user's colour.
// Names that differ only in their broken parts ("Ink\ud800", "Ink\udc00",
// "Ink\ufffd") so still give three keys.
QStringList keys(const QStringList& displayNames);

// `name` is the list's name; it does not change the bytes (see above).
// Entries with equal keys are the caller's to avoid (keys() gives none).
QByteArray data(const QString& name, const QList<Entry>& entries);

} // namespace tessik::ColorListWriter

#pragma once

// A colour list for the colour panel of Mac colleagues (a ".clr" file): the
// classic typed-stream archive such a list is stored in. The file carries
// the keys in order and one calibrated-RGB colour per key; the list takes
// its name from the file's name, so the name is not written into the bytes.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessik::ColorListWriter {

struct Entry {
    QString key;
    // Gamma-encoded sRGB and alpha, written as they are: components outside
    // 0...1 (wide-gamut colours) and the sign of zero pass through unchanged.
    float red = 0, green = 0, blue = 0, alpha = 1;
};

// `name` is the list's name; it does not change the bytes (see above).
// Entries with equal keys are the caller's to avoid: a list holds one colour
// per key.
QByteArray data(const QString& name, const QList<Entry>& entries);

} // namespace tessik::ColorListWriter

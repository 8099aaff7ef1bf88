#pragma once

// The payload of a swatch drag: the dragged colours with their names and
// ids as compact JSON under our own MIME type, and beside it a plain-text
// form (each colour in the default copy format, one a line) for receivers
// that only take text. Dropped text from other programs comes back in as
// colours parsed from it. Payloads from outside are read strictly: a wrong
// type, a missing key, a malformed id or a colour that is not finite makes
// the whole payload unreadable.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class QMimeData;

namespace tessik {

struct ColorFormat;

struct SwatchDrag {
    static constexpr const char* mimeType = "app.tessik.swatches";

    struct Entry {
        std::optional<QUuid> id; // none for colours parsed from text
        ColorValue color;
        QString name;
        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries;
    std::optional<QUuid> sourcePaletteID; // the page's palette; none for picks and text
    QString text;

    // A drag of these swatches; `text` renders each in `format`, one a line.
    static SwatchDrag fromSwatches(const QList<Swatch>& swatches, const std::optional<QUuid>& from,
                                   const ColorFormat& format);
    // Colours in dropped text. The whole trimmed text is tried as one colour
    // first, so "rgb(10, 20, 30)" stays one colour; otherwise it is split at
    // line feeds, commas and semicolons and every piece that parses is kept.
    // None when nothing parses.
    static std::optional<SwatchDrag> fromText(const QString& text);

    QByteArray toJSON() const;
    static std::optional<SwatchDrag> fromJSON(const QByteArray& json);

    // Both forms, for a drag or the clipboard.
    QMimeData* toMimeData() const;
    // The JSON when offered (and only it: a broken JSON form is not rescued
    // by the text), else the plain text.
    static std::optional<SwatchDrag> fromMimeData(const QMimeData& data);
    static bool canRead(const QMimeData& data);

    bool operator==(const SwatchDrag&) const = default;
};

} // namespace tessik

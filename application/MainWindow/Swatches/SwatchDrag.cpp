#include "MainWindow/Swatches/SwatchDrag.h"

#include "Color/CSSColorParser.h"
#include "Formats/ColorFormat.h"
#include "Formats/FormatRenderer.h"
#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>

namespace tessik {

namespace {

const QLatin1String entriesKey("entries");
const QLatin1String sourceKey("sourcePaletteID");
const QLatin1String textKey("text");
const QLatin1String idKey("id");
const QLatin1String colorKey("color");
const QLatin1String nameKey("name");

// An optional UUID: absent or null is none; anything else must be a valid id.
bool readOptionalUUID(const QJsonObject& object, QLatin1String key, std::optional<QUuid>& into) {
    if (JSONCoding::isMissing(object, key)) return true;
    into = JSONCoding::readUUID(object.value(key));
    return into.has_value();
}

std::optional<SwatchDrag::Entry> readEntry(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    SwatchDrag::Entry entry;
    if (!readOptionalUUID(object, idKey, entry.id)) return std::nullopt;
    const auto color = ColorValue::fromJSON(object.value(colorKey));
    if (!color) return std::nullopt;
    entry.color = *color;
    if (!object.value(nameKey).isString()) return std::nullopt;
    entry.name = object.value(nameKey).toString();
    return entry;
}

} // namespace

SwatchDrag SwatchDrag::fromSwatches(const QList<Swatch>& swatches, const std::optional<QUuid>& from,
                                    const ColorFormat& format) {
    SwatchDrag drag;
    drag.sourcePaletteID = from;
    QStringList lines;
    for (const Swatch& swatch : swatches) {
        drag.entries.append({swatch.id, swatch.color, swatch.name});
        lines.append(FormatRenderer::render(format.templateText, swatch.color));
    }
    drag.text = lines.join(QLatin1Char('\n'));
    return drag;
}

std::optional<SwatchDrag> SwatchDrag::fromText(const QString& text) {
    SwatchDrag drag;
    drag.text = text;
    if (const auto whole = CSSColorParser::parse(text.trimmed())) {
        drag.entries.append({std::nullopt, *whole, QString()});
        return drag;
    }
    static const QRegularExpression separators(QStringLiteral("[\\n,;]"));
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts))
        if (const auto color = CSSColorParser::parse(piece))
            drag.entries.append({std::nullopt, *color, QString()});
    if (drag.entries.isEmpty()) return std::nullopt;
    return drag;
}

QByteArray SwatchDrag::toJSON() const {
    QJsonArray list;
    for (const Entry& entry : entries) {
        QJsonObject object{{colorKey, entry.color.toJSON()}, {nameKey, entry.name}};
        if (entry.id) object.insert(idKey, JSONCoding::uuid(*entry.id));
        list.append(object);
    }
    QJsonObject root{{entriesKey, list}, {textKey, text}};
    if (sourcePaletteID) root.insert(sourceKey, JSONCoding::uuid(*sourcePaletteID));
    return JSONCoding::write(QJsonDocument(root), QJsonDocument::Compact);
}

std::optional<SwatchDrag> SwatchDrag::fromJSON(const QByteArray& json) {
    const auto document = JSONCoding::decode(json);
    if (!document || !document->isObject()) return std::nullopt;
    const QJsonObject root = document->toObject();
    if (!root.value(entriesKey).isArray() || !root.value(textKey).isString()) return std::nullopt;
    SwatchDrag drag;
    drag.text = root.value(textKey).toString();
    if (!readOptionalUUID(root, sourceKey, drag.sourcePaletteID)) return std::nullopt;
    for (const QJsonValue& value : root.value(entriesKey).toArray()) {
        const auto entry = readEntry(value);
        if (!entry) return std::nullopt;
        drag.entries.append(*entry);
    }
    return drag;
}

QMimeData* SwatchDrag::toMimeData() const {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), toJSON());
    data->setText(text);
    return data;
}

std::optional<SwatchDrag> SwatchDrag::fromMimeData(const QMimeData& data) {
    if (data.hasFormat(QString::fromLatin1(mimeType)))
        return fromJSON(data.data(QString::fromLatin1(mimeType)));
    if (data.hasText()) return fromText(data.text());
    return std::nullopt;
}

bool SwatchDrag::canRead(const QMimeData& data) {
    if (data.hasFormat(QString::fromLatin1(mimeType))) return true;
    // A file drag carries its paths as text too; files go to the window's
    // import, wherever they land.
    if (data.hasUrls())
        for (const QUrl& url : data.urls())
            if (url.isLocalFile()) return false;
    // Text is taken only when it holds a colour.
    return data.hasText() && fromText(data.text()).has_value();
}

} // namespace tessik

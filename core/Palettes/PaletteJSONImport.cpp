/*
 * Recognises text that holds a palette as JSON and builds a palette from it, screening the text
 * cheaply before decoding it, then giving the whole tree new identifiers.
 */
#include "Palettes/PaletteJSONImport.h"

#include "Palettes/JSONCoding.h"

#include <QJsonObject>

namespace tessik::PaletteJSONImport {

namespace {

// Blank or empty text gives false, so it never reaches the decoder.
bool startsAsObject(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        return c == u'{';
    }
    return false;
}

// Recurses, so sub-palettes at every depth lose their old ids, paths and ordering too.
void refresh(Palette& palette) {
    palette.id = QUuid::createUuid();
    palette.sourcePath.reset();
    palette.sortIndex.reset();
    palette.createdOrder.reset();
    for (qsizetype i = 0; i < palette.swatches.size(); ++i)
        palette.swatches.mutableAt(i).id = QUuid::createUuid();
    for (Palette& child : palette.children)
        refresh(child);
}

} // namespace

Reading read(const QString& text, const QDateTime& importedAt) {
    if (!startsAsObject(text)) return {};
    const auto document = JSONCoding::decode(text.toUtf8());
    if (!document || !document->isObject()) return {};
    const QJsonObject o = document->toObject();
    // Only an object with all three keys can count as damaged; {"name": "x"} alone gives the
    // default Reading.
    if (!o.value(QLatin1String("name")).isString() || !o.value(QLatin1String("swatches")).isArray() ||
        !o.value(QLatin1String("children")).isArray())
        return {};
    NameBound::Cuts cuts;
    auto palette = Palette::fromJSON(o, &cuts);
    if (!palette) return {Shape::damaged, std::nullopt, {}};
    return {Shape::palette, withFreshIDs(std::move(*palette), importedAt), cuts};
}

Palette withFreshIDs(Palette palette, const QDateTime& importedAt) {
    refresh(palette);
    // Only the top palette is re-dated; sub-palettes and swatches keep their dates.
    palette.createdAt = importedAt;
    palette.updatedAt = importedAt;
    return palette;
}

} // namespace tessik::PaletteJSONImport

/*
 * Builds the constant table of scales into a palette tree: a top palette with no swatches of its
 * own, one child per scale and one swatch per shade that parses.
 */
#include "Palettes/SevrantaPalette.h"

#include "Color/CSSColorParser.h"

namespace tessik::SevrantaPalette {

namespace {
QString text(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}
} // namespace

Palette make() {
    // One timestamp for the whole tree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Palette> children;
    children.reserve(qsizetype(scales.size()));
    for (const Scale& scale : scales) {
        QList<Swatch> swatches;
        for (std::size_t i = 0; i < scale.hexes.size() && i < steps.size(); ++i) {
            const auto color = CSSColorParser::parseHex(text(scale.hexes[i]));
            // A hex that does not parse is left out; the others keep their own step names, since
            // both arrays are read at the same i.
            if (!color) continue;
            swatches.append(Swatch(QUuid::createUuid(), *color, text(steps[i]), QString(), now));
        }
        children.append(Palette(QUuid::createUuid(), text(scale.name), QString(), swatches, {}, now, now));
    }
    return Palette(QUuid::createUuid(), text(name), text(note), {}, children, now, now);
}

} // namespace tessik::SevrantaPalette

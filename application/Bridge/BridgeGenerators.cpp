// The bridge routes that run the generators, make dark variants and export.

#include "Bridge/BridgePaletteJSON.h"
#include "Bridge/BridgeServer.h"
#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"
#include "Palettes/DarkMode.h"
#include "Palettes/DesignSystemGenerator.h"
#include "Palettes/Exporters.h"
#include "Palettes/JSONCoding.h"
#include "State/Library.h"
#include "State/ScaleRules.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>

namespace tessik {
namespace {

using namespace DesignSystemGenerator;

const QString noBody = QStringLiteral("expected a JSON body");

// The texts of an array whose every element is a text; nothing otherwise.
std::optional<QStringList> texts(const QJsonValue& value) {
    // One element of another type rejects the whole array, while colors below drops just the texts
    // it cannot parse. An empty array gives an empty list, not nothing; postScale depends on that
    // difference.
    if (!value.isArray()) return std::nullopt;
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

// The colours of the texts that parse, in order.
std::vector<ColorValue> colors(const QStringList& list) {
    // Texts that do not parse leave no gap, so a position in the result need not match the
    // position in the request.
    std::vector<ColorValue> result;
    for (const QString& text : list)
        if (const auto color = CSSColorParser::parse(text)) result.push_back(*color);
    return result;
}

// The clamp happens on the double, before the conversion to int, so 1e12 becomes the upper bound
// instead of overflowing. A value that integralNumber refuses gives the fallback, which is not
// clamped itself.
int clampedInteger(const QJsonValue& value, int fallback, int low, int high) {
    const auto number = BridgePaletteJSON::integralNumber(value);
    return number ? int(std::clamp(*number, double(low), double(high))) : fallback;
}

// A missing key and a value that is not a text look the same to the callers: both come back as an
// empty text.
QString text(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Sent along with the 400 answer of postExport, so a client that named no known kind learns the
// accepted ones.
QJsonArray kindIDs() {
    QJsonArray ids;
    for (PaletteExporter::Kind kind : PaletteExporter::allKinds())
        ids.append(PaletteExporter::toRawValue(kind));
    return ids;
}

} // namespace

// Renames direct children by the names they were generated with; names that match no child are
// ignored. Each child is looked up once, under its old name, so {"A": "B", "B": "A"} swaps two
// children.
void BridgeServer::applyRenames(const QJsonValue& renames, Palette& palette) {
    if (!renames.isObject()) return;
    const QJsonObject map = renames.toObject();
    if (map.isEmpty()) return;
    // Checked before the first child is touched: a single value that is not a text discards the
    // whole map, so renames are never half applied because of a wrong type.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!it.value().isString()) return;
    for (Palette& child : palette.children) {
        const QJsonValue wanted = map.value(child.name);
        if (!wanted.isString()) continue;
        const QString name = BridgePaletteJSON::requestName(wanted);
        if (!name.isEmpty()) child.name = name;
    }
}

// Changes the caller's palette: after a save it carries the renamed children and the unique name.
// Callers therefore run this before they write the palette into their answer, or the answer would
// show names other than those in the library.
std::optional<QJsonObject> BridgeServer::saveIfAsked(const QJsonObject& body, Palette& palette) {
    const QJsonValue save = body.value(QLatin1String("save"));
    // Nothing but the JSON value true saves; 1 or "true" does not.
    if (!save.isBool() || !save.toBool()) return std::nullopt;
    applyRenames(body.value(QLatin1String("renames")), palette);
    // The name is settled before the insert, so the library receives the palette under the same
    // name that the answer reports.
    palette.name = library->uniquePaletteName(palette.name);
    library->insert(palette, QStringLiteral("Add Palette"));
    return QJsonObject{{QStringLiteral("id"), JSONCoding::uuidText(palette.id)},
                       {QStringLiteral("name"), palette.name}};
}

BridgeAnswer BridgeServer::getGenerate() const {
    QJsonArray steps;
    for (StepNaming naming : allStepNamings())
        steps.append(QJsonObject{{QStringLiteral("id"), toRawValue(naming)},
                                 {QStringLiteral("name"), displayName(naming)}});
    QJsonArray gamuts;
    for (Gamut gamut : allGamuts())
        gamuts.append(QJsonObject{{QStringLiteral("id"), toRawValue(gamut)},
                                  {QStringLiteral("name"), displayName(gamut)}});
    QJsonArray ranges;
    for (ScaleRange range : allScaleRanges())
        ranges.append(QJsonObject{{QStringLiteral("id"), toRawValue(range)},
                                  {QStringLiteral("name"), displayName(range)},
                                  {QStringLiteral("detail"), detail(range)}});
    // The defaults are literals that repeat the fallbacks in postGenerate; change both together.
    // The hue counts are a selection to offer, not the limit: postGenerate takes any whole number
    // from 1 to 24.
    return {200, QJsonObject{
                     {QStringLiteral("steps"), steps},
                     {QStringLiteral("gamuts"), gamuts},
                     {QStringLiteral("hueCount"), QJsonArray{8, 12, 16}},
                     {QStringLiteral("ranges"), ranges},
                     {QStringLiteral("defaults"),
                      QJsonObject{{QStringLiteral("hueCount"), 12},
                                  {QStringLiteral("steps"), QStringLiteral("tailwind")},
                                  {QStringLiteral("neutrals"), true},
                                  {QStringLiteral("gamut"), QStringLiteral("sRGB")}}},
                 }};
}

BridgeAnswer BridgeServer::postGenerate(const std::optional<QJsonObject>& body) {
    if (!body) return BridgeAnswer::error(400, noBody);
    // Seeds that are missing, not an array or of mixed types become an empty list and end in the
    // same 400 as seeds of which none parses. If at least one parses, the others are dropped
    // silently.
    const std::vector<ColorValue> seeds =
        colors(texts(body->value(QLatin1String("seeds"))).value_or(QStringList()));
    if (seeds.empty())
        return BridgeAnswer::error(400, QStringLiteral("expected seeds: [\"#rrggbb\", \u2026]"));

    // Out-of-range counts are adjusted rather than refused: 40 becomes 24, 0 becomes 1.
    const int hueCount = clampedInteger(body->value(QLatin1String("hueCount")), 12, 1, 24);
    // From here on an absent or unknown word picks the default without an error. The gamut is
    // compared with one word, so everything but "displayP3" means sRGB.
    const Curve curve = curveFromRawValue(text(*body, "curve")).value_or(Curve::sevranta);
    const StepNaming steps = stepNamingFromRawValue(text(*body, "steps")).value_or(StepNaming::tailwind);
    const Gamut gamut = text(*body, "gamut") == QLatin1String("displayP3") ? Gamut::displayP3 : Gamut::sRGB;
    const ScaleRange range = scaleRangeFromRawValue(text(*body, "range")).value_or(ScaleRange::full);
    const QJsonValue neutralsValue = body->value(QLatin1String("neutrals"));
    const bool neutrals = neutralsValue.isBool() ? neutralsValue.toBool() : true;
    const QString name =
        ScaleRules::systemName(BridgePaletteJSON::requestName(body->value(QLatin1String("name"))), seeds);

    const Spec spec(seeds, hueCount, curve, steps, neutrals, gamut, range);
    Palette palette = DesignSystemGenerator::palette(spec, name);

    const QStringList stepNames = names(steps);
    QJsonArray seedList;
    // The same spec is generated again because the place of a seed is read from the scale's
    // seedIndex. Both runs must use the same spec, or the seed list would describe another
    // palette.
    for (const Scale& scale : generate(spec)) {
        if (!scale.seedIndex) continue;
        const int i = *scale.seedIndex;
        // Indexing the vector outside its bounds would be undefined, so the index is checked
        // first. A missing step name is harmless: QStringList::value gives an empty text.
        if (i < 0 || i >= int(scale.colors.size())) continue;
        // The hex is read from the generated scale at that step, not copied from the request.
        seedList.append(
            QJsonObject{{QStringLiteral("hex"), BridgePaletteJSON::hexText(scale.colors[std::size_t(i)])},
                        {QStringLiteral("scale"), scale.name},
                        {QStringLiteral("step"), stepNames.value(i)}});
    }
    const auto saved = saveIfAsked(*body, palette);
    QJsonObject answer{{QStringLiteral("seeds"), seedList},
                       {QStringLiteral("palette"), BridgePaletteJSON::json(palette)}};
    if (saved) answer.insert(QStringLiteral("saved"), *saved);
    return {200, answer};
}

BridgeAnswer BridgeServer::postScale(const std::optional<QJsonObject>& body) {
    if (!body) return BridgeAnswer::error(400, noBody);
    QStringList baseTexts;
    // A readable bases array wins over base, even when it is empty: { bases: [], base: "#ff0000" }
    // ends in the 400 below. Base is consulted only when bases is missing or holds something other
    // than texts.
    if (const auto list = texts(body->value(QLatin1String("bases")))) {
        baseTexts = *list;
    } else {
        const QJsonValue base = body->value(QLatin1String("base"));
        baseTexts = {base.isString() ? base.toString() : QString()};
    }
    std::vector<ColorValue> bases = colors(baseTexts);
    if (bases.empty())
        return BridgeAnswer::error(
            400, QStringLiteral("expected { base: \"#rrggbb\" } or { bases: [\"#rrggbb\", \u2026] }"));

    // The bounds are repeated in stepRange below; keep the two in step. A request for 15 steps
    // gets 12.
    const int steps = clampedInteger(body->value(QLatin1String("steps")), 11, 3, 12);
    const ScaleRange range = scaleRangeFromRawValue(text(*body, "range")).value_or(ScaleRange::full);
    const QStringList labels = ScaleRules::labels(steps);
    const QString name = BridgePaletteJSON::requestName(body->value(QLatin1String("name")));
    auto recipe = [&](const ColorValue& base) {
        return PaletteRecipe{PaletteRecipe::ScaleRecipe{base, steps, range}};
    };

    QJsonObject answer{{QStringLiteral("stepRange"), QJsonArray{3, 12}}};
    Palette palette;
    // The count is taken after unreadable colours are dropped, so two bases of which one parses
    // give the single form: the palette is the scale itself, and the answer has baseIndex instead
    // of seeds.
    if (bases.size() == 1) {
        const ColorValue& base = bases.front();
        palette = ScaleRules::scalePalette(base, steps, range, name);
        palette.recipe = recipe(base);
        answer.insert(QStringLiteral("baseIndex"),
                      ScaleRules::nearestStep(base, ScaleRules::scaleColors(base, steps, range)));
    } else {
        // Bases beyond the 24th are dropped without an error.
        if (bases.size() > 24) bases.resize(24);
        QHash<QString, int> uses;
        QList<Palette> children;
        QJsonArray seeds;
        for (const ColorValue& base : bases) {
            Palette child = ScaleRules::scalePalette(base, steps, range, QString());
            // Counts by the name before any suffix: three children called Blue become Blue, Blue 2
            // and Blue 3. The seeds list and applyRenames tell children apart by name alone.
            const int count = ++uses[child.name];
            if (count > 1) child.name += QStringLiteral(" ") + QString::number(count);
            child.recipe = recipe(base);
            const int step = ScaleRules::nearestStep(base, ScaleRules::scaleColors(base, steps, range));
            // Here the hex is the base as parsed, while step names the nearest step, whose colour
            // may differ from it.
            seeds.append(QJsonObject{{QStringLiteral("scale"), child.name},
                                     {QStringLiteral("step"), labels.value(step)},
                                     {QStringLiteral("hex"), BridgePaletteJSON::hexText(base)}});
            children.append(child);
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The fallback name counts the children actually made: 30 readable bases give "24 scales".
        palette =
            Palette(QUuid::createUuid(),
                    name.isEmpty() ? QString::number(children.size()) + QStringLiteral(" scales") : name,
                    QString(), {}, children, now, now);
        answer.insert(QStringLiteral("seeds"), seeds);
    }
    const auto saved = saveIfAsked(*body, palette);
    answer.insert(QStringLiteral("palette"), BridgePaletteJSON::json(palette));
    if (saved) answer.insert(QStringLiteral("saved"), *saved);
    return {200, answer};
}

// A missing body and an unreadable palette get the same 400. The counterpart is returned as the
// whole answer, without a wrapping key, and is not saved.
BridgeAnswer BridgeServer::postDark(const std::optional<QJsonObject>& body) const {
    const auto palette = body ? BridgePaletteJSON::palette(*body) : std::nullopt;
    if (!palette) return BridgeAnswer::error(400, QStringLiteral("expected a palette"));
    return {200, BridgePaletteJSON::json(DarkMode::counterpart(*palette))};
}

BridgeAnswer BridgeServer::getExport() const {
    QJsonArray kinds;
    // The binary flag must agree with the branch at the end of postExport: it tells the client
    // whether to expect base64 or text.
    for (PaletteExporter::Kind kind : PaletteExporter::allKinds())
        kinds.append(
            QJsonObject{{QStringLiteral("id"), PaletteExporter::toRawValue(kind)},
                        {QStringLiteral("name"), PaletteExporter::displayName(kind)},
                        {QStringLiteral("group"), PaletteExporter::toRawValue(PaletteExporter::group(kind))},
                        {QStringLiteral("detail"), PaletteExporter::detail(kind)},
                        {QStringLiteral("extension"), PaletteExporter::fileExtension(kind)},
                        {QStringLiteral("binary"), kind == PaletteExporter::Kind::ase}});
    return {200, QJsonObject{{QStringLiteral("kinds"), kinds}}};
}

BridgeAnswer BridgeServer::postExport(const std::optional<QJsonObject>& body) const {
    const QJsonValue kindValue = body ? body->value(QLatin1String("kind")) : QJsonValue();
    const auto kind =
        kindValue.isString() ? PaletteExporter::kindFromRawValue(kindValue.toString()) : std::nullopt;
    // Also covers a missing body, since kind is set only when there is one. That makes the
    // dereferences of body below valid.
    if (!kind)
        return {400, QJsonObject{{QStringLiteral("error"),
                                  QStringLiteral("expected { kind, palette } or { kind, id }")},
                                 {QStringLiteral("kinds"), kindIDs()}}};

    std::optional<Palette> palette;
    const QJsonValue idValue = body->value(QLatin1String("id"));
    const auto id = idValue.isString() ? JSONCoding::uuidFromText(idValue.toString()) : std::nullopt;
    // A well-formed id decides alone: if the library does not hold it, the answer is 404 even when
    // a palette was sent too. An id that is not a UUID is ignored and the sent palette is used.
    if (id) {
        palette = library->palette(*id);
    } else if (const QJsonValue given = body->value(QLatin1String("palette")); given.isObject()) {
        palette = BridgePaletteJSON::palette(given.toObject());
    }
    // A palette without colours is treated like one that was not found.
    if (!palette || palette->totalCount() == 0)
        return BridgeAnswer::error(404, QStringLiteral("no colors to export"));

    const QJsonValue dark = body->value(QLatin1String("dark"));
    if (dark.isBool() && dark.toBool()) {
        // Works on the local copy, before the file name is built, so a palette named Brand is
        // exported under the name "Brand Dark".
        palette = DarkMode::counterpart(*palette);
        palette->name += QStringLiteral(" Dark");
    }
    QString fileName = palette->name;
    // A slash would read as a folder separator in a file name: "Web/Print" becomes "Web-Print".
    fileName.replace(u'/', u'-');
    fileName += QStringLiteral(".") + PaletteExporter::fileExtension(*kind);

    QJsonObject answer{{QStringLiteral("kind"), PaletteExporter::toRawValue(*kind)},
                       {QStringLiteral("filename"), fileName},
                       {QStringLiteral("count"), qint64(palette->totalCount())}};
    const ColorFormat hex = ColorFormat::hex();
    // This export is raw bytes, which a JSON text cannot carry as they are, so it travels as
    // base64 under a key of its own.
    if (*kind == PaletteExporter::Kind::ase)
        answer.insert(QStringLiteral("base64"),
                      QString::fromLatin1(PaletteExporter::export_(*palette, *kind, hex).toBase64()));
    else
        answer.insert(QStringLiteral("text"), PaletteExporter::text(*palette, *kind, hex));
    return {200, answer};
}

} // namespace tessik

// The bridge routes that read and change the library, take colours, report
// the current colour and keep the list of palettes hidden from the plug-in.

#include "Bridge/BridgePaletteJSON.h"
#include "Bridge/BridgeServer.h"
#include "Color/CSSColorParser.h"
#include "Palettes/JSONCoding.h"
#include "Platform/UserDefaults.h"
#include "State/Library.h"

#include <QJsonArray>

namespace tessik {
namespace {

const QString hiddenKey = QStringLiteral("figmaHiddenPalettes");
// Ids need not name a palette, so a client could grow the list, and the
// preferences file rewritten with it, without end; the oldest go first.
constexpr qsizetype maximumHiddenPalettes = 10'000;

std::optional<QUuid> idOf(const QStringList& segments) {
    if (segments.size() < 2) return std::nullopt;
    return JSONCoding::uuidFromText(segments[1]);
}

} // namespace

BridgeAnswer BridgeServer::ping() const {
    const QString version = QStringLiteral(TESSIK_VERSION);
    return {200, QJsonObject{{QStringLiteral("app"), QStringLiteral("Tessik")},
                             {QStringLiteral("version"), version.isEmpty() ? QStringLiteral("dev") : version},
                             {QStringLiteral("bridge"), 1}}};
}

BridgeAnswer BridgeServer::getPalettes(const QStringList& segments) const {
    if (segments.size() == 1) {
        BridgeAnswer answer{200, std::nullopt};
        answer.encodedBody = paletteListJSON();
        return answer;
    }
    if (const auto id = idOf(segments))
        if (const auto palette = library->palette(*id)) return {200, BridgePaletteJSON::json(*palette)};
    return BridgeAnswer::error(404, QStringLiteral("no such palette"));
}

const QByteArray& BridgeServer::paletteListJSON() const {
    if (listedLibrary != library) {
        QObject::disconnect(listWatch);
        listJSON.reset();
        listedLibrary = library;
        // Every change to the palettes signals; the list is written again on the next request.
        listWatch = connect(library, &Library::palettesChanged, this, [this] { listJSON.reset(); });
    }
    if (!listJSON) {
        QJsonArray list;
        for (const Palette& palette : library->palettes())
            list.append(BridgePaletteJSON::listEntry(palette));
        listJSON = BridgeAnswer::encode(list);
        ++listBuilds;
    }
    return *listJSON;
}

void BridgeServer::deletePalette(const QStringList& segments, Reply reply) {
    const auto id = segments.size() == 2 ? idOf(segments) : std::nullopt;
    const auto palette = id ? library->palette(*id) : std::nullopt;
    if (!palette) return reply(BridgeAnswer::error(404, QStringLiteral("no such palette")));
    const QString name = palette->name;
    // The answer waits for the file to go: a delete the disk refuses (a
    // read-only folder) keeps the palette, and the caller must hear so. It
    // waits behind any write under way (a large palette's), so it comes
    // later rather than holding the program meanwhile.
    library->deletePalette(*id, [reply = std::move(reply), name](const QString& refused) {
        if (!refused.isEmpty())
            return reply(
                BridgeAnswer::error(500, QStringLiteral("could not delete the palette: ") + refused));
        reply({200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("name"), name}}});
    });
}

BridgeAnswer BridgeServer::postColors(const std::optional<QJsonObject>& body) {
    const QJsonValue hex = body ? body->value(QLatin1String("hex")) : QJsonValue();
    const auto color = hex.isString() ? CSSColorParser::parse(hex.toString()) : std::nullopt;
    if (!color)
        return BridgeAnswer::error(400, QStringLiteral("expected { hex: \"#rrggbb\", name?: string }"));
    const QJsonValue nameValue = body->value(QLatin1String("name"));
    std::optional<QString> name;
    if (nameValue.isString() && !nameValue.toString().isEmpty()) name = nameValue.toString();
    if (onColor) onColor(*color, name);
    return {200, QJsonObject{{QStringLiteral("ok"), true}}};
}

BridgeAnswer BridgeServer::postPalettes(const std::optional<QJsonObject>& body) {
    std::optional<Palette> palette = body ? BridgePaletteJSON::palette(*body) : std::nullopt;
    if (!palette || palette->totalCount() == 0)
        return BridgeAnswer::error(400, QStringLiteral("expected { name, swatches: [{ hex, name? }] }"));
    palette->name = library->uniquePaletteName(palette->name);
    library->insert(*palette, QStringLiteral("Add Palette"));
    return {200, QJsonObject{{QStringLiteral("ok"), true},
                             {QStringLiteral("id"), JSONCoding::uuidText(palette->id)},
                             {QStringLiteral("name"), palette->name},
                             {QStringLiteral("count"), qint64(palette->totalCount())}}};
}

BridgeAnswer BridgeServer::getCurrent() const {
    const auto [color, seq] = current ? current() : std::pair<ColorValue, qint64>{ColorValue(), 0};
    return {200, QJsonObject{{QStringLiteral("hex"), BridgePaletteJSON::hexText(color)},
                             {QStringLiteral("alpha"), color.alpha},
                             {QStringLiteral("seq"), seq},
                             {QStringLiteral("launch"), launchID()}}};
}

BridgeAnswer BridgeServer::getHidden() const {
    const QStringList stored = store().stringArray(hiddenKey).value_or(QStringList());
    QSet<QString> topLevel;
    for (const Palette& palette : library->palettes())
        topLevel.insert(JSONCoding::uuidText(palette.id));
    QJsonArray ids;
    for (const QString& id : stored)
        if (topLevel.contains(id)) ids.append(id);
    return {200, QJsonObject{{QStringLiteral("ids"), ids}}};
}

BridgeAnswer BridgeServer::putHidden(const std::optional<QJsonObject>& body) {
    const QJsonValue idValue = body ? body->value(QLatin1String("id")) : QJsonValue();
    const QJsonValue hidden = body ? body->value(QLatin1String("hidden")) : QJsonValue();
    if (!idValue.isString() || !JSONCoding::uuidFromText(idValue.toString()) || !hidden.isBool())
        return BridgeAnswer::error(400, QStringLiteral("expected { id, hidden }"));
    const QString id = idValue.toString();
    // Kept as a set: each id once, in the order first stored.
    QStringList ids;
    QSet<QString> seen;
    for (const QString& stored : store().stringArray(hiddenKey).value_or(QStringList()))
        if (!seen.contains(stored)) {
            seen.insert(stored);
            ids.append(stored);
        }
    if (hidden.toBool()) {
        if (!ids.contains(id)) ids.append(id);
        if (ids.size() > maximumHiddenPalettes) ids.remove(0, ids.size() - maximumHiddenPalettes);
    } else {
        ids.removeAll(id);
    }
    store().setStringArray(hiddenKey, ids);
    return {200, QJsonObject{
                     {QStringLiteral("ids"),
                      QJsonArray::fromStringList(store().stringArray(hiddenKey).value_or(QStringList()))}}};
}

} // namespace tessik

// Imports arbitrary text as a stylesheet or a design-token file. Every token
// must be a finite colour, and the palette made of them must be savable and
// no deeper than a palette may be. A design-token file's token names are
// within the bound on names and all differ: none was lost to the cut.

#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Tokens/TokenImporter.h"

#include <QSet>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using tessik::TokenImporter::Kind;
    for (Kind kind : {Kind::auto_, Kind::css, Kind::tokensJSON}) {
        const QList<tessik::DesignToken> tokens =
            tessik::TokenImporter::importTokens(text, QStringLiteral("Fuzz"), kind);
        QSet<QString> names;
        for (const tessik::DesignToken& token : tokens) {
            const tessik::ColorValue& c = token.color;
            if (!std::isfinite(c.lr) || !std::isfinite(c.lg) || !std::isfinite(c.lb) ||
                !(c.alpha >= 0 && c.alpha <= 1))
                __builtin_trap();
            if (kind == Kind::tokensJSON &&
                (token.name.size() > tessik::NameBound::maximumLength || names.contains(token.name)))
                __builtin_trap();
            names.insert(token.name);
        }
        const tessik::Palette palette = tessik::TokenImporter::palette(
            tokens, QStringLiteral("Fuzz"), QStringLiteral("/fuzz.css"), QUuid::createUuid());
        try {
            const auto reread = tessik::JSONCoding::decode(tessik::JSONCoding::encode(palette.toJSON()));
            if (!reread || !tessik::Palette::fromJSON(*reread)) __builtin_trap();
        } catch (const tessik::JSONEncodingError&) {
            __builtin_trap();
        }
    }
    return 0;
}

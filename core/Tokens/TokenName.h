#pragma once

// Names a picked colour by the design token it matches in the library: how a
// swatch's name and palette path become a token identifier, which of the
// nearest swatches is chosen, and the styles a token name is copied in.

#include "Palettes/NearestSwatch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tessik {

enum class TokenCopyStyle { name, cssVar, scssVar, tailwind };

QString toRawValue(TokenCopyStyle style);
std::optional<TokenCopyStyle> tokenCopyStyleFromRawValue(const QString& raw);
const std::array<TokenCopyStyle, 4>& allTokenCopyStyles();
QString displayName(TokenCopyStyle style);
QString render(TokenCopyStyle style, const QString& name); // "var(--blue-500)"
QString example(TokenCopyStyle style);                     // render of "blue-500"

namespace TokenName {

struct Match {
    QString token; // lower-case ASCII letters, digits and single "-"
    QString set;   // the top-level palette's name, or empty
    double deltaE = 0;

    bool isExact() const { return deltaE < 0.005; }
    QString text(TokenCopyStyle style) const { return render(style, token); }
    bool operator==(const Match&) const = default;
};

// Lower-cased, ASCII letters and digits kept, every run of anything else one
// "-", no leading or trailing "-"; nothing when no letter or digit is left.
std::optional<QString> slug(const QString& text);

// "--brand-primary" -> brand-primary; "color.blue.500" -> color-blue-500;
// otherwise the path below the top-level palette followed by the name.
std::optional<QString> identifier(const std::optional<QString>& swatchName, const QStringList& path);

// The first match (nearest first) closer than 0.02 whose swatch gives an identifier.
std::optional<Match> match(const QList<SwatchMatch>& matches);

} // namespace TokenName
} // namespace tessik

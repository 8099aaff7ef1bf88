#include "PaletteDropData.h"

#include "Color/CSSColorParser.h"

#include <QMimeData>
#include <QRegularExpression>

namespace tessik::PaletteDropData {

bool canRead(const QMimeData& data) { return data.hasText(); }

QList<DroppedSwatch> entries(const QMimeData& data) {
    QList<DroppedSwatch> list;
    const QString text = data.text();
    if (const auto whole = CSSColorParser::parse(text.trimmed())) return {{std::nullopt, *whole, QString()}};
    static const QRegularExpression separators(QStringLiteral("[\\n,;]"));
    for (const QString& piece : text.split(separators))
        if (const auto color = CSSColorParser::parse(piece.trimmed())) list.append({std::nullopt, *color, QString()});
    return list;
}

} // namespace tessik::PaletteDropData

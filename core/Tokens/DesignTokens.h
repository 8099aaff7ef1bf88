#pragma once

// One imported colour token, and the stored token set of an earlier layout
// that the library still reads so it can turn each set into a linked palette.

#include "Color/ColorValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

struct DesignToken {
    QString name; // "--primary", "color.brand.500", or a variable's own name
    ColorValue color;
    QString set; // the set (palette name) it was imported into
    // The groups above it, joined with "." or "/", where the name was too
    // long to keep whole and so no longer shows them; empty when the name
    // does. Not stored.
    QString group = {};

    DesignToken() = default;
    DesignToken(QString name, ColorValue color, QString set)
        : name(std::move(name)), color(color), set(std::move(set)) {}

    QString id() const { return set + QLatin1Char('/') + name; }

    // All three keys required.
    static std::optional<DesignToken> fromJSON(const QJsonValue& value);
    QJsonObject toJSON() const;
    bool operator==(const DesignToken&) const = default;
};

struct TokenSet {
    QUuid id;
    QString name;
    std::optional<QString> sourcePath;
    QList<DesignToken> tokens; // import order
    QDateTime importedAt;

    TokenSet() = default;
    TokenSet(QUuid id, QString name, std::optional<QString> sourcePath, QList<DesignToken> tokens,
             QDateTime importedAt)
        : id(id), name(std::move(name)), sourcePath(std::move(sourcePath)), tokens(std::move(tokens)),
          importedAt(std::move(importedAt)) {}

    // Every key but "sourcePath" required; one bad token makes the set unreadable.
    static std::optional<TokenSet> fromJSON(const QJsonValue& value);
    QJsonObject toJSON() const;
    bool operator==(const TokenSet&) const = default;
};

} // namespace tessik

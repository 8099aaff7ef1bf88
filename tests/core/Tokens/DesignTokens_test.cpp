/*
 * Writes tokens and token sets to JSON, reads them back and expects an equal value. Each test then
 * takes a complete object, removes one required key at a time and expects the reader to refuse it.
 */
#include "Palettes/JSONCoding.h"
#include "Tokens/DesignTokens.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tessik;

TEST(DesignToken, IdentityAndJSON) {
    const DesignToken brand("--primary", ColorValue::sRGB8(1, 2, 3), "Brand");
    const DesignToken web("--primary", ColorValue::sRGB8(1, 2, 3), "Web");
    // The identity joins set and name with a slash, so one property name can stand in two sets.
    EXPECT_EQ(brand.id(), QStringLiteral("Brand/--primary"));
    EXPECT_NE(brand.id(), web.id());
    EXPECT_EQ(DesignToken::fromJSON(brand.toJSON()), brand);
    for (const char* key : {"name", "color", "set"}) {
        // A fresh copy for each key, so exactly one is missing.
        QJsonObject o = brand.toJSON();
        o.remove(QString::fromLatin1(key));
        EXPECT_FALSE(DesignToken::fromJSON(o)) << key;
    }
}

TEST(TokenSet, SourcePathIsOptionalAndEverythingElseRequired) {
    const QDateTime imported(QDate(2024, 2, 1), QTime(8, 0), QTimeZone::utc());
    const TokenSet set(QUuid::createUuid(), "Brand", std::nullopt,
                       {DesignToken("--a", ColorValue::black(), "Brand")}, imported);
    const QJsonObject o = set.toJSON();
    // A missing path leaves no key at all, not a null.
    EXPECT_FALSE(o.contains("sourcePath"));
    EXPECT_EQ(o.value("importedAt").toString(), QStringLiteral("2024-02-01T08:00:00Z"));
    EXPECT_EQ(TokenSet::fromJSON(o), set);

    TokenSet withPath = set;
    withPath.sourcePath = QStringLiteral("/tmp/tokens.css");
    EXPECT_EQ(TokenSet::fromJSON(withPath.toJSON()), withPath);

    for (const char* key : {"id", "name", "tokens", "importedAt"}) {
        QJsonObject broken = o;
        broken.remove(QString::fromLatin1(key));
        EXPECT_FALSE(TokenSet::fromJSON(broken)) << key;
    }
    QJsonObject badToken = o;
    // This token lacks its colour, and one bad token fails the whole set.
    badToken.insert("tokens", QJsonArray{QJsonObject{{"name", "--x"}, {"set", "S"}}});
    EXPECT_FALSE(TokenSet::fromJSON(badToken));
}

/*
 * Pins down how free-form swatch names become lower-case hyphenated tokens and how those are
 * rendered for copying. It works bottom up: slug cleans text, identifier also draws on the path,
 * and match picks among candidates by colour distance. A name with nothing usable yields an empty
 * optional.
 */
#include "Tokens/TokenName.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

// The distance is passed in, not computed, so the white colour and random id don't affect the
// expected results.
SwatchMatch matchOf(const char* name, QStringList path, double deltaE) {
    return SwatchMatch{Swatch(QUuid::createUuid(), ColorValue::white(), QString::fromUtf8(name), {}, {}),
                       std::move(path), deltaE};
}

} // namespace

TEST(TokenName, Slug) {
    // Precomposed è is replaced whole (cr-me), while the decomposed form keeps its e and loses
    // just the accent (cre-me). Separators at either end are dropped.
    const struct {
        const char* text;
        const char* slug; // nullptr: nothing
    } cases[] = {
        {"Brand Blue", "brand-blue"},
        {"--Primary__Color--", "primary-color"},
        {"Crème", "cr-me"},
        {"Cre\u0300me", "cre-me"},
        {"a\U0001F600\U0001F600b", "a-b"}, // one separator per run, whatever the code units
        {"ÉCLAIR 2", "clair-2"},
        {"   ", nullptr},
        {"?!", nullptr},
        {"", nullptr},
        {"\U0001F600", nullptr},
    };
    for (const auto& c : cases) {
        const auto slug = TokenName::slug(QString::fromUtf8(c.text));
        if (c.slug)
            EXPECT_EQ(slug, QString::fromUtf8(c.slug)) << c.text;
        else
            EXPECT_FALSE(slug) << c.text;
    }
}

TEST(TokenName, Identifier) {
    const QStringList brandBlue{"Brand", "Blue"};
    // A name starting with a digit gets the last path element in front: 500 under Brand, Blue
    // becomes blue-500. The path does not stand in for a missing or blank name.
    const struct {
        std::optional<QString> name;
        QStringList path;
        std::optional<QString> identifier;
    } cases[] = {
        {"--brand-primary", brandBlue, "brand-primary"},
        {"color.blue.500", brandBlue, "color-blue-500"},
        {"color//blue/", brandBlue, "color-blue"},
        {"500", brandBlue, "blue-500"},
        {"Primary", {"Brand"}, "primary"},
        {"\t Primary\u00A0", {}, "primary"}, // tab and no-break space are trimmed
        {"", brandBlue, std::nullopt},
        {"   ", brandBlue, std::nullopt},
        {std::nullopt, brandBlue, std::nullopt},
        {"--", brandBlue, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenName::identifier(c.name, c.path), c.identifier)
            << c.name.value_or("<none>").toStdString();
}

TEST(TokenName, MatchTakesTheNearestUsableNameWithinTheThreshold) {
    EXPECT_FALSE(TokenName::match({}));
    EXPECT_FALSE(TokenName::match({matchOf("Blue", {"Brand"}, 0.03)}));
    EXPECT_FALSE(TokenName::match({matchOf("Blue", {"Brand"}, 0.02)}));

    // The nearer candidate has no usable name, so the next one wins. Its set is the first path
    // element.
    const auto m = TokenName::match({matchOf("", {"Brand"}, 0), matchOf("500", {"Brand", "Blue"}, 0.01)});
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (TokenName::Match{"blue-500", "Brand", 0.01}));
    EXPECT_FALSE(m->isExact());

    const auto noPath = TokenName::match({matchOf("Ink", {}, 0.001)});
    ASSERT_TRUE(noPath);
    EXPECT_TRUE(noPath->set.isEmpty());
    EXPECT_TRUE(noPath->isExact());
}

TEST(TokenCopyStyle, RendersAndConvertsRawValues) {
    const TokenName::Match m{"blue-500", "Brand", 0};
    // Both arrays are read by the index of allTokenCopyStyles, so they must keep its order and
    // length.
    const char* rendered[] = {"blue-500", "var(--blue-500)", "$blue-500", "bg-blue-500"};
    const char* raw[] = {"name", "cssVar", "scssVar", "tailwind"};
    for (std::size_t i = 0; i < allTokenCopyStyles().size(); ++i) {
        const TokenCopyStyle style = allTokenCopyStyles()[i];
        EXPECT_EQ(m.text(style), QString::fromLatin1(rendered[i]));
        EXPECT_EQ(example(style), QString::fromLatin1(rendered[i]));
        EXPECT_EQ(toRawValue(style), QString::fromLatin1(raw[i]));
        EXPECT_EQ(tokenCopyStyleFromRawValue(QString::fromLatin1(raw[i])), style);
    }
    EXPECT_FALSE(tokenCopyStyleFromRawValue("CSSVar"));
    EXPECT_EQ(displayName(TokenCopyStyle::tailwind), QStringLiteral("Tailwind class"));
}

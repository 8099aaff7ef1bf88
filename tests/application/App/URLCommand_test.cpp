#include "App/URLCommand.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace tessik;

namespace {

struct ParseCase {
    const char* url;
    const char* command;
    QStringList pathWords;
    QMap<QString, QString> options;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.url;
}

class URLCommandParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(URLCommandParse, TakesTheURLApart) {
    const ParseCase& c = GetParam();
    const URLCommand parsed = URLCommand::parse(QString::fromUtf8(c.url));
    EXPECT_EQ(parsed.command, QString::fromUtf8(c.command));
    EXPECT_EQ(parsed.pathWords, c.pathWords);
    EXPECT_EQ(parsed.options, c.options);
}

using Opts = QMap<QString, QString>;

INSTANTIATE_TEST_SUITE_P(
    Cases, URLCommandParse,
    ::testing::Values(
        // The first path word is percent-decoded.
        ParseCase{"tessik://color/%23ff8800?copy=1&format=css-rgb",
                  "color",
                  {"#ff8800"},
                  Opts{{"copy", "1"}, {"format", "css-rgb"}}},
        // The host keeps its case: "Color" is no command.
        ParseCase{"tessik://Color/ff8800", "Color", {"ff8800"}, {}},
        // Empty components are dropped; every word is kept in order.
        ParseCase{"tessik://settings//formats/extra/", "settings", {"formats", "extra"}, {}},
        // A bare name has no value and is skipped; "copy=" has the empty value.
        ParseCase{"tessik://pick?copy&format=hex", "pick", {}, Opts{{"format", "hex"}}},
        ParseCase{"tessik://pick?copy=", "pick", {}, Opts{{"copy", ""}}},
        // The last occurrence wins.
        ParseCase{"tessik://pick?format=hex&format=css-rgb", "pick", {}, Opts{{"format", "css-rgb"}}},
        // A plus sign stays a plus sign, in the path and in values.
        ParseCase{"tessik://color/a+b?name=1+2%2B3", "color", {"a+b"}, Opts{{"name", "1+2+3"}}},
        // Names and values are percent-decoded, UTF-8 included.
        ParseCase{"tessik://pick?co%70y=%E2%9C%93", "pick", {}, Opts{{"copy", "\u2713"}}},
        // A web address with its own query survives as an encoded value.
        ParseCase{"tessik://extract?url=https%3A%2F%2Fexample.com%2Fa%3Fb%3Dc%26d",
                  "extract",
                  {},
                  Opts{{"url", "https://example.com/a?b=c&d"}}},
        // The fragment is not part of the options.
        ParseCase{"tessik://pick?format=hex#top", "pick", {}, Opts{{"format", "hex"}}},
        // No host: the empty command.
        ParseCase{"tessik:color/ff8800", "", {"color", "ff8800"}, {}},
        ParseCase{"tessik:///ff8800", "", {"ff8800"}, {}}, ParseCase{"tessik://", "", {}, {}}));

TEST(URLCommand, FirstPathWordAndOptionLookups) {
    const URLCommand parsed =
        URLCommand::parse(QStringLiteral("tessik://palette/0CA71C74-CC31-4332-9D63-B4DC7E741BB6/x?open=1"));
    EXPECT_EQ(parsed.firstPathWord(), QStringLiteral("0CA71C74-CC31-4332-9D63-B4DC7E741BB6"));
    EXPECT_EQ(parsed.option(QStringLiteral("open")), QStringLiteral("1"));
    EXPECT_EQ(parsed.option(QStringLiteral("copy")), std::nullopt);

    const URLCommand bare = URLCommand::parse(QStringLiteral("tessik://dock"));
    EXPECT_EQ(bare.firstPathWord(), std::nullopt);
}

} // namespace

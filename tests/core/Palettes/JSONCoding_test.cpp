/*
 * Pins the text forms that JSONCoding writes and the ones it accepts back. The encoding tests
 * compare exact bytes or send values through encode and decode, so a change of layout, number
 * precision or surrogate handling shows up here. The date, UUID and integer tests check the
 * converters on their own, pairing accepted spellings with near misses that must give an empty
 * result. Encoding reports a value it cannot write by throwing, while the converters return an
 * empty optional.
 */
#include "Palettes/JSONCoding.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessik;

TEST(JSONCoding, WritesSortedPrettyJSONAndRefusesNonFiniteNumbers) {
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992, so it goes in as qint64
    // and must come out digit for digit.
    const QJsonObject o{{"b", 1}, {"a", QJsonArray{1.5, qint64(9007199254740993)}}, {"c", "/"}};
    const QByteArray text = JSONCoding::encode(o);
    EXPECT_EQ(text, QByteArray("{\n    \"a\": [\n        1.5,\n        9007199254740993\n    ],\n    \"b\": "
                               "1,\n    \"c\": \"/\"\n}\n"));

    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // The bad number sits in an array inside a nested object, so the check has to reach every
        // depth and not just the top level.
        EXPECT_THROW(JSONCoding::encode(QJsonObject{{"deep", QJsonObject{{"list", QJsonArray{1, bad}}}}}),
                     JSONEncodingError);
        EXPECT_THROW(JSONCoding::encode(QJsonArray{bad}), JSONEncodingError);
    }
}

// Whatever text reaches the writer, what it writes holds no lone surrogate
// (which it would write as an escape strict readers refuse): each is
// U+FFFD, in keys and values alike. Pairs, and the six letters of an
// escape's text in a name, stay as they were.
TEST(JSONCoding, WritesALoneSurrogateAsTheReplacementCharacter) {
    const QString high(QChar(0xD83C)), low(QChar(0xDF08)), fffd(QChar(QChar::ReplacementCharacter));
    // Order decides what counts as a pair: high + low is one character and stays, while low + high
    // is two lone halves and becomes two U+FFFD.
    const QJsonObject o{{"name", "Half " + high + " end"},
                        {"k" + low, QJsonArray{high + low, QStringLiteral("\\ud800 \\\\udfff"), low + high}}};
    const QJsonObject expected{
        {"name", "Half " + fffd + " end"},
        {"k" + fffd, QJsonArray{high + low, QStringLiteral("\\ud800 \\\\udfff"), fffd + fffd}}};
    for (const QByteArray& text :
         {JSONCoding::encode(o), JSONCoding::write(QJsonDocument(o), QJsonDocument::Compact)}) {
        EXPECT_FALSE(text.toLower().contains("\\ud83c")) << text.toStdString();
        EXPECT_FALSE(text.toLower().contains("\\udf08")) << text.toStdString();
        const auto back = JSONCoding::decode(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->toObject(), expected);
    }
}

TEST(JSONCoding, DoublesRoundTripExactly) {
    // 5e-324 is the smallest positive double and 1.0 / 3.0 needs 17 significant digits, so a
    // writer with fewer digits would fail here.
    const double values[] = {0.1, 1.0 / 3.0, -0.0123456789012345678, 1e-300, 123456.789e10, 5e-324};
    for (double v : values) {
        const auto back = JSONCoding::decode(JSONCoding::encode(QJsonArray{v}));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->toArray().at(0).toDouble(), v);
    }
}

TEST(JSONCoding, Dates) {
    // Berlin is one hour ahead of UTC in January, so 10:30:00.750 becomes 09:30:00Z; the 750 ms
    // are dropped, not rounded up to 09:30:01.
    const QDateTime berlin(QDate(2025, 1, 31), QTime(10, 30, 0, 750), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(JSONCoding::dateText(berlin), QStringLiteral("2025-01-31T09:30:00Z"));

    const QDateTime expected(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc());
    EXPECT_EQ(JSONCoding::dateFromText("2025-01-31T09:30:00Z"), expected);
    EXPECT_EQ(JSONCoding::dateFromText("2025-01-31T11:30:00+02:00"), expected);
    // A negative offset is added to reach UTC: 05:00 plus 4:30 is 09:30.
    EXPECT_EQ(JSONCoding::dateFromText("2025-01-31T05:00:00-04:30"), expected);
    for (const char* bad : {"2025-01-31T09:30:00", "2025-01-31T09:30:00.5Z", "2025-02-30T09:30:00Z",
                            "2025-01-31 09:30:00Z", "2025-01-31T24:00:00Z", "20250131T093000Z", "",
                            "2025-+1-31T09:30:00Z", "2025-01-31T09:30:00+24:00", "2025-01-31T09:30:00+02:60",
                            "2025-01-31T09:30:00+0200", "2025-01-31T09:30:00 02:00", "2025-01-31T09:30:00z"})
        EXPECT_FALSE(JSONCoding::dateFromText(QString::fromLatin1(bad))) << bad;
    // Digits are ASCII only: full-width ones are no date.
    EXPECT_FALSE(JSONCoding::dateFromText(QStringLiteral("\uFF12025-01-31T09:30:00Z")));
    // 1738315800 is the same instant in Unix seconds, yet a date must be a JSON string.
    EXPECT_FALSE(JSONCoding::readDate(QJsonValue(1738315800)));
}

TEST(JSONCoding, UUIDsOnlyInTheHyphenatedForm) {
    const QUuid id = QUuid::createUuid();
    const QString text = JSONCoding::uuidText(id);
    EXPECT_EQ(text.size(), 36);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(JSONCoding::uuidFromText(text), id);
    EXPECT_EQ(JSONCoding::uuidFromText(text.toLower()), id);
    for (const QString& bad :
         {QLatin1Char('{') + text + QLatin1Char('}'), QString(text).remove(QLatin1Char('-')), text.left(35),
          text.left(35) + QLatin1Char('G'), QString(text).replace(8, 1, "_")})
        EXPECT_FALSE(JSONCoding::uuidFromText(bad)) << bad.toStdString();
}

TEST(JSONCoding, IntegersReadExactly) {
    const auto read = [](const char* number) {
        // The brackets make the token a whole document, so each case gets the value type Qt's own
        // parser assigns.
        return JSONCoding::readInteger(QJsonDocument::fromJson(QByteArray("[") + number + "]").array().at(0));
    };
    EXPECT_EQ(read("9007199254740993"), qint64(9007199254740993));
    EXPECT_EQ(read("9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(read("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(read("-5"), -5);
    EXPECT_EQ(read("4.0"), 4);
    EXPECT_EQ(read("1e3"), 1000);
    // 1e300 is a whole number but far outside the qint64 range, so it is refused like a fraction
    // or a quoted digit.
    for (const char* bad : {"1.5", "1e300", "\"3\"", "true", "null"})
        EXPECT_FALSE(read(bad)) << bad;
    // 2^40 fits a qint64 but not a 32-bit int; plain narrowing would turn it into 0.
    EXPECT_FALSE(JSONCoding::readInt(QJsonValue(qint64(1) << 40)));
}

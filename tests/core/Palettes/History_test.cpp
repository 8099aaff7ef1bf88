/*
 * Exercises the pick history: how a new pick replaces or pushes out older ones, how entries fall
 * into titled day groups, and which stored JSON is accepted. Grouping takes the current time, zone
 * and locale as arguments, so the tests pass fixed ones and don't depend on the machine's clock or
 * settings. Small helpers build the entries and flatten results into string lists, which lets one
 * matcher check contents and order together.
 */
#include "Palettes/History.h"

#include "Color/ColorSpaces.h"

#include <QJsonDocument>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessik;
using ::testing::ElementsAre;

namespace {

const QTimeZone berlin("Europe/Berlin");
const QLocale english(QLocale::English, QLocale::UnitedStates);

QDateTime inBerlin(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin);
}

// Each call makes a fresh id but the same colour, so a test that must tell entries apart has to
// use their names or dates. A history built directly from such entries keeps them all; only adding
// a pick replaces one of the same colour.
Swatch entry(const QDateTime& created, const QString& name = {}) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), name, {}, created);
}

QStringList hexes(const History& h) {
    QStringList out;
    for (const Swatch& s : h.entries)
        out.append(s.color.hex());
    return out;
}

QStringList summary(const QList<History::DateGroup>& groups) {
    QStringList out;
    for (const auto& g : groups)
        out.append(g.title + QLatin1Char(':') + QString::number(g.entries.size()));
    return out;
}

const ColorValue A = ColorValue::sRGB8(10, 0, 0), B = ColorValue::sRGB8(20, 0, 0),
                 C = ColorValue::sRGB8(30, 0, 0), D = ColorValue::sRGB8(40, 0, 0);

} // namespace

TEST(History, AddReplacesTheSamePickAndTrims) {
    History h({}, 200);
    h.add(A);
    ASSERT_EQ(h.entries.size(), 1);
    EXPECT_TRUE(h.entries[0].name.isEmpty() && h.entries[0].note.isEmpty());
    h.entries[0].name = QStringLiteral("named");
    // Kept from before the second add, to show that the repeated pick is a new entry and not the
    // old one moved or updated. The name given to the old entry goes with it.
    const QUuid firstID = h.entries[0].id;
    h.add(A);
    ASSERT_EQ(h.entries.size(), 1);
    EXPECT_NE(h.entries[0].id, firstID);
    EXPECT_TRUE(h.entries[0].name.isEmpty());

    // Same bytes through another profile or below 8-bit precision: the same pick.
    h.add(A.withSource(ColorProfile::displayP3));
    // Around byte 10 one byte step is about 0.0003 in linear light, so a shift of 1e-7 still
    // rounds to 10.
    h.add(ColorValue(A.lr + 1e-7, A.lg, A.lb));
    EXPECT_EQ(h.entries.size(), 1);
    // Alpha less than 0.001 away replaces; 0.001 or more away stays apart.
    h.add(A.withAlpha(0.9995));
    EXPECT_EQ(h.entries.size(), 1);
    h.add(A.withAlpha(0.9985));
    EXPECT_EQ(h.entries.size(), 2);
}

// Either side of every byte's edge: a pick replaces one of the same bytes only.
TEST(History, AddComparesBytesRightAtTheirEdges) {
    for (int byte = 0; byte < 255; ++byte) {
        // The linear value whose encoded form lies halfway between two bytes, where rounding
        // switches from one to the next. For byte 0 that is the encoded value 0.5/255. The loop
        // ends at 254 because 255 has no byte above it.
        const double edge = Transfer::srgbToLinear((byte + 0.5) / 255.0);
        for (const double step : {1e-12, 1e-9}) {
            const ColorValue below(edge - step, 0.2, 0.3), above(edge + step, 0.2, 0.3);
            const ColorValue inside = ColorValue::sRGB8(byte, 0, 0).withAlpha(1);
            // Takes only the red of the exact byte colour and shares green and blue with the other
            // two, so red alone decides whether picks match.
            const ColorValue middle(inside.lr, 0.2, 0.3);
            for (const auto& [first, second] :
                 {std::pair{below, above}, std::pair{below, middle}, std::pair{above, middle}}) {
                History h({}, 10);
                h.add(first);
                h.add(second);
                // The expectation comes from the colour's own byte conversion, so adding must
                // agree with it however a value this close to the edge rounds.
                const bool same = first.rgb8() == second.rgb8();
                EXPECT_EQ(h.entries.size(), same ? 1 : 2) << "byte " << byte << " step " << step;
            }
        }
    }
    // Out of range on either side clips to the end bytes.
    History h({}, 10);
    h.add(ColorValue(-0.5, 0.2, 0.3));
    h.add(ColorValue(0, 0.2, 0.3));
    h.add(ColorValue(1.5, 0.2, 0.3));
    h.add(ColorValue(1, 0.2, 0.3));
    EXPECT_EQ(h.entries.size(), 2);
}

TEST(History, LimitKeepsTheNewest) {
    History h({}, 3);
    // Added oldest first, which leaves A, B, C from front to back and the history exactly full.
    for (const ColorValue& c : {C, B, A})
        h.add(c);
    // Copied while full to compare both outcomes: a new colour pushes out C, while picking B again
    // moves it to the front and costs no other entry.
    History replaced = h;
    h.add(D);
    EXPECT_THAT(hexes(h), ElementsAre(D.hex(), A.hex(), B.hex()));
    replaced.add(B);
    EXPECT_THAT(hexes(replaced), ElementsAre(B.hex(), A.hex(), C.hex()));

    History none({}, 0);
    none.add(A);
    EXPECT_TRUE(none.entries.isEmpty());

    // A negative limit falls back to the default rather than emptying the history.
    History negative({}, -1);
    // The 210 reds are all different, so none replaces another. The count must stay above the
    // default limit, or nothing would be trimmed.
    for (int i = 0; i < 210; ++i)
        negative.add(ColorValue::sRGB8(i, 0, 0));
    EXPECT_EQ(negative.entries.size(), History::defaultLimit);
    // The fallback applies when trimming; the stored limit keeps its negative value.
    EXPECT_EQ(negative.limit, -1);

    h.clear();
    EXPECT_TRUE(h.entries.isEmpty());
    EXPECT_EQ(h.limit, 3);
    h.remove(QUuid::createUuid());
}

TEST(History, RemoveDropsEveryEntryWithTheId) {
    Swatch twice = entry(QDateTime::currentDateTimeUtc());
    History h({twice, entry(QDateTime::currentDateTimeUtc(), "keep"), twice}, 10);
    h.remove(twice.id);
    ASSERT_EQ(h.entries.size(), 1);
    EXPECT_EQ(h.entries[0].name, QStringLiteral("keep"));
}

TEST(History, GroupsByCalendarDays) {
    const QDateTime now = inBerlin(2024, 3, 15, 10);
    // Deliberately out of date order, since grouping has to sort. 20 January 2024 is 55 days back,
    // past the 30-day group, so it goes under its month; the January of another year gets a title
    // of its own.
    History h({entry(inBerlin(2023, 1, 20, 12)), entry(inBerlin(2024, 3, 14, 23)),
               entry(inBerlin(2024, 3, 15, 9)), entry(inBerlin(2024, 3, 10, 12)),
               entry(inBerlin(2024, 3, 1, 12)), entry(inBerlin(2024, 1, 20, 12)),
               entry(inBerlin(2024, 3, 16, 9))}, // after now: still today
              200);
    EXPECT_THAT(summary(h.grouped(now, berlin, english)),
                ElementsAre("Today:2", "Yesterday:1", "Previous 7 Days:1", "Previous 30 Days:1", "January:1",
                            "January 2023:1"));
    EXPECT_TRUE(History({}, 5).grouped(now, berlin, english).isEmpty());
}

TEST(History, DayBoundariesFollowTheCalendarAcrossDaylightSaving) {
    // Clocks went forward in Berlin on 31 March 2024: counting back 7 x 24 h
    // from today would land an hour off the calendar day.
    const QDateTime now = inBerlin(2024, 4, 2, 10);
    // Both limits include their first day: 26 March is 7 calendar days before 2 April and 3 March
    // is 30. Counting 7 x 24 h back from midnight on 2 April gives 23:00 on 25 March, which would
    // wrongly pull the 23:30 entry into the 7-day group.
    const QList<std::pair<QDateTime, const char*>> cases{
        {inBerlin(2024, 4, 2, 0), "Today"},
        {inBerlin(2024, 4, 1, 23, 59, 59), "Yesterday"},
        {inBerlin(2024, 4, 1, 0), "Yesterday"},
        {inBerlin(2024, 3, 26, 0), "Previous 7 Days"},
        {inBerlin(2024, 3, 25, 23, 30), "Previous 30 Days"},
        {inBerlin(2024, 3, 3, 0), "Previous 30 Days"},
        {inBerlin(2024, 3, 2, 23, 59, 59), "March"},
    };
    for (const auto& [date, title] : cases) {
        const auto groups = History({entry(date)}, 1).grouped(now, berlin, english);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups[0].title, QString::fromLatin1(title)) << date.toString(Qt::ISODate).toStdString();
    }
}

// Sorting by date has to be stable: the 9:30 entry moves ahead, and the two from 9:00 stay in the
// order they were given.
TEST(History, EqualDatesKeepHistoryOrder) {
    const QDateTime t = inBerlin(2024, 3, 15, 9);
    History h({entry(t, "first"), entry(inBerlin(2024, 3, 15, 9, 30), "newest"), entry(t, "second")}, 10);
    const auto groups = h.grouped(inBerlin(2024, 3, 15, 10), berlin, english);
    ASSERT_EQ(groups.size(), 1);
    QStringList order;
    for (const Swatch& s : groups[0].entries)
        order.append(s.name);
    EXPECT_THAT(order, ElementsAre("newest", "first", "second"));
}

TEST(History, JSONNeedsBothKeys) {
    History h({entry(inBerlin(2024, 1, 1, 0))}, 7);
    EXPECT_EQ(History::fromJSON(h.toJSON()), h);
    // One entry without a colour is enough to reject the whole history, as is a key that is
    // missing or of the wrong type.
    for (const char* json :
         {R"({"entries": []})", R"({"limit": 5})", R"({"entries": [], "limit": "5"})",
          R"({"entries": [{"name": "no colour"}], "limit": 5})", R"({"entries": {}, "limit": 5})"})
        EXPECT_FALSE(History::fromJSON(QJsonDocument::fromJson(json).object())) << json;
    const auto lenient = History::fromJSON(
        QJsonDocument::fromJson(
            R"({"entries": [{"color": {"lr": 1, "lg": 1, "lb": 1, "alpha": 1, "source": "sRGB"}}], "limit": 0})")
            .object());
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->entries.size(), 1); // not trimmed to its limit
}

TEST(History, MonthAndYearTitlesFollowTheLocalesOwnPattern) {
    const QDateTime now = inBerlin(2025, 3, 15, 10);
    const History h({entry(inBerlin(2025, 1, 20, 12)), entry(inBerlin(2024, 1, 20, 12))}, 10);
    struct Case {
        QLocale locale;
        const char* thisYear;
        const char* lastYear;
    };
    // Japanese and Hungarian put the year first, with their own marks around it, so a title can't
    // be made by appending the year to the month name.
    for (const Case& c : {Case{QLocale(QLocale::Japanese, QLocale::Japan), "1月", "2024年1月"},
                          Case{QLocale(QLocale::Hungarian, QLocale::Hungary), "január", "2024. január"},
                          Case{QLocale(QLocale::German, QLocale::Germany), "Januar", "Januar 2024"},
                          Case{english, "January", "January 2024"}}) {
        const auto groups = h.grouped(now, berlin, c.locale);
        ASSERT_EQ(groups.size(), 2) << c.locale.name().toStdString();
        EXPECT_EQ(groups[0].title, QString::fromUtf8(c.thisYear));
        EXPECT_EQ(groups[1].title, QString::fromUtf8(c.lastYear));
    }
}

TEST(History, StoredLimitOfAnySizeReads) {
    // Beyond int: read, then held at the largest limit there is.
    const auto big =
        History::fromJSON(QJsonDocument::fromJson(R"({"entries": [], "limit": 1099511627776})").object());
    ASSERT_TRUE(big);
    // The stored number is 2 to the power of 40, whose low 32 bits are all zero. Plain narrowing
    // to int would give a limit of 0, which keeps no entries at all.
    EXPECT_EQ(big->limit, std::numeric_limits<int>::max());
    const auto negative =
        History::fromJSON(QJsonDocument::fromJson(R"({"entries": [], "limit": -1099511627776})").object());
    ASSERT_TRUE(negative);
    EXPECT_LT(negative->limit, 0);
    EXPECT_FALSE(History::fromJSON(QJsonDocument::fromJson(R"({"entries": [], "limit": 1.5})").object()));
}

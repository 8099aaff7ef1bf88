// The day groups kept up to date edit by edit must always be the groups a
// fresh grouping of the history gives, and a pick must not regroup.

#include "Palettes/HistoryGroups.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

const QTimeZone berlin("Europe/Berlin");
const QLocale english(QLocale::English, QLocale::UnitedStates);

QDateTime inBerlin(int y, int mo, int d, int h, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), berlin);
}

Swatch entry(const QDateTime& created, int shade = 0) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(shade % 256, 0, 0), {}, {}, created.toUTC());
}

// Applies the edits to the groups they were made against, as a page would.
QList<History::DateGroup> applied(QList<History::DateGroup> groups, const QList<HistoryGroups::Edit>& edits) {
    using Kind = HistoryGroups::Edit::Kind;
    for (const auto& edit : edits) {
        switch (edit.kind) {
        case Kind::insertGroup:
            groups.insert(edit.group, History::DateGroup{edit.title, {}});
            break;
        case Kind::removeGroup:
            groups.removeAt(edit.group);
            break;
        case Kind::insertEntry:
            groups[edit.group].entries.insert(edit.index, edit.entry);
            break;
        case Kind::removeEntry:
            groups[edit.group].entries.removeAt(edit.index);
            break;
        case Kind::replaceEntry:
            groups[edit.group].entries[edit.index] = edit.entry;
            break;
        }
    }
    return groups;
}

struct Rig {
    HistoryGroups groups;
    QList<History::DateGroup> shown;
    // Updates and checks against a fresh grouping; answers whether it regrouped.
    bool update(const QList<Swatch>& entries, const QDateTime& now) {
        const auto result = groups.update(entries, now, berlin, english);
        shown = result.regrouped ? groups.groups() : applied(shown, result.edits);
        const auto fresh = History(entries, 10000).grouped(now, berlin, english);
        EXPECT_EQ(shown, fresh);
        EXPECT_EQ(groups.groups(), fresh);
        return result.regrouped;
    }
};

} // namespace

TEST(HistoryGroups, APickGoesIntoItsGroupAndTheOldestDropsOffAtTheCap) {
    const QDateTime now = inBerlin(2024, 3, 15, 10);
    QList<Swatch> entries;
    for (int i = 0; i < 40; ++i)
        entries.append(entry(now.addSecs(-qint64(i) * 6 * 3600 - 60), i)); // ten days back
    Rig rig;
    EXPECT_TRUE(rig.update(entries, now));
    EXPECT_FALSE(rig.update(entries, now)); // nothing changed
    // A pick at the cap: a new front tile, the oldest gone.
    entries.prepend(entry(now));
    entries.removeLast();
    EXPECT_FALSE(rig.update(entries, now));
    // A pick of a colour already shown replaces it.
    Swatch again = entry(now.addSecs(30), entries[5].color.rgb8()[0]);
    entries.removeAt(5);
    entries.prepend(again);
    EXPECT_FALSE(rig.update(entries, now.addSecs(30)));
    // Renamed in place.
    entries[0].name = QStringLiteral("Named");
    EXPECT_FALSE(rig.update(entries, now.addSecs(30)));
    // Removing the whole of yesterday and then undoing it.
    const QList<Swatch> before = entries;
    entries.removeIf([&](const Swatch& s) {
        return s.createdAt < inBerlin(2024, 3, 15, 0) && s.createdAt >= inBerlin(2024, 3, 14, 0);
    });
    EXPECT_FALSE(rig.update(entries, now.addSecs(30)));
    EXPECT_FALSE(rig.update(before, now.addSecs(30)));
    // Cleared, then a first pick.
    EXPECT_FALSE(rig.update({}, now.addSecs(30)));
    EXPECT_FALSE(rig.update({entry(now.addSecs(40))}, now.addSecs(40)));
}

TEST(HistoryGroups, ANewDayOrPicksOutOfDateOrderGroupAfresh) {
    const QDateTime now = inBerlin(2024, 3, 15, 23, 50);
    QList<Swatch> entries{entry(now.addSecs(-60)), entry(inBerlin(2024, 3, 14, 12))};
    Rig rig;
    rig.update(entries, now);
    // Past midnight "Today" is yesterday: everything moves.
    entries.prepend(entry(now.addSecs(20 * 60)));
    EXPECT_TRUE(rig.update(entries, now.addSecs(20 * 60)));
    // A pick dated before the one after it (a clock set back).
    entries.prepend(entry(now.addSecs(-3600)));
    EXPECT_TRUE(rig.update(entries, now.addSecs(20 * 60)));
    // A stored history that is not newest first keeps regrouping, shown in date order.
    EXPECT_TRUE(rig.update(entries, now.addSecs(20 * 60)));
}

// Random runs of picks, removals, put-backs and renames across months.
TEST(HistoryGroups, RandomEditsMatchAFreshGrouping) {
    QRandomGenerator random(7);
    QDateTime now = inBerlin(2024, 3, 15, 10);
    QList<Swatch> entries;
    for (int i = 0; i < 120; ++i)
        entries.append(entry(now.addSecs(-qint64(i) * 20 * 3600 - 60), i));
    Rig rig;
    rig.update(entries, now);
    int regrouped = 0;
    for (int step = 0; step < 300; ++step) {
        now = now.addSecs(1);
        const int what = random.bounded(10);
        if (what < 5 || entries.isEmpty()) {
            entries.prepend(entry(now, step));
            if (entries.size() > 150) entries.resize(150);
        } else if (what < 8) {
            const qsizetype at = random.bounded(int(entries.size()));
            const Swatch taken = entries.takeAt(at);
            regrouped += rig.update(entries, now);
            if (random.bounded(2)) entries.insert(at, taken); // undone
        } else {
            entries[random.bounded(int(entries.size()))].name = QString::number(step);
        }
        regrouped += rig.update(entries, now);
    }
    EXPECT_EQ(regrouped, 0);
}

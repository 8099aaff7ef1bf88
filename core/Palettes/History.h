#pragma once

// The pick history: recently picked colours, newest first. A plain value the
// library controller owns; the file store writes it as "history.json".

#include "Palettes/Palette.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <array>
#include <optional>

namespace tessik {

struct History {
    // The limit of a history that could not be read, and the limit add() uses
    // when the stored one is negative.
    static constexpr int defaultLimit = 200;

    struct DateGroup {
        QString title;
        QList<Swatch> entries; // newest first
        QString id() const { return title; }
        bool operator==(const DateGroup&) const = default;
    };

    QList<Swatch> entries; // newest first
    int limit = defaultLimit;

    History() = default;
    History(QList<Swatch> entries, int limit) : entries(std::move(entries)), limit(limit) {}

    // Records `color` as the newest pick: an entry with the same hex and an
    // alpha less than 0.001 away is replaced, then the oldest entries beyond
    // the limit are dropped.
    void add(const ColorValue& color);
    void remove(const QUuid& id);
    void clear() { entries.clear(); }

    // Entries in titled runs ("Today", "Yesterday", "Previous 7 Days",
    // "Previous 30 Days", then month names), newest group first. Days are
    // calendar days in `timeZone`; month names come from `locale`, and a month
    // of another year is written in the locale's own pattern for month and
    // year ("January 2024", "2024年1月", "2024. január").
    QList<DateGroup> grouped(const QDateTime& now, const QTimeZone& timeZone = QTimeZone::systemTimeZone(),
                             const QLocale& locale = QLocale()) const;

    // Both keys required; every entry reads with the swatch defaults. What
    // was cut of the entries' names and notes is counted in `cuts`, when given.
    static std::optional<History> fromJSON(const QJsonValue& value, NameBound::Cuts* cuts = nullptr);
    QJsonObject toJSON() const;
    bool operator==(const History&) const = default;
};

// The day groups' boundaries as of one moment: which group title a pick
// made at some time falls under, and the span of times sharing that title.
// Worked out once per refresh, not once per pick shown.
class HistoryDays {
public:
    struct Span {
        QString title;
        QDateTime start;        // inclusive; invalid: no span yet
        QDateTime end;          // exclusive
        bool openEnded = false; // today's span has no end
        bool contains(const QDateTime& created) const;
    };

    HistoryDays(const QDateTime& now, const QTimeZone& timeZone = QTimeZone::systemTimeZone(),
                const QLocale& locale = QLocale());
    // Whether these boundaries still hold at `now` in that zone and locale.
    bool sameDays(const QDateTime& now, const QTimeZone& timeZone = QTimeZone::systemTimeZone(),
                  const QLocale& locale = QLocale()) const;
    Span span(const QDateTime& created) const;
    QString title(const QDateTime& created) const { return span(created).title; }

private:
    QTimeZone m_timeZone;
    QLocale m_locale;
    QDate m_today;
    std::array<QDateTime, 4> m_starts; // today, yesterday, 7 and 30 days back
};

} // namespace tessik

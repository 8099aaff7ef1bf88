#pragma once

// The recent picks' day groups as a page shows them, kept up to date change
// by change: a new pick goes to the front of its day's group (a new group
// when its day has none), a pick that left the history leaves its group,
// and a renamed one is replaced where it is. The history is compared with
// the one grouped last by id, in one pass; only a new day, another time zone
// or locale, or picks out of date order group the whole history afresh.

#include "Palettes/History.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <optional>

namespace tessik {

class HistoryGroups {
public:
    struct Edit {
        enum class Kind { insertGroup, removeGroup, insertEntry, removeEntry, replaceEntry };
        Kind kind;
        qsizetype group = 0;
        qsizetype index = 0; // within the group, for the entry edits
        Swatch entry;        // insertEntry, replaceEntry
        QString title;       // insertGroup
        bool operator==(const Edit&) const = default;
    };
    struct Update {
        // Everything changed: take groups() whole.
        bool regrouped = false;
        // Otherwise these turn the groups of the last update into the new
        // ones, applied in order; each index counts the edits before it.
        QList<Edit> edits;
    };
    struct Run {
        QString title;
        qsizetype count = 0;
    };

    Update update(const QList<Swatch>& entries, const QDateTime& now,
                  const QTimeZone& timeZone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale());

    // The groups as of the last update, as History::grouped gives them.
    QList<History::DateGroup> groups() const;

private:
    Update regroup(const QList<Swatch>& entries, const QDateTime& now, const QTimeZone& timeZone,
                   const QLocale& locale);

    std::optional<HistoryDays> m_days;
    QList<Swatch> m_shown; // in page order
    QList<Run> m_runs;
    QSet<QUuid> m_ids;
    bool m_inDateOrder = false; // the history grouped last was newest first
};

} // namespace tessik

#include "Palettes/HistoryGroups.h"

#include <algorithm>

namespace tessik {

HistoryGroups::Update HistoryGroups::regroup(const QList<Swatch>& entries, const QDateTime& now,
                                             const QTimeZone& timeZone, const QLocale& locale) {
    const HistoryDays days(now, timeZone, locale);
    m_days = days;
    m_inDateOrder = std::is_sorted(entries.cbegin(), entries.cend(), [](const Swatch& a, const Swatch& b) {
        return a.createdAt > b.createdAt;
    });
    m_shown = entries;
    if (!m_inDateOrder)
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
    m_runs.clear();
    m_ids.clear();
    m_ids.reserve(m_shown.size());
    HistoryDays::Span span;
    for (const Swatch& entry : std::as_const(m_shown)) {
        m_ids.insert(entry.id);
        if (m_runs.isEmpty() || !span.contains(entry.createdAt)) {
            span = days.span(entry.createdAt);
            if (m_runs.isEmpty() || m_runs.last().title != span.title) m_runs.append(Run{span.title, 0});
        }
        ++m_runs.last().count;
    }
    return Update{true, {}};
}

HistoryGroups::Update HistoryGroups::update(const QList<Swatch>& entries, const QDateTime& now,
                                            const QTimeZone& timeZone, const QLocale& locale) {
    if (!m_days || !m_inDateOrder || !m_days->sameDays(now, timeZone, locale))
        return regroup(entries, now, timeZone, locale);

    // Read through a const view: the list shown last shares its storage
    // with the page's copies, and a writable access would copy it whole.
    const QList<Swatch>& shown = m_shown;
    // One pass over both lists, newest first. `group` and `index` say where
    // the old entry `i` stands in the groups as edited so far.
    QList<Run> runs = m_runs;
    QList<Edit> edits;
    QSet<QUuid> added, removed;
    qsizetype i = 0, j = 0, group = 0, index = 0;
    const QDateTime* previous = nullptr; // the date of the entry before j
    bool checkOrder = false;             // j follows an inserted entry
    const auto stepOver = [&] {
        ++index;
        if (index >= runs[group].count) {
            ++group;
            index = 0;
        }
    };
    const auto inOrder = [&](const QDateTime& created) { return !previous || !(created > *previous); };

    while (i < shown.size() || j < entries.size()) {
        if (i < shown.size() && j < entries.size() && shown[i].id == entries[j].id) {
            if (checkOrder && !inOrder(entries[j].createdAt)) return regroup(entries, now, timeZone, locale);
            checkOrder = false;
            if (!(shown[i] == entries[j])) {
                if (shown[i].createdAt != entries[j].createdAt)
                    return regroup(entries, now, timeZone, locale);
                edits.append(Edit{Edit::Kind::replaceEntry, group, index, entries[j], {}});
            }
            previous = &entries[j].createdAt;
            ++i;
            ++j;
            stepOver();
            continue;
        }
        if (j < entries.size() && (!m_ids.contains(entries[j].id) || removed.contains(entries[j].id))) {
            // An entry that was not shown before (or was taken from another place).
            const Swatch& entry = entries[j];
            if (!inOrder(entry.createdAt)) return regroup(entries, now, timeZone, locale);
            const QString title = m_days->title(entry.createdAt);
            if (index > 0) {
                // Between two entries of one group: dates in order keep it in that group.
                if (runs[group].title != title) return regroup(entries, now, timeZone, locale);
                edits.append(Edit{Edit::Kind::insertEntry, group, index, entry, {}});
                ++runs[group].count;
                ++index;
            } else if (group > 0 && runs[group - 1].title == title) {
                edits.append(Edit{Edit::Kind::insertEntry, group - 1, runs[group - 1].count, entry, {}});
                ++runs[group - 1].count;
            } else if (group < runs.size() && runs[group].title == title) {
                edits.append(Edit{Edit::Kind::insertEntry, group, 0, entry, {}});
                ++runs[group].count;
                index = 1;
            } else {
                edits.append(Edit{Edit::Kind::insertGroup, group, 0, {}, title});
                edits.append(Edit{Edit::Kind::insertEntry, group, 0, entry, {}});
                runs.insert(group, Run{title, 1});
                ++group;
            }
            added.insert(entry.id);
            previous = &entry.createdAt;
            checkOrder = true;
            ++j;
            continue;
        }
        if (i < shown.size()) {
            // The old entry is not here: it left the history (or turns up
            // further on, where it counts as new).
            edits.append(Edit{Edit::Kind::removeEntry, group, index, {}, {}});
            removed.insert(shown[i].id);
            if (--runs[group].count == 0) {
                edits.append(Edit{Edit::Kind::removeGroup, group, 0, {}, {}});
                runs.removeAt(group);
                index = 0;
            } else if (index >= runs[group].count) {
                ++group;
                index = 0;
            }
            ++i;
            continue;
        }
        // An entry shown before turns up after every old one was passed: a reordering.
        return regroup(entries, now, timeZone, locale);
    }
    // Two neighbouring groups of one title would be one group on a fresh page.
    for (qsizetype g = 1; g < runs.size(); ++g)
        if (runs[g].title == runs[g - 1].title) return regroup(entries, now, timeZone, locale);

    for (const QUuid& id : std::as_const(removed))
        if (!added.contains(id)) m_ids.remove(id);
    for (const QUuid& id : std::as_const(added))
        m_ids.insert(id);
    m_shown = entries;
    m_runs = std::move(runs);
    return Update{false, std::move(edits)};
}

QList<History::DateGroup> HistoryGroups::groups() const {
    QList<History::DateGroup> out;
    out.reserve(m_runs.size());
    qsizetype at = 0;
    for (const Run& run : m_runs) {
        out.append(History::DateGroup{run.title, m_shown.mid(at, run.count)});
        at += run.count;
    }
    return out;
}

} // namespace tessik

#pragma once

// The order in which a JSON text writes the keys of some of its objects.
// QJsonObject keeps its keys sorted, so "the first mode of a variable" as the
// file wrote it is lost once the text is parsed; this reads it again from the
// text itself.

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>

namespace tessik::JSONKeyOrder {

// The keys found, by the place of their object in the document. A place is
// a number: the document itself is `root`, and a member's or element's place
// is found from the place of what holds it and its key or index, level by
// level as a JSON Pointer goes (so a key "0" and the element 0 are one
// place, as they are one pointer). Only places on the way to an object whose
// keys were found are known; any other is `nowhere`, and so is every place
// below it. Numbers, not pointers, so that a long key above many such
// objects is not written out again for each of them.
class Found {
public:
    static constexpr qsizetype root = 0;
    static constexpr qsizetype nowhere = -1;

    qsizetype member(qsizetype place, const QString& key) const;
    qsizetype element(qsizetype place, qsizetype index) const;
    // The keys of the object at `place` in the order the text writes them,
    // or null when they were not found.
    const QStringList* keys(qsizetype place) const;
    bool isEmpty() const { return m_keys.isEmpty(); }

    // For the reader of the text: the place below `place` by that level (a
    // key, or an index as its digits), made when new.
    qsizetype made(qsizetype place, const QString& level);
    void setKeys(qsizetype place, QStringList keys) { m_keys.insert(place, std::move(keys)); }

private:
    QHash<std::pair<qsizetype, QString>, qsizetype> m_places;
    QHash<qsizetype, QStringList> m_keys;
};

// For every object that is the value of a member named one of `memberNames`,
// its keys in the order the text writes them (a repeated key at its first
// place). Text that does not read as JSON gives what was found before the
// fault; the caller then falls back to the parsed order.
Found keysOfObjectsNamed(const QString& text, const QStringList& memberNames);

} // namespace tessik::JSONKeyOrder

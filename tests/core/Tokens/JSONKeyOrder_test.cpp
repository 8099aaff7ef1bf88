// The order of keys read from a JSON text, found by numbered places: the same
// objects, keys and places as JSON Pointers give (one "/key" or "/index" per
// level, so a key "0" and the element 0 are one place, and "/" and "~" in a
// key are written "~1" and "~0"), on random documents.

#include "Tokens/JSONKeyOrder.h"

#include <QHash>
#include <gtest/gtest.h>

#include <random>

using namespace tessik;

namespace {

// Random documents of objects, arrays and numbers, with keys that repeat,
// that name recorded objects, that look like indices or hold "/" and "~".
class Documents {
public:
    explicit Documents(unsigned seed) : m_random(seed) {}

    QString next() { return value(0); }

private:
    QString value(int depth) {
        const unsigned kind = depth > 5 ? 2 : m_random() % 3;
        if (kind == 2) return QString::number(m_random() % 10);
        QString text;
        const int members = int(m_random() % 4);
        if (kind == 1) {
            text = QStringLiteral("[");
            for (int i = 0; i < members; ++i)
                text += (i ? QStringLiteral(", ") : QString()) + value(depth + 1);
            return text + u']';
        }
        static const QStringList keys = {"valuesByMode", "variables", "a",  "b", "0", "1",
                                         "a/b",          "~x",        "~1", ""};
        text = QStringLiteral("{");
        for (int i = 0; i < members; ++i)
            text += (i ? QStringLiteral(",") : QString()) + u'"' + keys[m_random() % keys.size()] +
                    QStringLiteral("\": ") + value(depth + 1);
        return text + u'}';
    }

    std::mt19937 m_random;
};

// The keys of each recorded object by its JSON Pointer, read plainly: the
// documents above have no escapes and no space inside their strings.
class ByPointer {
public:
    ByPointer(const QString& text, const QStringList& names) : m_text(text), m_names(names) {}

    QHash<QString, QStringList> run() {
        value(QString(), false);
        return m_found;
    }

    // Every place an object stands at, recorded or not.
    QStringList objects;

private:
    static QString escaped(QString key) {
        key.replace(u'~', QLatin1String("~0"));
        key.replace(u'/', QLatin1String("~1"));
        return key;
    }

    void skipSpace() {
        while (m_i < m_text.size() && m_text[m_i] == u' ')
            ++m_i;
    }

    void value(const QString& pointer, bool record) {
        skipSpace();
        if (m_text[m_i] == u'{') {
            objects.append(pointer);
            ++m_i;
            QStringList keys;
            while (m_text[m_i] != u'}') {
                if (m_text[m_i] == u',') ++m_i;
                const qsizetype close = m_text.indexOf(u'"', m_i + 1);
                const QString key = m_text.mid(m_i + 1, close - m_i - 1);
                m_i = close + 2; // the quote and the colon
                if (!keys.contains(key)) keys.append(key);
                value(pointer + u'/' + escaped(key), m_names.contains(key));
            }
            ++m_i;
            if (record) m_found.insert(pointer, keys);
        } else if (m_text[m_i] == u'[') {
            ++m_i;
            for (int index = 0; m_text[m_i] != u']'; ++index) {
                if (m_text[m_i] == u',') ++m_i;
                value(pointer + u'/' + QString::number(index), false);
                skipSpace();
            }
            ++m_i;
        } else {
            ++m_i; // a digit
        }
    }

    const QString& m_text;
    const QStringList m_names;
    qsizetype m_i = 0;
    QHash<QString, QStringList> m_found;
};

// The place of a pointer, going down key by key. An index is looked up as a
// key: its level is written the same.
qsizetype placeOf(const JSONKeyOrder::Found& found, const QString& pointer) {
    qsizetype place = JSONKeyOrder::Found::root;
    for (QString level : pointer.split(u'/').mid(1)) {
        level.replace(QLatin1String("~1"), QLatin1String("/"));
        level.replace(QLatin1String("~0"), QLatin1String("~"));
        place = found.member(place, level);
    }
    return place;
}

TEST(JSONKeyOrderTest, PlacesAgreeWithPointersOnRandomDocuments) {
    const QStringList names = {"valuesByMode", "variables"};
    Documents documents(20260611);
    int recorded = 0;
    for (int round = 0; round < 3000; ++round) {
        const QString text = documents.next();
        ByPointer plain(text, names);
        const QHash<QString, QStringList> expected = plain.run();
        const JSONKeyOrder::Found found = JSONKeyOrder::keysOfObjectsNamed(text, names);
        EXPECT_EQ(found.isEmpty(), expected.isEmpty()) << text.toStdString();
        for (const QString& pointer : plain.objects) {
            const QStringList* keys = found.keys(placeOf(found, pointer));
            if (expected.contains(pointer)) {
                ASSERT_TRUE(keys) << pointer.toStdString() << " in " << text.toStdString();
                EXPECT_EQ(*keys, expected.value(pointer))
                    << pointer.toStdString() << " in " << text.toStdString();
            } else {
                EXPECT_FALSE(keys) << pointer.toStdString() << " in " << text.toStdString();
            }
        }
        recorded += int(expected.size());
    }
    EXPECT_GT(recorded, 300); // the comparison is not vacuous
}

} // namespace

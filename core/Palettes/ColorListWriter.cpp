#include "Palettes/ColorListWriter.h"
#include "Palettes/ExportNames.h"
#include "Palettes/ValidUnicode.h"

#include <QHash>
#include <cstring>

namespace tessik::ColorListWriter {
namespace {

// One byte heads every value. Bytes 0x80...0x91 (as signed: -128...-111) are
// tags; any other byte is a small integer itself. Back-references count
// from the first number after the tags.
constexpr char tagInt16 = char(0x81);
constexpr char tagInt32 = char(0x82);
constexpr char tagFloat = char(0x83);
constexpr char tagNew = char(0x84);
constexpr char tagNil = char(0x85);
constexpr char tagEndOfObject = char(0x86);
constexpr int firstReference = -110;

struct ClassInfo {
    const char* name;
    int version;
};
// Class chains from the class up to the root, each with its archive version.
const ClassInfo stringChain[] = {{"NSString", 1}, {"NSObject", 0}};
const ClassInfo colorChain[] = {{"NSColor", 0}, {"NSObject", 0}};

// The colour's kind: calibrated RGB, four float components.
constexpr int calibratedRGB = 1;

class TypedStream {
public:
    TypedStream() {
        // Stream version 4, the little-endian signature, system version 1000.
        out.append(char(4));
        appendLengthPrefixed("streamtyped");
        integer(1000);
    }

    void integer(qint64 value) {
        if (value >= firstReference && value <= 127) {
            out.append(char(value));
        } else if (value >= -32768 && value <= 32767) {
            out.append(tagInt16);
            appendLittleEndian(quint32(qint16(value)), 2);
        } else {
            out.append(tagInt32);
            appendLittleEndian(quint32(qint32(value)), 4);
        }
    }

    // Always the tagged form, never the integer short form, so -0.0 keeps its sign.
    void floating(float value) {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        out.append(tagFloat);
        appendLittleEndian(bits, 4);
    }

    // Type encodings and class names: written once, then referred to by number.
    void sharedString(const QByteArray& text) {
        if (const auto found = strings.constFind(text); found != strings.cend()) {
            integer(qint64(*found) + firstReference);
            return;
        }
        strings.insert(text, int(strings.size()));
        out.append(tagNew);
        appendLengthPrefixed(text);
    }

    // Objects and classes share one table of numbers, given in the order
    // their "new" tags appear.
    template <size_t N> void beginObject(const ClassInfo (&chain)[N]) {
        out.append(tagNew);
        ++objectCount;
        for (const ClassInfo& info : chain) {
            const QByteArray name(info.name);
            if (const auto found = classes.constFind(name); found != classes.cend()) {
                integer(qint64(*found) + firstReference);
                return;
            }
            out.append(tagNew);
            classes.insert(name, objectCount++);
            sharedString(name);
            integer(info.version);
        }
        out.append(tagNil);
    }

    void endObject() { out.append(tagEndOfObject); }

    void string(const QString& text) {
        beginObject(stringChain);
        sharedString("+");
        appendLengthPrefixed(ValidUnicode::text(text).toUtf8());
        endObject();
    }

    void color(const Entry& entry) {
        beginObject(colorChain);
        sharedString("c");
        out.append(char(calibratedRGB));
        sharedString("ffff");
        floating(entry.red);
        floating(entry.green);
        floating(entry.blue);
        floating(entry.alpha);
        endObject();
    }

    QByteArray out;

private:
    void appendLengthPrefixed(const QByteArray& bytes) {
        integer(bytes.size());
        out.append(bytes);
    }
    void appendLittleEndian(quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    }

    QHash<QByteArray, int> strings;
    QHash<QByteArray, int> classes;
    int objectCount = 0;
};

} // namespace

QStringList keys(const QStringList& displayNames) {
    QStringList valid;
    valid.reserve(displayNames.size());
    for (const QString& displayName : displayNames)
        valid.append(ValidUnicode::withoutNameControls(ValidUnicode::text(displayName)));
    return ExportNames::unique(valid, u' ');
}

QByteArray data(const QString& name, const QList<Entry>& entries) {
    Q_UNUSED(name)
    TypedStream stream;
    stream.sharedString("i");
    stream.integer(entries.size());
    for (const Entry& entry : entries) {
        stream.sharedString("@@");
        stream.string(entry.key);
        stream.color(entry);
    }
    return stream.out;
}

} // namespace tessik::ColorListWriter

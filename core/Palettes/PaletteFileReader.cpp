#include "Palettes/PaletteFileReader.h"

#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessik::PaletteFileReader {

namespace {

// Thrown wherever the reader is not sure what the document reader would make
// of the bytes; caught once, at the top. It is rare (a malformed or unusual
// file), so it costs nothing on the way through an ordinary file.
struct Unsure {};

[[noreturn]] void unsure() {
    throw Unsure{};
}

// Far below the document reader's own limit (1,024 levels), far above what a
// palette tree of maximumPaletteDepth levels needs.
constexpr int maximumNesting = 256;

// Longer numbers are left to the document reader: no writer makes them, and
// past some length two readers may round the last digit differently.
constexpr qsizetype longestNumber = 40;

// A string as it stands in the file, between its quotes.
struct Text {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool escaped = false; // holds a backslash escape
    bool ascii = true;    // holds no byte above 0x7F

    QByteArrayView bytes() const { return QByteArrayView(begin, end - begin); }
    // Plain text: what the bytes say is what the string holds.
    bool isPlain() const { return !escaped && ascii; }
};

struct Number {
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0;
    double toDouble() const { return isInteger ? double(integer) : real; }
};

// Every identifier is 32 hex digits: a table answers each in one look.
constexpr std::array<signed char, 256> hexDigits = [] {
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = c >= '0' && c <= '9'   ? char(c - '0')
                                : c >= 'a' && c <= 'f' ? char(c - 'a' + 10)
                                : c >= 'A' && c <= 'F' ? char(c - 'A' + 10)
                                                       : -1;
    return table;
}();

int hexValue(char c) {
    return hexDigits[static_cast<unsigned char>(c)];
}

// Eight bytes at `at` (known to be there) as one word, the first in the lowest byte.
std::uint64_t word(const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}

constexpr std::uint64_t eachByte(unsigned char b) {
    return 0x0101010101010101ull * b;
}

// The high bit of each byte of `w` below `n` (n at most 128). A byte above a
// flagged one may be flagged falsely; the lowest flag is always a true one.
constexpr std::uint64_t bytesBelow(std::uint64_t w, unsigned char n) {
    return (w - eachByte(n)) & ~w & eachByte(0x80);
}
constexpr std::uint64_t bytesEqual(std::uint64_t w, unsigned char b) {
    return bytesBelow(w ^ eachByte(b), 1);
}

// The index of the lowest flagged byte of a mask that is not zero.
int firstFlagged(std::uint64_t mask) {
    return std::countr_zero(mask) / 8;
}

// Four hex digits at `at` (known to be there); -1 when any is not one.
int hex4(const char* at) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(at[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The length of the well-formed UTF-8 sequence at `at`: no overlong form, no
// encoded surrogate, nothing past U+10FFFF. Anything else is the document
// reader's to judge.
qsizetype utf8Length(const char* at, const char* end) {
    const auto byte = [&](qsizetype i) { return at + i < end ? static_cast<unsigned char>(at[i]) : 0u; };
    const auto continuation = [&](qsizetype i, unsigned low = 0x80, unsigned high = 0xBF) {
        const unsigned b = byte(i);
        return b >= low && b <= high;
    };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (continuation(1)) return 2;
    } else if (lead == 0xE0) {
        if (continuation(1, 0xA0) && continuation(2)) return 3;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        if (continuation(1) && continuation(2)) return 3;
    } else if (lead == 0xED) {
        if (continuation(1, 0x80, 0x9F) && continuation(2)) return 3;
    } else if (lead == 0xF0) {
        if (continuation(1, 0x90) && continuation(2) && continuation(3)) return 4;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        if (continuation(1) && continuation(2) && continuation(3)) return 4;
    } else if (lead == 0xF4) {
        if (continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3)) return 4;
    }
    unsure();
}

QString utf8Text(const char* begin, const char* end, bool ascii) {
    return ascii ? QString::fromLatin1(begin, end - begin) : QString::fromUtf8(begin, end - begin);
}

// A run between escapes. QString::fromUtf8 takes a byte-order mark at the
// start of its bytes for a mark and drops it. The document reader converts a
// text without escapes in one piece that way, but reads a text with escapes
// character by character and keeps every U+FEFF: so must a run here.
QString utf8Run(const char* begin, const char* end, bool ascii) {
    if (ascii) return QString::fromLatin1(begin, end - begin);
    qsizetype marks = 0;
    while (end - begin >= 3 && QByteArrayView(begin, 3) == QByteArrayView("\xef\xbb\xbf", 3)) {
        ++marks;
        begin += 3;
    }
    if (marks == 0) return QString::fromUtf8(begin, end - begin);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(begin, end - begin);
}

// The string a (checked) text stands for.
QString decode(const Text& text) {
    if (!text.escaped) return utf8Text(text.begin, text.end, text.ascii);
    QString out;
    out.reserve(text.end - text.begin);
    const char* run = text.begin;
    for (const char* c = text.begin; c < text.end;) {
        if (*c != '\\') {
            ++c;
            continue;
        }
        // A backslash is never inside a multi-byte sequence: the run before it is whole.
        if (c > run) out += utf8Run(run, c, text.ascii);
        ++c;
        switch (*c) {
        case 'b':
            out += QChar(u'\b');
            break;
        case 'f':
            out += QChar(u'\f');
            break;
        case 'n':
            out += QChar(u'\n');
            break;
        case 'r':
            out += QChar(u'\r');
            break;
        case 't':
            out += QChar(u'\t');
            break;
        case 'u':
            out += QChar(char16_t(hex4(c + 1)));
            c += 4;
            break;
        default:
            out += QChar(char16_t(*c));
            break; // " \ /
        }
        ++c;
        run = c;
    }
    if (text.end > run) out += utf8Run(run, text.end, text.ascii);
    return out;
}

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : at(bytes.data()), end(bytes.data() + bytes.size()) {}

    Palette document() {
        whitespace();
        Palette palette = readPalette(1);
        whitespace();
        if (at != end) unsure();
        return palette;
    }

    // Long names and notes are cut as they are read, and told once the
    // whole file has read: a file this reader is unsure of is read again by
    // the document reader, which counts its own.
    NameBound::Cuts cuts;
    // Whether a name read may be other than the library holds it: one
    // longer than a name is kept, or of text past plain ASCII (an escape, a
    // character beyond it). Names of plain ASCII within the bound, which
    // most files hold only, leave the tree as read, and read() skips the
    // walk over every name of it.
    bool namesToBound = false;

private:
    const char* at;
    const char* end;
    int depth = 0;
    // The last date read: the swatches of a palette often share one.
    QByteArray lastDateText;
    QDateTime lastDate;

    char peek() const { return at < end ? *at : '\0'; }

    void whitespace() {
        for (;;) {
            // The store indents with runs of spaces: eight are passed at a time.
            while (end - at >= 8) {
                const std::uint64_t notSpace = word(at) ^ eachByte(' ');
                if (notSpace != 0) {
                    at += std::countr_zero(notSpace) / 8;
                    break;
                }
                at += 8;
            }
            if (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) {
                ++at;
                continue;
            }
            return;
        }
    }

    void expect(char c) {
        if (peek() != c) unsure();
        ++at;
    }

    void enter() {
        if (++depth > maximumNesting) unsure();
    }

    void literal(const char* word, qsizetype length) {
        if (end - at < length || QByteArrayView(at, length) != QByteArrayView(word, length)) unsure();
        at += length;
    }

    // Consumes a null, when one is next.
    bool null() {
        if (peek() != 'n') return false;
        literal("null", 4);
        return true;
    }

    Text string() {
        expect('"');
        Text text;
        text.begin = at;
        for (;;) {
            // Eight bytes at a time up to the first that needs a look: the
            // closing quote, an escape, a control character or a byte of a
            // multi-byte sequence.
            if (end - at >= 8) {
                const std::uint64_t w = word(at);
                const std::uint64_t special = bytesEqual(w, '"') | bytesEqual(w, '\\') | bytesBelow(w, 0x20) |
                                              bytesEqual(w, 0x7F) | (w & eachByte(0x80));
                if (special == 0) {
                    at += 8;
                    continue;
                }
                at += firstFlagged(special);
            }
            if (at == end) unsure();
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"') break;
            if (c == '\\') {
                text.escaped = true;
                ++at;
                switch (peek()) {
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    ++at;
                    break;
                case 'u': {
                    ++at;
                    if (end - at < 4) unsure();
                    const int unit = hex4(at);
                    // Surrogates, paired or not, are left to the document reader.
                    if (unit < 0 || (unit >= 0xD800 && unit <= 0xDFFF)) unsure();
                    at += 4;
                    break;
                }
                default:
                    unsure();
                }
            } else if (c < 0x20 || c == 0x7F) {
                unsure();
            } else if (c < 0x80) {
                ++at;
            } else {
                text.ascii = false;
                at += utf8Length(at, end);
            }
        }
        text.end = at;
        ++at;
        return text;
    }

    QString stringValue() { return decode(string()); }

    Number number() {
        const char* start = at;
        const auto digits = [&] {
            const char* first = at;
            while (at < end && *at >= '0' && *at <= '9')
                ++at;
            if (at == first) unsure();
        };
        if (peek() == '-') ++at;
        if (peek() == '0')
            ++at;
        else
            digits();
        bool integral = true;
        if (peek() == '.') {
            integral = false;
            ++at;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++at;
            if (peek() == '+' || peek() == '-') ++at;
            digits();
        }
        if (at - start > longestNumber) unsure();
        Number n;
        if (integral) {
            const auto [ptr, ec] = std::from_chars(start, at, n.integer);
            if (ec == std::errc() && ptr == at) {
                n.isInteger = true;
                return n;
            }
        }
        const auto [ptr, ec] = std::from_chars(start, at, n.real);
        if (ec != std::errc() || ptr != at || !std::isfinite(n.real)) unsure();
        if (n.real == 0) {
            // The document reader refuses a number that is not zero but
            // comes out as zero; a zero it keeps as the integer 0 (no sign).
            for (const char* c = start; c < at && *c != 'e' && *c != 'E'; ++c)
                if (*c >= '1' && *c <= '9') unsure();
            n.real = 0;
        } else if (std::fabs(n.real) < DBL_MIN) {
            unsure();
        }
        return n;
    }

    void skipValue() {
        switch (peek()) {
        case '{':
            members([this](const Text&) { skipValue(); });
            break;
        case '[':
            elements([this] { skipValue(); });
            break;
        case '"':
            string();
            break;
        case 't':
            literal("true", 4);
            break;
        case 'f':
            literal("false", 5);
            break;
        case 'n':
            literal("null", 4);
            break;
        default:
            number();
            break;
        }
    }

    // Hands each key of the object that is next to `member`, which reads its value.
    template <typename Member> void members(const Member& member) {
        expect('{');
        enter();
        whitespace();
        if (peek() == '}') {
            ++at;
            --depth;
            return;
        }
        for (;;) {
            const Text key = string();
            whitespace();
            expect(':');
            whitespace();
            member(key);
            whitespace();
            if (peek() == ',') {
                ++at;
                whitespace();
                continue;
            }
            expect('}');
            break;
        }
        --depth;
    }

    template <typename Element> void elements(const Element& element) {
        expect('[');
        enter();
        whitespace();
        if (peek() == ']') {
            ++at;
            --depth;
            return;
        }
        for (;;) {
            element();
            whitespace();
            if (peek() == ',') {
                ++at;
                whitespace();
                continue;
            }
            expect(']');
            break;
        }
        --depth;
    }

    // A key the record reads. Escaped keys are matched by the document reader,
    // and so is a key given twice (the document reader keeps the last).
    static int keyIndex(const Text& key, std::initializer_list<QByteArrayView> names) {
        if (key.escaped) unsure();
        // Compared here, byte by byte: the names are a few letters long, and
        // a call to compare memory for each of a big library's keys added up.
        const qsizetype length = key.end - key.begin;
        int index = 0;
        for (const QByteArrayView name : names) {
            if (name.size() == length && std::equal(key.begin, key.end, name.data())) return index;
            ++index;
        }
        return -1;
    }
    static void once(unsigned& seen, int index) {
        const unsigned bit = 1u << index;
        if (seen & bit) unsure();
        seen |= bit;
    }

    QUuid uuid() {
        const Text text = string();
        if (!text.isPlain()) {
            const auto id = JSONCoding::uuidFromText(decode(text));
            if (!id) unsure();
            return *id;
        }
        if (text.end - text.begin != 36) unsure();
        const char* c = text.begin;
        quint8 bytes[16];
        int filled = 0;
        for (int i = 0; i < 36; ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c[i] != '-') unsure();
                continue;
            }
            const int high = hexValue(c[i]);
            const int low = hexValue(c[i + 1]);
            if (high < 0 || low < 0) unsure();
            bytes[filled++] = quint8(high * 16 + low);
            ++i;
        }
        return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
    }

    QDateTime date() {
        const Text text = string();
        if (text.isPlain() && text.bytes() == QByteArrayView(lastDateText) && !lastDateText.isEmpty())
            return lastDate;
        const auto date = JSONCoding::dateFromText(decode(text));
        if (!date) unsure();
        if (text.isPlain()) {
            lastDateText = text.bytes().toByteArray();
            lastDate = *date;
        }
        return *date;
    }

    ColorValue color() {
        enum { lr, lg, lb, alpha, source };
        unsigned seen = 0;
        ColorValue c;
        members([&](const Text& key) {
            const int index = keyIndex(key, {"lr", "lg", "lb", "alpha", "source"});
            if (index < 0) return skipValue();
            once(seen, index);
            if (index == source) {
                const Text raw = string();
                if (!raw.isPlain()) unsure();
                const QLatin1StringView name(raw.bytes());
                const auto& profiles = allColorProfiles();
                const auto profile = std::find_if(profiles.begin(), profiles.end(),
                                                  [&](ColorProfile p) { return toRawValue(p) == name; });
                if (profile == profiles.end()) unsure();
                c.source = *profile;
                return;
            }
            // A number must be next: true, a string or null makes no colour.
            const char next = peek();
            if (next != '-' && (next < '0' || next > '9')) unsure();
            const double value = number().toDouble();
            switch (index) {
            case lr:
                c.lr = value;
                break;
            case lg:
                c.lg = value;
                break;
            case lb:
                c.lb = value;
                break;
            default:
                c.alpha = value;
                break;
            }
        });
        if (seen != 0x1F) unsure();
        return c;
    }

    // A name, as it was written; notes whether the rule may change it. The
    // string reader refuses control characters, so plain ASCII is one line.
    QString nameValue() {
        const Text text = string();
        if (!text.isPlain() || text.end - text.begin > NameBound::maximumLength) namesToBound = true;
        return decode(text);
    }

    // A note held to the rule; plain ASCII within the bound holds as it is.
    QString boundedNote() {
        const Text text = string();
        QString note = decode(text);
        if (text.isPlain() && text.end - text.begin <= NameBound::maximumNoteLength) return note;
        if (NameBound::boundNote(note)) ++cuts.notes;
        return note;
    }

    Swatch swatch() {
        enum { colorKey, idKey, nameKey, noteKey, createdAtKey, originalKey };
        if (peek() != '{') unsure();
        unsigned seen = 0;
        bool hasID = false;
        bool hasDate = false;
        bool hasColor = false;
        Swatch s;
        members([&](const Text& key) {
            const int index = keyIndex(key, {"color", "id", "name", "note", "createdAt", "original"});
            if (index < 0) return skipValue();
            once(seen, index);
            if (index == colorKey) {
                if (peek() != '{') unsure();
                s.color = color();
                hasColor = true;
                return;
            }
            if (null()) return; // counts as missing
            switch (index) {
            case idKey:
                s.id = uuid();
                hasID = true;
                break;
            case nameKey:
                // Cut once the tree is whole (read()), where swatches the cut
                // would make equal are told apart.
                s.name = nameValue();
                break;
            case noteKey:
                s.note = boundedNote();
                break;
            case createdAtKey:
                s.createdAt = date();
                hasDate = true;
                break;
            default:
                if (peek() != '{') unsure();
                s.original = color();
                break;
            }
        });
        if (!hasColor) unsure();
        if (!hasID) s.id = QUuid::createUuid();
        if (!hasDate) s.createdAt = QDateTime::currentDateTimeUtc();
        return s;
    }

    // A recipe is read by the document reader from its own bytes: it is rare
    // and small, and its reader stays the one there is.
    std::optional<PaletteRecipe> recipe() {
        if (peek() != '{') {
            // Not an object: no recipe, as the document reader would find.
            skipValue();
            return std::nullopt;
        }
        const char* start = at;
        skipValue();
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(start, at - start), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) unsure();
        return PaletteRecipe::fromJSON(QJsonValue(document.object()));
    }

    Palette readPalette(int level) {
        enum {
            nameKey,
            idKey,
            noteKey,
            swatchesKey,
            childrenKey,
            createdAtKey,
            updatedAtKey,
            sourcePathKey,
            sortIndexKey,
            recipeKey,
            createdOrderKey
        };
        // Deeper than any writer makes: unreadable, as the document reader finds.
        if (level > maximumPaletteDepth || peek() != '{') unsure();
        unsigned seen = 0;
        bool hasID = false;
        bool hasCreated = false;
        bool hasUpdated = false;
        Palette p;
        members([&](const Text& key) {
            const int index =
                keyIndex(key, {"name", "id", "note", "swatches", "children", "createdAt", "updatedAt",
                               "sourcePath", "sortIndex", "recipe", "createdOrder"});
            if (index < 0) return skipValue();
            once(seen, index);
            if (index == nameKey) {
                // Cut once the tree is whole (read()), where sub-palettes the
                // cut would make equal are told apart.
                p.name = nameValue();
                return;
            }
            if (null()) return; // counts as missing
            switch (index) {
            case idKey:
                p.id = uuid();
                hasID = true;
                break;
            case noteKey:
                p.note = boundedNote();
                break;
            case swatchesKey:
                elements([&] { p.swatches.append(swatch()); });
                break;
            case childrenKey:
                elements([&] { p.children.append(readPalette(level + 1)); });
                break;
            case createdAtKey:
                p.createdAt = date();
                hasCreated = true;
                break;
            case updatedAtKey:
                p.updatedAt = date();
                hasUpdated = true;
                break;
            case sourcePathKey:
                p.sourcePath = stringValue();
                break;
            case sortIndexKey:
                p.sortIndex = integer();
                break;
            case createdOrderKey:
                p.createdOrder = integer();
                break;
            default:
                p.recipe = recipe();
                break;
            }
        });
        if (!(seen & (1u << nameKey))) unsure();
        if (!hasID) p.id = QUuid::createUuid();
        if (!hasCreated) p.createdAt = QDateTime::currentDateTimeUtc();
        if (!hasUpdated) p.updatedAt = p.createdAt;
        return p;
    }

    // As JSONCoding::readInteger: a whole number within 64 bits.
    qint64 integer() {
        const char next = peek();
        if (next != '-' && (next < '0' || next > '9')) unsure();
        const Number n = number();
        if (n.isInteger) return n.integer;
        constexpr double twoTo63 = 9223372036854775808.0;
        if (std::trunc(n.real) != n.real || n.real < -twoTo63 || n.real >= twoTo63) unsure();
        return static_cast<qint64>(n.real);
    }
};

} // namespace

std::optional<Palette> read(QByteArrayView bytes, NameBound::Cuts* cuts, QString* wholeName) {
    try {
        Reader reader(bytes);
        std::optional<Palette> palette = reader.document();
        if (palette) {
            if (wholeName) *wholeName = palette->name;
            // Names are cut once the tree is whole (NameBound::bound), so
            // that sub-palettes, and swatches of one palette, the cut would
            // make equal are told apart.
            if (reader.namesToBound) reader.cuts += NameBound::bound(*palette);
            if (cuts) *cuts += reader.cuts;
        }
        return palette;
    } catch (const Unsure&) {
        return std::nullopt;
    }
}

} // namespace tessik::PaletteFileReader

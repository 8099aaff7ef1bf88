#include "Tokens/CSSColorCensus.h"

#include "Color/CSSColorParser.h"
#include "Color/OKLabGrid.h"
#include "Tokens/CustomPropertyScan.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

namespace tessik::CSSColorCensus {

namespace {

struct Expressions {
    QRegularExpression literal;
    QRegularExpression use;
};

// Compiled once and only read afterwards, so any thread may match with them.
// White space and word boundaries as Unicode has them: a no-break space is
// white space, and a letter such as "é" right after hex digits ends no word.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

const Expressions& expressions() {
    static const Expressions shared = [] {
        Expressions e{
            QRegularExpression(
                QStringLiteral(
                    R"(#[0-9a-fA-F]{3,8}\b|\b(?:rgba?|hsla?|hwb|oklch|oklab|lab|lch|color)\((?:[^()]|\([^()]*\))*\))"),
                unicode),
            QRegularExpression(QStringLiteral(R"(var\(\s*--([A-Za-z0-9_-]+))"), unicode),
        };
        e.literal.optimize();
        e.use.optimize();
        return e;
    }();
    return shared;
}

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The text with each comment as one space. A comment left open runs to the
// end of the text and is kept as text, as is what follows it: no comment
// closes after it. One pass, where a pattern matching comments lazily would
// search the rest of the text again from each "/*".
QString withoutComments(const QString& text) {
    qsizetype open = text.indexOf(QLatin1String("/*"));
    if (open < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0) break;
        out += QStringView(text).mid(from, open - from);
        out += QLatin1Char(' ');
        from = close + 2;
        open = text.indexOf(QLatin1String("/*"), from);
    }
    out += QStringView(text).mid(from);
    return out;
}

// The name a value that begins with "var(" refers to: past those four
// characters, the first piece between ")"s, without spaces and tabs around
// it, when it begins with "--" (the name is what follows). A reference with a
// fallback ("var(--a, red)") names "a, red", which no property is.
std::optional<QStringView> referredName(QStringView value) {
    if (!value.startsWith(QLatin1String("var("))) return std::nullopt;
    const QStringView rest = value.mid(4);
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == u')')
        ++start;
    if (start == rest.size()) return std::nullopt;
    qsizetype end = rest.indexOf(u')', start);
    if (end < 0) end = rest.size();
    const QStringView first = CustomPropertyScan::trimSpacesAndTabs(rest.mid(start, end - start));
    if (!first.startsWith(QLatin1String("--"))) return std::nullopt;
    return first.mid(2);
}

// A "#" literal followed (past spaces) by one of these is an id selector, not a colour.
bool isSelector(const QString& text, qsizetype matchEnd) {
    qsizetype i = matchEnd;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i >= text.size()) return false;
    static const QString selectorFollowers = QStringLiteral("+,>[.:~{");
    return selectorFollowers.contains(text[i]);
}

struct Tally {
    ColorValue color;
    int count = 0;
    QStringList names;
    qsizetype firstSeen = 0;
};

// A parsed colour with the key it is counted under.
struct Counted {
    ColorValue color;
    QString hex8;
};

} // namespace

std::size_t qHash(const Entry& entry, std::size_t seed) noexcept {
    std::size_t h = hashCombine(tessik::qHash(entry.color, seed), static_cast<std::size_t>(entry.count));
    for (const QString& name : entry.names)
        h = hashCombine(h, ::qHash(name));
    return h;
}

std::vector<Entry> census(const QString& input, const std::function<bool()>& cancelled) {
    const Expressions& re = expressions();
    auto stop = [&cancelled] { return cancelled && cancelled(); };
    const QString text = withoutComments(input);
    if (stop()) return {};

    // Each name's last declared value, and the names in the order first declared.
    QHash<QString, QString> values;
    QStringList declared;
    for (CustomPropertyScan::Declaration& d :
         CustomPropertyScan::declarations(text, CustomPropertyScan::Names::ascii, cancelled)) {
        auto value = values.find(d.name);
        if (value == values.end()) {
            values.insert(d.name, trimmedOfSpacesAndTabs(d.value));
            declared.push_back(std::move(d.name));
        } else {
            *value = trimmedOfSpacesAndTabs(d.value);
        }
    }
    if (stop()) return {};

    // A name resolves to what its last value is, or, when that is a var() of
    // a declared name, to what that name's last value is. Each name is
    // resolved once and each value parsed once, however often a name is
    // declared or referred to: a value as long as the text, read again for
    // each, took time growing with the square of the text.
    QHash<QString, std::optional<Counted>> parsedValues; // by the name whose value it is
    auto parsedValueOf = [&](const QString& name, const QString& value) {
        auto parsed = parsedValues.constFind(name);
        if (parsed == parsedValues.constEnd()) {
            std::optional<Counted> counted;
            if (const auto color = CSSColorParser::parseStylesheetValue(value))
                counted = Counted{*color, color->hex8()};
            parsed = parsedValues.insert(name, counted);
        }
        return *parsed;
    };
    QHash<QString, Counted> resolved;
    QStringList resolvedOrder;
    for (const QString& name : std::as_const(declared)) {
        if (stop()) return {};
        const QString& value = *values.constFind(name);
        const QString* referred = &name;
        const QString* referredValue = &value;
        if (const auto target = referredName(value)) {
            const auto found = values.constFind(target->toString());
            if (found != values.constEnd()) {
                referred = &found.key();
                referredValue = &*found;
            }
        }
        if (const auto counted = parsedValueOf(*referred, *referredValue)) {
            resolved.insert(name, *counted);
            resolvedOrder.push_back(name);
        }
    }

    QHash<QString, Tally> tallies;
    auto count = [&tallies](const Counted& counted) {
        Tally& t = tallies[counted.hex8];
        if (t.count == 0) t.firstSeen = tallies.size();
        ++t.count;
        t.color = counted.color;
    };

    // Stylesheets repeat the same few literals many times; parse each text once.
    QHash<QString, std::optional<Counted>> parsedLiterals;
    for (auto it = re.literal.globalMatch(text); it.hasNext();) {
        if (stop()) return {};
        const QRegularExpressionMatch m = it.next();
        const QString literal = m.captured(0);
        auto parsed = parsedLiterals.constFind(literal);
        if (parsed == parsedLiterals.constEnd()) {
            std::optional<Counted> counted;
            if (const auto color = CSSColorParser::parseStylesheetValue(literal))
                counted = Counted{*color, color->hex8()};
            parsed = parsedLiterals.insert(literal, counted);
        }
        if (!parsed->has_value()) continue;
        if (literal.startsWith(QLatin1Char('#')) && isSelector(text, m.capturedEnd(0))) continue;
        count(**parsed);
    }

    for (auto it = re.use.globalMatch(text); it.hasNext();) {
        if (stop()) return {};
        const auto found = resolved.constFind(it.next().captured(1));
        if (found != resolved.constEnd()) count(*found);
    }

    for (const QString& name : resolvedOrder) {
        const auto tally = tallies.find(resolved.value(name).hex8);
        if (tally != tallies.end()) tally->names.push_back(QStringLiteral("--") + name);
    }

    struct Ordered {
        Entry entry;
        QString hex; // six digits, alpha left out
        qsizetype firstSeen;
    };
    std::vector<Ordered> ordered;
    ordered.reserve(static_cast<std::size_t>(tallies.size()));
    for (auto it = tallies.begin(); it != tallies.end(); ++it) {
        QStringList names = it->names;
        std::sort(names.begin(), names.end());
        ordered.push_back({Entry{it->color, it->count, names}, it->color.hex(), it->firstSeen});
    }
    // Colours that differ only in alpha tie on both keys; first appearance settles them.
    std::sort(ordered.begin(), ordered.end(), [](const Ordered& x, const Ordered& y) {
        if (x.entry.count != y.entry.count) return x.entry.count > y.entry.count;
        if (x.hex != y.hex) return x.hex < y.hex;
        return x.firstSeen < y.firstSeen;
    });
    std::vector<Entry> entries;
    entries.reserve(ordered.size());
    for (Ordered& o : ordered)
        entries.push_back(std::move(o.entry));
    return entries;
}

std::vector<PaletteExtractor::Extracted> rank(const std::vector<Entry>& entries, int count,
                                              bool ignoreBackground, bool vibrant,
                                              const std::function<bool()>& cancelled) {
    struct Kept {
        ColorValue color;
        OKLab lab;
        long long count;
    };
    std::vector<Kept> kept;
    // A page of a hundred thousand distinct colours keeps thousands: each
    // is looked for among its neighbours only, not among all kept.
    OKLabGrid near(0.02);
    std::size_t seen = 0;
    for (const Entry& e : entries) {
        if (cancelled && ++seen % 1024 == 0 && cancelled()) return {};
        if (e.color.alpha <= 0.5) continue;
        const OKLab lab = e.color.oklab();
        if (const std::ptrdiff_t absorber = near.firstWithin(lab); absorber >= 0) {
            kept[std::size_t(absorber)].count += e.count;
        } else {
            kept.push_back({e.color, lab, e.count});
            near.add(lab);
        }
    }
    if (cancelled && cancelled()) return {};

    if (ignoreBackground) {
        std::erase_if(kept, [](const Kept& k) {
            const double chroma = std::sqrt(k.lab.a * k.lab.a + k.lab.b * k.lab.b);
            return chroma < 0.02 && (k.lab.l > 0.96 || k.lab.l < 0.06);
        });
    }

    long long total = 0;
    for (const Kept& k : kept)
        total += k.count;

    if (vibrant) {
        std::vector<double> score;
        score.reserve(kept.size());
        std::vector<std::size_t> order(kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            order[i] = i;
            score.push_back((kept[i].color.oklch().c + 0.15) * static_cast<double>(kept[i].count));
        }
        std::stable_sort(order.begin(), order.end(),
                         [&score](std::size_t x, std::size_t y) { return score[x] > score[y]; });
        std::vector<Kept> sorted;
        sorted.reserve(kept.size());
        for (std::size_t i : order)
            sorted.push_back(kept[i]);
        kept = std::move(sorted);
    } else {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Kept& x, const Kept& y) { return x.count > y.count; });
    }

    const std::size_t take = count > 0 ? std::min(kept.size(), static_cast<std::size_t>(count)) : 0;
    const double divisor = total < 2 ? 1.0 : static_cast<double>(total);
    std::vector<PaletteExtractor::Extracted> result;
    result.reserve(take);
    for (std::size_t i = 0; i < take; ++i)
        result.push_back({kept[i].color.gamutMappedToSRGB(), static_cast<double>(kept[i].count) / divisor});
    return result;
}

} // namespace tessik::CSSColorCensus

/*
 * Implements swatches, the recipes that generated palettes carry, and the palette tree, together
 * with their JSON reading and writing. A palette holds its own swatches and child palettes, and
 * nearly every tree method recurses depth first, taking a node's own swatches before its children.
 * Reading runs in two passes: fromJSONAt builds the tree with swatch and palette names whole, then
 * Palette::fromJSON holds it to the length rule and counts what was cut. Creation orders come from
 * one process-wide atomic counter, which noteCreated moves past the palettes passed to it so that
 * later ones sort after them.
 */
#include "Palettes/Palette.h"

#include "Palettes/CreationOrder.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <limits>

namespace tessik {

// The cached result is keyed on the three linear components it was computed from, so code may
// assign color directly and needs no call to invalidate anything. Alpha is not part of the key: a
// change of alpha alone keeps the cached value.
OKLab Swatch::oklab() const {
    // NaN never equals itself, so a new swatch (and a NaN colour) always computes.
    if (!(okLabCache.lr == color.lr && okLabCache.lg == color.lg && okLabCache.lb == color.lb)) {
        okLabCache.lab = color.oklab();
        okLabCache.lr = color.lr;
        okLabCache.lg = color.lg;
        okLabCache.lb = color.lb;
    }
    return okLabCache.lab;
}

namespace {

QDateTime now() {
    return QDateTime::currentDateTimeUtc();
}

// A code point above U+FFFF takes two UTF-16 units, high surrogate first: U+1D400 is appended as
// D835 DC00. Casting it to one unit would lose its upper bits.
void appendCodePoint(QString& out, char32_t cp) {
    if (QChar::requiresSurrogates(cp)) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

bool isMark(char32_t cp) {
    const auto category = QChar::category(cp);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Reads an optional text key: missing or null gives the fallback, any other
// non-string makes the record unreadable.
bool readText(const QJsonObject& o, QLatin1String key, QString& out) {
    // Success with out untouched: the caller's default stays, which for a fresh record is an empty
    // text.
    if (JSONCoding::isMissing(o, key)) return true;
    const QJsonValue v = o.value(key);
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

} // namespace

// MARK: Swatch

Swatch::Swatch(QUuid id, ColorValue color, QString name, QString note, QDateTime createdAt)
    : id(id), color(color), name(std::move(name)), note(std::move(note)), createdAt(std::move(createdAt)) {}

// Builds an identifier from the name, or from the hex digits when there is no name. Letters and
// numbers of any script stay, every other character becomes a hyphen, then runs of hyphens shrink
// to one and the ends are trimmed. "Sky / Blue 2" goes through "sky---blue-2" to "sky-blue-2". The
// result is never empty, but two swatches may share one.
QString Swatch::slug() const {
    const QString text = (name.isEmpty() ? color.hex() : name).toLower();
    QString out;
    out.reserve(text.size());
    // Classify whole characters: a combining mark belongs to the character
    // before it, so an accented letter written decomposed stays a letter.
    bool previousKept = false;
    // A mark with nothing before it has no letter to join, so it falls through to the hyphen
    // branch and is trimmed later.
    bool atStart = true;
    for (const char32_t cp : text.toUcs4()) {
        if (isMark(cp) && !atStart) {
            // A mark after a dropped character is dropped with it; keeping it would attach the
            // accent to the hyphen.
            if (previousKept) appendCodePoint(out, cp);
            continue;
        }
        atStart = false;
        if (QChar::isLetterOrNumber(cp)) {
            appendCodePoint(out, cp);
            previousKept = true;
        } else {
            out.append(QLatin1Char('-'));
            previousKept = false;
        }
    }
    // One pass is not enough: replace does not look again at what it has just written, so "---"
    // becomes "--" and needs a second round.
    while (out.contains(QLatin1String("--")))
        out.replace(QLatin1String("--"), QLatin1String("-"));
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && out[begin] == u'-')
        ++begin;
    while (end > begin && out[end - 1] == u'-')
        --end;
    out = out.mid(begin, end - begin);
    // Reached by names without a single letter or number, such as "!!!". It also guarantees that
    // first() below has a character to read.
    if (out.isEmpty()) return QStringLiteral("color");
    // Keeps the slug from starting with a number: "500" gives "c500". The test reads a whole code
    // point because a number outside the basic plane starts with a surrogate, which alone is not a
    // number.
    if (QChar::isNumber(out.toUcs4().first())) out.prepend(QLatin1Char('c'));
    return out;
}

QString Swatch::displayName() const {
    return name.isEmpty() ? QLatin1Char('#') + color.hex() : name;
}

// Remembers only the colour before the first edit. Going from A to B stores A, going on to C still
// keeps A, and coming back to A drops it, so a set original means the colour differs from where it
// began.
void Swatch::edit(const ColorValue& newColor) {
    if (!original) {
        // Setting the same colour on an unedited swatch must not mark it as edited.
        if (newColor == color) return;
        original = color;
    }
    color = newColor;
    if (original && newColor == *original) original.reset();
}

void Swatch::reset() {
    if (!original) return;
    // The colour is copied out before original is reset, since the reset frees the value it points
    // to.
    color = *original;
    original.reset();
}

namespace {

// A swatch as the file holds it, its name and note whole.
std::optional<Swatch> wholeSwatchFromJSON(const QJsonValue& value) {
    // Only the colour is required. A missing id or creation time is filled in with a new one, so
    // reading such a record twice gives two different ids. A key that is present but unreadable
    // refuses the whole swatch.
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    Swatch s;

    if (JSONCoding::isMissing(o, QLatin1String("color"))) return std::nullopt;
    const auto color = ColorValue::fromJSON(o.value(QLatin1String("color")));
    if (!color) return std::nullopt;
    s.color = *color;

    if (JSONCoding::isMissing(o, QLatin1String("id"))) {
        s.id = QUuid::createUuid();
    } else {
        const auto id = JSONCoding::readUUID(o.value(QLatin1String("id")));
        if (!id) return std::nullopt;
        s.id = *id;
    }
    if (!readText(o, QLatin1String("name"), s.name)) return std::nullopt;
    if (!readText(o, QLatin1String("note"), s.note)) return std::nullopt;

    if (JSONCoding::isMissing(o, QLatin1String("createdAt"))) {
        s.createdAt = now();
    } else {
        const auto date = JSONCoding::readDate(o.value(QLatin1String("createdAt")));
        if (!date) return std::nullopt;
        s.createdAt = *date;
    }
    if (!JSONCoding::isMissing(o, QLatin1String("original"))) {
        const auto original = ColorValue::fromJSON(o.value(QLatin1String("original")));
        if (!original) return std::nullopt;
        s.original = *original;
    }
    return s;
}

} // namespace

// For a swatch read on its own. Palette reading goes through wholeSwatchFromJSON instead, because
// telling apart names that the cut makes equal needs all the whole names of one palette together.
std::optional<Swatch> Swatch::fromJSON(const QJsonValue& value, NameBound::Cuts* cuts) {
    auto s = wholeSwatchFromJSON(value);
    if (!s) return std::nullopt;
    const NameBound::Cuts cut = NameBound::bound(*s);
    if (cuts) *cuts += cut;
    return s;
}

QJsonObject Swatch::toJSON() const {
    QJsonObject o{
        {QStringLiteral("id"), JSONCoding::uuid(id)},
        {QStringLiteral("color"), color.toJSON()},
        {QStringLiteral("name"), name},
        {QStringLiteral("note"), note},
        {QStringLiteral("createdAt"), JSONCoding::date(createdAt)},
    };
    // Written only for an edited swatch; reading takes a missing key as no original.
    if (original) o.insert(QStringLiteral("original"), original->toJSON());
    return o;
}

// MARK: PaletteRecipe

QString PaletteRecipe::toolName() const {
    return isScale() ? QStringLiteral("Scale") : QStringLiteral("Design System");
}

std::optional<PaletteRecipe> PaletteRecipe::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // Presence is tested with contains, so a key holding null still counts as present. It then
    // fails the object check below instead of passing for the other kind.
    const bool hasScale = o.contains(QLatin1String("scale"));
    const bool hasSystem = o.contains(QLatin1String("system"));
    if (hasScale == hasSystem) return std::nullopt; // "Invalid number of keys found, expected one."

    if (hasScale) {
        const QJsonValue payload = o.value(QLatin1String("scale"));
        if (!payload.isObject()) return std::nullopt;
        const QJsonObject p = payload.toObject();
        const auto base = ColorValue::fromJSON(p.value(QLatin1String("base")));
        const auto steps = JSONCoding::readInt(p.value(QLatin1String("steps")));
        if (!base || !steps) return std::nullopt;
        ScaleRecipe scale{*base, *steps, std::nullopt};
        // The range alone may be absent. One that is present but unknown refuses the recipe,
        // rather than quietly becoming a scale without a range.
        if (!JSONCoding::isMissing(p, QLatin1String("range"))) {
            const QJsonValue rangeValue = p.value(QLatin1String("range"));
            if (!rangeValue.isString()) return std::nullopt;
            const auto range = scaleRangeFromRawValue(rangeValue.toString());
            if (!range) return std::nullopt;
            scale.range = *range;
        }
        return PaletteRecipe{scale};
    }

    const QJsonValue payload = o.value(QLatin1String("system"));
    if (!payload.isObject()) return std::nullopt;
    // The spec sits one level deeper than a scale's fields, under "_0". toJSON writes the same
    // nesting, so the two must change together.
    const auto spec = DesignSystemGenerator::Spec::fromJSON(payload.toObject().value(QLatin1String("_0")));
    if (!spec) return std::nullopt;
    return PaletteRecipe{*spec};
}

QJsonObject PaletteRecipe::toJSON() const {
    if (const auto* scale = std::get_if<ScaleRecipe>(&value)) {
        QJsonObject p{{QStringLiteral("base"), scale->base.toJSON()},
                      {QStringLiteral("steps"), scale->steps}};
        if (scale->range) p.insert(QStringLiteral("range"), toRawValue(*scale->range));
        return QJsonObject{{QStringLiteral("scale"), p}};
    }
    // Whatever is not a scale is taken to be a system spec; std::get throws if the variant ever
    // holds a third kind.
    const auto& spec = std::get<DesignSystemGenerator::Spec>(value);
    return QJsonObject{{QStringLiteral("system"), QJsonObject{{QStringLiteral("_0"), spec.toJSON()}}}};
}

// MARK: Palette

Palette::Palette(QUuid id, QString name, QString note, SwatchArray swatches, QList<Palette> children,
                 QDateTime createdAt, QDateTime updatedAt, std::optional<QString> sourcePath,
                 std::optional<qint64> sortIndex, std::optional<PaletteRecipe> recipe)
    : id(id), name(std::move(name)), note(std::move(note)), swatches(std::move(swatches)),
      children(std::move(children)), createdAt(std::move(createdAt)), updatedAt(std::move(updatedAt)),
      sourcePath(std::move(sourcePath)), sortIndex(sortIndex), recipe(std::move(recipe)) {}

namespace {
// The last creation order given or seen in this run.
std::atomic<qint64> lastCreatedOrder{0};

// What any clock gives, in microseconds since the epoch: the years 1 to
// 9999, which is what a creation time written to the second can say. A
// creation order outside that range was not given by a clock, and the
// orders after it would overflow.
constexpr qint64 earliestOrder = -62'135'596'800LL * 1'000'000;         // 0001-01-01T00:00:00Z
// Both bounds lie far inside qint64, about 2.5e17 against 9.2e18, so counting on from the latest
// one has ample room.
constexpr qint64 latestOrder = 253'402'300'799LL * 1'000'000 + 999'999; // 9999-12-31T23:59:59.999999Z

// Clamps in milliseconds before multiplying, so a date far outside the range cannot overflow. The
// step of 1000 leaves room for 999 further orders before the next millisecond's own value.
qint64 microsecondsOf(const QDateTime& at) {
    const qint64 ms = at.toMSecsSinceEpoch();
    return std::clamp(ms, earliestOrder / 1000, latestOrder / 1000) * 1000;
}
} // namespace

// Gives the larger of the time's own value and one past the last order. Three palettes made at
// millisecond 5 on a fresh counter get 5000, 5001 and 5002, and one made at millisecond 6 gets
// 6000. As the counter starts at 0, a time before 1970 gets a positive order too.
qint64 Palette::nextCreatedOrder(const QDateTime& at) {
    // Several palettes made at one instant (an import of several files, an
    // extraction, requests in a burst) still come back in the order made,
    // and so does one made after the clock was set back.
    const qint64 wanted = microsecondsOf(at);
    qint64 previous = lastCreatedOrder.load();
    qint64 given;
    do {
        // Adding one to the largest qint64 would overflow, so there the value stays put and orders
        // would repeat.
        given = std::max(wanted, previous == std::numeric_limits<qint64>::max() ? previous : previous + 1);
    } while (!lastCreatedOrder.compare_exchange_weak(previous, given));
    return given;
}

// Looks only at the palettes of the list, not at their children. Call it with loaded palettes
// before making new ones, or a clock running behind could place a new palette before them.
void CreationOrder::noteCreated(const QList<Palette>& palettes) {
    qint64 latest = 0;
    for (const Palette& palette : palettes)
        latest = std::max(latest, key(palette));
    qint64 previous = lastCreatedOrder.load();
    // The counter only moves forward: the loop ends as soon as another thread has taken it to
    // latest or beyond.
    while (previous < latest && !lastCreatedOrder.compare_exchange_weak(previous, latest)) {
    }
}

// An order out of range counts as none, yet it stays in the field, and toJSON writes it back
// unchanged.
bool CreationOrder::hasOrder(const Palette& palette) {
    return palette.createdOrder && *palette.createdOrder >= earliestOrder &&
           *palette.createdOrder <= latestOrder;
}

// The value to sort by. Both branches are microseconds since the epoch, so palettes with and
// without a stored order compare directly.
qint64 CreationOrder::key(const Palette& palette) {
    return hasOrder(palette) ? *palette.createdOrder : microsecondsOf(palette.createdAt);
}

// Compares every level of the tree, timestamps included, so a palette that was touched without
// other change is unequal. A new field has to be added here by hand.
bool Palette::operator==(const Palette& other) const {
    return id == other.id && name == other.name && note == other.note && swatches == other.swatches &&
           std::equal(children.begin(), children.end(), other.children.begin(), other.children.end()) &&
           createdAt == other.createdAt && updatedAt == other.updatedAt && sourcePath == other.sourcePath &&
           sortIndex == other.sortIndex && recipe == other.recipe && createdOrder == other.createdOrder;
}

QList<Swatch> Palette::allSwatches() const {
    QList<Swatch> result;
    // Grown once: a page of 200,000 colours copied each swatch again at every growth.
    result.reserve(totalCount());
    forEachSwatch([&](const Swatch& s) { result.append(s); });
    return result;
}

// Same order as allSwatches, but joins whole arrays instead of visiting each swatch.
SwatchArray Palette::sharedSwatches() const {
    SwatchArray result = swatches;
    for (const Palette& child : children)
        result.append(child.sharedSwatches());
    return result;
}

void Palette::forEachSwatch(const std::function<void(const Swatch&)>& visit) const {
    for (const Swatch& s : swatches)
        visit(s);
    for (const Palette& child : children)
        child.forEachSwatch(visit);
}

qsizetype Palette::totalCount() const {
    qsizetype count = swatches.size();
    for (const Palette& child : children)
        count += child.totalCount();
    return count;
}

// The pointer leads into this tree and holds only until the tree is changed or destroyed. If an id
// occurs twice, the first one met depth first wins.
const Palette* Palette::findNode(const QUuid& target) const {
    if (id == target) return this;
    for (const Palette& child : children)
        if (const Palette* hit = child.findNode(target)) return hit;
    return nullptr;
}

// Returns a copy, so changing it leaves the tree as it was; update() is the way to change a node
// in place.
std::optional<Palette> Palette::find(const QUuid& target) const {
    if (const Palette* hit = findNode(target)) return *hit;
    return std::nullopt;
}

// A palette without children has 1 level, the same counting as fromJSONAt, which starts at 1 and
// compares with maximumPaletteDepth.
int Palette::levels() const {
    int deepest = 0;
    for (const Palette& child : children)
        deepest = std::max(deepest, child.levels());
    return deepest + 1;
}

// This palette is level 1, a child 2, a grandchild 3: each return on the way up adds one.
std::optional<int> Palette::levelOf(const QUuid& target) const {
    if (id == target) return 1;
    for (const Palette& child : children)
        if (const auto level = child.levelOf(target)) return *level + 1;
    return std::nullopt;
}

// Gives the id of the palette that holds the swatch directly, not of the ancestors above it.
std::optional<QUuid> Palette::owner(const QUuid& swatch) const {
    for (const Swatch& own : swatches)
        if (own.id == swatch) return id;
    for (const Palette& child : children)
        if (auto found = child.owner(swatch)) return found;
    return std::nullopt;
}

// Runs change on the first node with this id and stamps that node and each ancestor up to this
// one; siblings keep their times. False means nothing was found and change never ran.
bool Palette::update(const QUuid& target, const std::function<void(Palette&)>& change) {
    if (id == target) {
        change(*this);
        // Set after change runs, so a time that change itself puts in updatedAt is overwritten.
        updatedAt = now();
        return true;
    }
    for (Palette& child : children) {
        if (child.update(target, change)) {
            updatedAt = now();
            return true;
        }
    }
    return false;
}

// Removes one descendant with all that lies below it and stamps the nodes above. A palette cannot
// remove itself: its own id gives false unless a descendant has it too.
bool Palette::remove(const QUuid& target) {
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (children[i].id == target) {
            children.removeAt(i);
            updatedAt = now();
            // Leaves at once, since the removal has shifted the later children and the loop index
            // no longer fits them.
            return true;
        }
    }
    for (Palette& child : children) {
        if (child.remove(target)) {
            updatedAt = now();
            return true;
        }
    }
    return false;
}

// Names from this palette down to the target. Each level puts its own name in front while
// returning, so "Brand" holding "Blue" gives Brand, Blue.
std::optional<QStringList> Palette::path(const QUuid& to) const {
    if (id == to) return QStringList{name};
    for (const Palette& child : children) {
        if (auto below = child.path(to)) {
            below->prepend(name);
            return below;
        }
    }
    return std::nullopt;
}

// Returns a copy of the node directly above. The result is empty for this palette's own id as well
// as for an unknown one, so the two cases look alike to the caller.
std::optional<Palette> Palette::parent(const QUuid& of) const {
    for (const Palette& child : children)
        if (child.id == of) return *this;
    for (const Palette& child : children)
        if (auto hit = child.parent(of)) return hit;
    return std::nullopt;
}

// Pairs each swatch with the names of the palettes leading to it, outermost first. above is the
// path leading to this palette; each level adds its name and hands the longer path to its
// children.
QList<LocatedSwatch> Palette::locatedSwatches(const QStringList& above) const {
    QList<LocatedSwatch> result;
    const QStringList here = above + QStringList{name};
    for (const Swatch& s : swatches)
        result.append(LocatedSwatch{s, here});
    for (const Palette& child : children)
        result.append(child.locatedSwatches(here));
    return result;
}

std::optional<Palette> Palette::fromJSON(const QJsonValue& value, NameBound::Cuts* cuts, QString* wholeName) {
    // Counts gather in a local first, so a failed read leaves the caller's totals untouched.
    NameBound::Cuts cut;
    auto palette = fromJSONAt(value, 1, cut);
    // Taken before bound() shortens the name: a caller reading a list needs the whole names for
    // numberCutTwins. It is not written when the read fails.
    if (palette && wholeName) *wholeName = palette->name;
    // Palette and swatch names are cut once the tree is whole, so that
    // sub-palettes, and swatches of one palette, the cut would make equal are
    // told apart (NameBound::bound). Counted only for what is kept: a palette
    // that does not read cut nothing.
    if (palette) cut += NameBound::bound(*palette);
    if (palette && cuts) *cuts += cut;
    return palette;
}

std::optional<Palette> Palette::fromJSONAt(const QJsonValue& value, int level, NameBound::Cuts& cuts) {
    // A tree deeper than any writer makes is refused whole rather than cut,
    // so nothing of it is lost by a later save.
    if (!value.isObject() || level > maximumPaletteDepth) return std::nullopt;
    const QJsonObject o = value.toObject();
    Palette p;

    const QJsonValue nameValue = o.value(QLatin1String("name"));
    // The name is the one required key. readText would not do here, as it accepts a missing or
    // null value.
    if (!nameValue.isString()) return std::nullopt;
    p.name = nameValue.toString();

    if (JSONCoding::isMissing(o, QLatin1String("id"))) {
        p.id = QUuid::createUuid();
    } else {
        const auto id = JSONCoding::readUUID(o.value(QLatin1String("id")));
        if (!id) return std::nullopt;
        p.id = *id;
    }
    if (!readText(o, QLatin1String("note"), p.note)) return std::nullopt;
    // A note takes no part in telling siblings apart, so it can be cut right away. The later
    // bound() finds it within the limit and does not count it again.
    if (NameBound::boundNote(p.note)) ++cuts.notes;

    if (!JSONCoding::isMissing(o, QLatin1String("swatches"))) {
        const QJsonValue list = o.value(QLatin1String("swatches"));
        if (!list.isArray()) return std::nullopt;
        const QJsonArray array = list.toArray();
        p.swatches.reserve(array.size());
        for (const QJsonValue& element : array) {
            auto swatch = wholeSwatchFromJSON(element);
            // One unreadable swatch refuses the palette, and the same holds for a child below, so
            // the failure climbs to the top of the tree. The caller never gets a palette with
            // entries silently left out.
            if (!swatch) return std::nullopt;
            p.swatches.append(std::move(*swatch));
        }
    }
    if (!JSONCoding::isMissing(o, QLatin1String("children"))) {
        const QJsonValue list = o.value(QLatin1String("children"));
        if (!list.isArray()) return std::nullopt;
        for (const QJsonValue& element : list.toArray()) {
            auto child = Palette::fromJSONAt(element, level + 1, cuts);
            if (!child) return std::nullopt;
            p.children.append(std::move(*child));
        }
    }

    if (JSONCoding::isMissing(o, QLatin1String("createdAt"))) {
        p.createdAt = now();
    } else {
        const auto date = JSONCoding::readDate(o.value(QLatin1String("createdAt")));
        if (!date) return std::nullopt;
        p.createdAt = *date;
    }
    if (JSONCoding::isMissing(o, QLatin1String("updatedAt"))) {
        // Relies on createdAt having been read just above, so the two blocks must keep their
        // order.
        p.updatedAt = p.createdAt;
    } else {
        const auto date = JSONCoding::readDate(o.value(QLatin1String("updatedAt")));
        if (!date) return std::nullopt;
        p.updatedAt = *date;
    }

    if (!JSONCoding::isMissing(o, QLatin1String("sourcePath"))) {
        const QJsonValue v = o.value(QLatin1String("sourcePath"));
        if (!v.isString()) return std::nullopt;
        p.sourcePath = v.toString();
    }
    if (!JSONCoding::isMissing(o, QLatin1String("sortIndex"))) {
        const auto index = JSONCoding::readInteger(o.value(QLatin1String("sortIndex")));
        // Unlike createdOrder below, a sort index that is present but unreadable refuses the
        // palette.
        if (!index) return std::nullopt;
        p.sortIndex = *index;
    }
    // An order that does not read is dropped, like a recipe: the palette
    // itself stays readable and orders as a file without one.
    if (!JSONCoding::isMissing(o, QLatin1String("createdOrder")))
        p.createdOrder = JSONCoding::readInteger(o.value(QLatin1String("createdOrder")));
    // A recipe that cannot be read is dropped; the palette itself stays readable.
    if (!JSONCoding::isMissing(o, QLatin1String("recipe")))
        p.recipe = PaletteRecipe::fromJSON(o.value(QLatin1String("recipe")));
    return p;
}

// Writes the whole tree, with empty lists for a palette without swatches or children. The optional
// keys are left out when unset, which fromJSONAt reads back as unset.
QJsonObject Palette::toJSON() const {
    QJsonArray swatchArray;
    for (const Swatch& s : swatches)
        swatchArray.append(s.toJSON());
    QJsonArray childArray;
    for (const Palette& child : children)
        childArray.append(child.toJSON());
    QJsonObject o{
        {QStringLiteral("id"), JSONCoding::uuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("note"), note},
        {QStringLiteral("swatches"), swatchArray},
        {QStringLiteral("children"), childArray},
        {QStringLiteral("createdAt"), JSONCoding::date(createdAt)},
        {QStringLiteral("updatedAt"), JSONCoding::date(updatedAt)},
    };
    if (sourcePath) o.insert(QStringLiteral("sourcePath"), *sourcePath);
    if (sortIndex) o.insert(QStringLiteral("sortIndex"), QJsonValue(*sortIndex));
    if (recipe) o.insert(QStringLiteral("recipe"), recipe->toJSON());
    if (createdOrder) o.insert(QStringLiteral("createdOrder"), QJsonValue(*createdOrder));
    return o;
}

} // namespace tessik

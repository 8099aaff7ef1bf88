/*
 * Holds a fixed table of built-in formats and makes custom ones beside it. The table is built
 * once, on first use, and lookups by id search it before the caller's custom list, falling back to
 * its first entry. Custom formats come from a default template, a copy or JSON, and the caller
 * keeps them, since only constant lists live here. Rendering passes the template text alone to
 * FormatRenderer, so id, name and group do not affect the output.
 */
#include "ColorFormat.h"

#include "FormatRenderer.h"
#include "Palettes/NameBound.h"

#include <QHashFunctions>
#include <QUuid>

namespace tessik {

// The initialisers follow the declaration order of the members, in which isBuiltIn comes before
// group, although the parameter comes last.
ColorFormat::ColorFormat(QString id_, QString name_, QString templateText_, QString group_, bool isBuiltIn_)
    : id(std::move(id_)), name(std::move(name_)), templateText(std::move(templateText_)),
      isBuiltIn(isBuiltIn_), group(std::move(group_)) {}

// A function-local static is initialised once, even when several threads make the first call, and
// the returned reference stays valid until the program ends. The row order is part of the
// contract: "hex" has to stay first because hex() returns the front entry.
const std::vector<ColorFormat>& ColorFormat::builtIn() {
    static const std::vector<ColorFormat> list = [] {
        static constexpr struct {
            const char* id;
            const char* name;
            const char* templateText;
            const char* group;
        } rows[] = {
            {"hex", "Hex", "#{HEX}", "Web"},
            {"hex-lower", "Hex (lowercase)", "#{hex}", "Web"},
            {"hex-alpha", "Hex with alpha", "#{hex8}", "Web"},
            {"hex-bare", "Hex (no hash)", "{hex}", "Web"},
            {"css-rgb", "RGB", "rgb({r} {g} {b})", "CSS"},
            {"css-rgb-legacy", "RGB (commas)", "rgb({r}, {g}, {b})", "CSS"},
            {"css-rgba", "RGBA", "rgba({r}, {g}, {b}, {a:2})", "CSS"},
            {"css-hsl", "HSL", "hsl({h:0} {s:0}% {l:0}%)", "CSS"},
            {"css-oklch", "OKLCH", "oklch({ok.l:3} {ok.c:4} {ok.h:1})", "CSS"},
            {"css-oklab", "OKLab", "oklab({ok.l:3} {ok.a:4} {ok.b:4})", "CSS"},
            {"css-lab", "Lab", "lab({lab.l:2} {lab.a:2} {lab.b:2})", "CSS"},
            {"css-lch", "LCH", "lch({lch.l:2} {lch.c:2} {lch.h:1})", "CSS"},
            {"css-p3", "Display P3", "color(display-p3 {p3.r:4} {p3.g:4} {p3.b:4})", "CSS"},
            {"hex-p3", "Hex (Display P3)", "#{P3.HEX}", "Web"},
            {"tailwind", "Tailwind arbitrary", "[#{hex}]", "CSS"},
            {"swiftui", "SwiftUI Color", "Color(red: {rf:3}, green: {gf:3}, blue: {bf:3})", "Swift"},
            {"swiftui-p3", "SwiftUI Color (P3)",
             "Color(.displayP3, red: {p3.r:3}, green: {p3.g:3}, blue: {p3.b:3})", "Swift"},
            {"swiftui-hex", "SwiftUI hex literal", "Color(hex: 0x{HEX})", "Swift"},
            {"uikit", "UIColor", "UIColor(red: {rf:3}, green: {gf:3}, blue: {bf:3}, alpha: {a:2})", "Swift"},
            {"nscolor", "NSColor", "NSColor(srgbRed: {rf:3}, green: {gf:3}, blue: {bf:3}, alpha: {a:2})",
             "Swift"},
            {"objc-uicolor", "Objective-C UIColor",
             "[UIColor colorWithRed:{rf:3} green:{gf:3} blue:{bf:3} alpha:{a:2}]", "Swift"},
            {"android-argb", "Android #AARRGGBB", "#{ARGB}", "Android"},
            {"android-color", "Android Color.rgb()", "Color.rgb({r}, {g}, {b})", "Android"},
            {"compose", "Jetpack Compose", "Color(0xFF{HEX})", "Android"},
            {"flutter", "Flutter", "Color(0xFF{HEX})", "Other"},
            {"rgb-float", "RGB floats", "{rf:3}, {gf:3}, {bf:3}", "Other"},
            {"rgb-255", "RGB 0-255", "{r}, {g}, {b}", "Other"},
            {"hsb", "HSB", "{hsb.h:0}\u00b0, {hsb.s:0}%, {hsb.b:0}%", "Other"},
            {"cmyk", "CMYK", "{c:0}%, {m:0}%, {y:0}%, {k:0}%", "Other"},
            {"unity", "Unity", "new Color({rf:3}f, {gf:3}f, {bf:3}f)", "Other"},
            {"godot", "Godot", "Color({rf:3}, {gf:3}, {bf:3})", "Other"},
            {"python-tuple", "Python tuple", "({r}, {g}, {b})", "Other"},
            {"name", "CSS name", "{name}", "Other"},
        };
        std::vector<ColorFormat> v;
        v.reserve(std::size(rows));
        for (const auto& row : rows)
            v.emplace_back(QString::fromUtf8(row.id), QString::fromUtf8(row.name),
                           QString::fromUtf8(row.templateText), QString::fromUtf8(row.group), true);
        return v;
    }();
    return list;
}

const ColorFormat& ColorFormat::hex() {
    return builtIn().front();
}

// Returns a copy, so changing the result leaves the shared table as it was.
std::optional<ColorFormat> ColorFormat::builtIn(const QString& id) {
    for (const ColorFormat& f : builtIn())
        if (f.id == id) return f;
    return std::nullopt;
}

const QStringList& ColorFormat::groupOrder() {
    static const QStringList order{QStringLiteral("Web"),   QStringLiteral("CSS"),
                                   QStringLiteral("Swift"), QStringLiteral("Android"),
                                   QStringLiteral("Other"), QStringLiteral("Custom")};
    return order;
}

// Without braces a UUID starts with eight hexadecimal digits before its first hyphen, so left(8)
// takes just that group. No built-in id starts with "custom-", so a generated id cannot be hidden
// by a built-in in find().
QString ColorFormat::makeCustomID() {
    return QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

ColorFormat ColorFormat::newCustom() {
    return {makeCustomID(), QStringLiteral("My format"), QStringLiteral("rgb({r} {g} {b})"),
            QStringLiteral("Custom"), false};
}

// The copy gets a fresh id, which lets find() tell it from its source, and it becomes a custom
// format even when the source is built in.
ColorFormat ColorFormat::customCopy(const ColorFormat& source) {
    return {makeCustomID(), source.name + QStringLiteral(" copy"), source.templateText,
            QStringLiteral("Custom"), false};
}

// A custom format whose id equals a built-in's, such as "hex", is never reached here. The result
// is a copy, so it outlives customFormats.
ColorFormat ColorFormat::find(const QString& id, const std::vector<ColorFormat>& customFormats) {
    if (auto f = builtIn(id)) return *f;
    for (const ColorFormat& f : customFormats)
        if (f.id == id) return f;
    return hex();
}

// Copies the static table before appending, which leaves the table unchanged. Entries that share
// an id are all kept.
std::vector<ColorFormat> ColorFormat::allFormats(const std::vector<ColorFormat>& customFormats) {
    std::vector<ColorFormat> all = builtIn();
    all.insert(all.end(), customFormats.begin(), customFormats.end());
    return all;
}

bool ColorFormat::templateFits(const QString& templateText) {
    // Three bytes of UTF-8 at most per UTF-16 unit: short templates need no count.
    if (templateText.size() * 3 <= maximumTemplateBytes) return true;
    // Each UTF-16 unit needs at least one byte, so more than 65536 units cannot fit and the
    // conversion is spared.
    if (templateText.size() > maximumTemplateBytes) return false;
    // Reached with 21846 to 65536 units: 30000 of "é" take 60000 bytes and fit, 30000 of "€" take
    // 90000 and do not.
    return templateText.toUtf8().size() <= maximumTemplateBytes;
}

QString ColorFormat::render(const ColorValue& color) const {
    return FormatRenderer::render(templateText, color);
}

QJsonObject ColorFormat::toJSON() const {
    return QJsonObject{
        {"id", id}, {"name", name}, {"template", templateText}, {"isBuiltIn", isBuiltIn}, {"group", group}};
}

// All or nothing: one missing field or wrong type rejects the whole format, and no default is
// filled in. Other keys in the object are ignored.
std::optional<ColorFormat> ColorFormat::fromJSON(const QJsonValue& value, NameBound::Cuts* cuts) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1String("id")), name = o.value(QLatin1String("name")),
                     templ = o.value(QLatin1String("template")),
                     builtIn = o.value(QLatin1String("isBuiltIn")), group = o.value(QLatin1String("group"));
    if (!id.isString() || !name.isString() || !templ.isString() || !builtIn.isBool() || !group.isString())
        return std::nullopt;
    ColorFormat format(id.toString(), name.toString(), templ.toString(), group.toString(), builtIn.toBool());
    // The bound is applied to the finished object. Its count is added to the caller's total, not
    // assigned, so one Cuts can run through a whole list of formats.
    const NameBound::Cuts cut = NameBound::bound(format);
    if (cuts) *cuts += cut;
    return format;
}

// Hashes the same five fields that the defaulted operator== compares, so equal formats hash alike.
// A field left out of the comparison must stay out of here too.
std::size_t qHash(const ColorFormat& f, std::size_t seed) noexcept {
    return qHashMulti(seed, f.id, f.name, f.templateText, f.isBuiltIn, f.group);
}

} // namespace tessik

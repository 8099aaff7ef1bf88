/*
 * Holds the rules behind the format settings as functions that take values and return new ones,
 * leaving the storing to their callers. One part groups formats for display, one edits the ordered
 * list of selected format ids, one labels and sorts per-application rules, and one serves the
 * template editor. The selected list may hold ids that no format answers to: these are kept in the
 * list but not shown, so row numbers and list positions can differ. In the editor's rules,
 * isValid() is the check to make before saved(), which tests nothing itself.
 */
#include "FormatsModel.h"

#include "Formats/FormatRenderer.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"
#include "Platform/ApplicationDirectory.h"
#include "Platform/Workspace.h"

#include <QCollator>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace tessik {
namespace {

// Shared by both sorts below so labels order alike. Labels that differ only in case compare equal,
// and the stable sorts then leave them in their incoming order.
QCollator labelCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

bool names(const std::vector<ColorFormat>& all, const QString& id) {
    return std::any_of(all.begin(), all.end(), [&](const ColorFormat& f) { return f.id == id; });
}

} // namespace

// Works in two passes: groups named in groupOrder() come first in that order, then the rest by
// code point. Were only B in that order, formats in A, B and C would come out as B, A, C. Within a
// group the input order stays, and a group without formats is left out.
GroupedFormats groupedFormats(const std::vector<ColorFormat>& formats) {
    QMap<QString, std::vector<ColorFormat>> byGroup; // QMap orders by code points
    for (const ColorFormat& format : formats)
        byGroup[format.group].push_back(format);
    GroupedFormats out;
    for (const QString& group : ColorFormat::groupOrder()) {
        const auto it = byGroup.find(group);
        if (it == byGroup.end()) continue;
        out.emplace_back(group, *it);
        // Taking the group out of the map is what keeps it from being listed again by the second
        // pass.
        byGroup.erase(it);
    }
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it)
        out.emplace_back(it.key(), it.value());
    return out;
}

// Walks the selection and not the formats, so the result has the user's order. An id without a
// format is skipped here but stays in the stored list.
std::vector<ColorFormat> ReadoutOps::chosen(const QStringList& selected,
                                            const std::vector<ColorFormat>& all) {
    std::vector<ColorFormat> out;
    for (const QString& id : selected) {
        const auto it =
            std::find_if(all.begin(), all.end(), [&](const ColorFormat& f) { return f.id == id; });
        if (it != all.end()) out.push_back(*it);
    }
    return out;
}

// The counterpart of chosen(): formats not selected, in the order of `all`.
std::vector<ColorFormat> ReadoutOps::available(const QStringList& selected,
                                               const std::vector<ColorFormat>& all) {
    std::vector<ColorFormat> out;
    for (const ColorFormat& format : all)
        if (!selected.contains(format.id)) out.push_back(format);
    return out;
}

QStringList ReadoutOps::added(QStringList selected, const QString& id) {
    selected.append(id);
    return selected;
}

QStringList ReadoutOps::removed(QStringList selected, const QString& id) {
    selected.removeAll(id);
    return selected;
}

// Refuses only when a single id is left. An empty list answers true, and removed() then has
// nothing to change.
bool ReadoutOps::canRemove(const QStringList& selected) {
    return selected.size() != 1;
}

// Rows count only ids that have a format, so they are first turned into list positions. Take A, X,
// B, C where X has no format: rows 0, 1, 2 are positions 0, 2, 3. Moving row 2 to row 1 gives
// source 3 and anchor 2, so the result is A, X, C, B, with X kept in place.
QStringList ReadoutOps::moved(const QStringList& selected, const std::vector<ColorFormat>& all,
                              QList<int> sourceRows, int destinationRow) {
    // The list position of every shown row.
    QList<int> rowPositions;
    for (int i = 0; i < selected.size(); ++i)
        if (names(all, selected[i])) rowPositions.append(i);
    QSet<int> sources;
    // Rows out of range are dropped and the set absorbs repeats. Moved entries keep their list
    // order, whatever the order of sourceRows.
    for (int row : sourceRows)
        if (row >= 0 && row < rowPositions.size()) sources.insert(rowPositions[row]);
    if (sources.isEmpty()) return selected;
    // A destination outside the shown rows, such as one past the last, means the end of the whole
    // list, behind any ids that are not shown.
    const int anchor = destinationRow >= 0 && destinationRow < rowPositions.size()
                           ? rowPositions[destinationRow]
                           : int(selected.size());
    QStringList before, moving, after;
    for (int i = 0; i < selected.size(); ++i) {
        // Tested before the anchor so that an entry dropped onto its own row still counts as
        // moving; it then lands where it was.
        if (sources.contains(i))
            moving.append(selected[i]);
        else if (i < anchor)
            before.append(selected[i]);
        else
            after.append(selected[i]);
    }
    return before + moving + after;
}

QString SmartRules::appName(const QString& key, const ApplicationDirectory& directory) {
    if (const auto app = directory.installed(key)) return app->name;
    const auto known = SmartFormatRules::knownNames().constFind(key);
    if (known != SmartFormatRules::knownNames().constEnd()) return *known;
    if (key.endsWith(QLatin1Char('.')))
        return QStringLiteral("All ") + key.chopped(1) + QStringLiteral(" apps");
    return key;
}

// A key with no installed application gives a null icon, which includes keys that still get a
// readable name from appName().
QIcon SmartRules::appIcon(const QString& key, const ApplicationDirectory& directory) {
    if (const auto app = directory.installed(key)) return directory.icon(*app);
    return {};
}

QStringList SmartRules::sortedKeys(const SmartFormatRules& rules, const ApplicationDirectory& directory) {
    QList<std::pair<QString, QString>> labelled; // label, key
    // The label is looked up once per key and carried along, so the directory is not asked again
    // at each comparison.
    for (auto it = rules.rules.cbegin(); it != rules.rules.cend(); ++it)
        labelled.append({appName(it.key(), directory), it.key()});
    const QCollator collator = labelCollator();
    std::stable_sort(labelled.begin(), labelled.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    QStringList keys;
    for (const auto& [label, key] : labelled)
        keys.append(key);
    return keys;
}

QList<SmartRules::RunningApp> SmartRules::runningApps(const SmartFormatRules& rules,
                                                      const ApplicationDirectory& directory) {
    QList<RunningApp> out;
    for (const ListedApplication& app : directory.running()) {
        // An application without an id could not key a rule. The lookup matches whole keys, so an
        // application stays listed even if a rule's key is merely the start of its id.
        if (app.id.isEmpty() || app.id == ownBundleID() || rules.rules.contains(app.id)) continue;
        out.append({app.id, app.name, app.icon});
    }
    const QCollator collator = labelCollator();
    std::stable_sort(out.begin(), out.end(), [&](const RunningApp& a, const RunningApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

QString SmartRules::typedKey(const QString& text) {
    // An app's id is shown as a name where no application names it.
    return NameBound::entered(text);
}

// Built once and returned by reference, so it stays valid for callers to iterate. The order here
// is the order of the menu. Tokens are written without braces, and case matters: "hex" and "HEX"
// are separate entries.
const std::vector<std::pair<QString, QStringList>>& FormatEditorRules::tokenGroups() {
    static const std::vector<std::pair<QString, QStringList>> groups = {
        {QStringLiteral("Hex"), {"hex", "HEX", "hex8", "ARGB"}},
        {QStringLiteral("RGB"), {"r", "g", "b", "rf", "gf", "bf"}},
        {QStringLiteral("Alpha"), {"a", "a255", "apct"}},
        {QStringLiteral("HSL / HSB"), {"h", "s", "l", "hsb.h", "hsb.s", "hsb.b"}},
        {QStringLiteral("OKLCH / OKLab"), {"ok.l", "ok.c", "ok.h", "ok.a", "ok.b"}},
        {QStringLiteral("Lab / LCH"), {"lab.l", "lab.a", "lab.b", "lch.l", "lch.c", "lch.h"}},
        {QStringLiteral("Display P3"), {"p3.r", "p3.g", "p3.b"}},
        {QStringLiteral("CMYK"), {"c", "m", "y", "k"}},
        {QStringLiteral("Other"), {"lum", "name"}},
    };
    return groups;
}

// The comparison is case-sensitive, and an unknown token gives an empty string.
QString FormatEditorRules::describe(const QString& token) {
    for (const FormatRenderer::TokenInfo& info : FormatRenderer::tokens())
        if (info.token == token) return info.description;
    return {};
}

// The name is judged after the same cleaning that saved() applies, so one that cleans to nothing
// is refused before it could be stored. The template is judged exactly as typed.
bool FormatEditorRules::isValid(const ColorFormat& format) {
    return !NameBound::entered(format.name).isEmpty() && !format.templateText.isEmpty() &&
           ColorFormat::templateFits(format.templateText);
}

QString FormatEditorRules::templateProblem(const QString& templateText) {
    if (ColorFormat::templateFits(templateText)) return {};
    // Whole-number division turns the byte limit into the KB figure shown.
    return QStringLiteral(
               "This template is larger than %1 KB, the most a format can hold. Shorten it to save it.")
        .arg(ColorFormat::maximumTemplateBytes / 1024);
}

QString FormatEditorRules::preview(const QString& templateText, const ColorValue& color) {
    if (templateText.isEmpty()) return QStringLiteral("—");
    return FormatRenderer::render(templateText, color);
}

// Works on its own copy: the group becomes "Custom" whatever it was, while the id and template
// pass through unchanged.
ColorFormat FormatEditorRules::saved(ColorFormat format) {
    format.name = NameBound::entered(format.name);
    format.group = QStringLiteral("Custom");
    return format;
}

} // namespace tessik

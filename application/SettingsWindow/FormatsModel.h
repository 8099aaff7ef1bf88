#pragma once

// The plain rules behind the Formats pane, its readout list, its rule table
// and its format editor: grouping formats for menus, editing the readout id
// list, labelling and ordering rules, and checking an edited format.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Formats/SmartFormat.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tessik {

class ApplicationDirectory;

using GroupedFormats = std::vector<std::pair<QString, std::vector<ColorFormat>>>;

// Formats by group: the fixed group order first ("Web", "CSS", "Swift",
// "Android", "Other", "Custom"), then any other group by name in code-point
// order. Group names compare exactly; formats keep their order in a group.
GroupedFormats groupedFormats(const std::vector<ColorFormat>& formats);

// The separator between a format's name and its sample in menus.
inline const QString formatSampleSeparator = QStringLiteral("  ·  ");

// What a picker shows for a stored format id that names no format any more
// (a deleted custom format): copying with it uses Hex.
inline const QString missingFormatLabel = QStringLiteral("Deleted format (copies as Hex)");

// Edits of the readout id list. Rows are the ids that name a format, in list
// order; an id naming none stays in the list without a row.
namespace ReadoutOps {
std::vector<ColorFormat> chosen(const QStringList& selected, const std::vector<ColorFormat>& all);
std::vector<ColorFormat> available(const QStringList& selected, const std::vector<ColorFormat>& all);
QStringList added(QStringList selected, const QString& id);
QStringList removed(QStringList selected, const QString& id);
// Removing is offered unless the list holds exactly one id (shown or not).
bool canRemove(const QStringList& selected);
// Moves the rows at `sourceRows` before the row at `destinationRow` (the row
// count: to the end). Row positions are translated to list positions, so ids
// without a row stay where they are relative to their neighbours.
QStringList moved(const QStringList& selected, const std::vector<ColorFormat>& all, QList<int> sourceRows,
                  int destinationRow);
} // namespace ReadoutOps

// The rule table of the smart format section.
namespace SmartRules {
// The label of a rule: the installed application's name, else a known name,
// else "All <prefix> apps" for a prefix key, else the key.
QString appName(const QString& key, const ApplicationDirectory& directory);
// The installed application's icon; null for a prefix or an unknown application.
QIcon appIcon(const QString& key, const ApplicationDirectory& directory);
// The keys of the rules in label order (case-insensitive, locale-aware, stable).
QStringList sortedKeys(const SmartFormatRules& rules, const ApplicationDirectory& directory);

struct RunningApp {
    QString id;
    QString name; // empty when the desktop has none
    QIcon icon;
};
// The running applications that may get a rule: not ourselves, not one with
// an exact rule already, sorted by name (empty first), ties in desktop order.
QList<RunningApp> runningApps(const SmartFormatRules& rules, const ApplicationDirectory& directory);
// A typed key as a name is entered (NameBound::entered); empty means none.
QString typedKey(const QString& text);
} // namespace SmartRules

// The custom format editor's rules.
namespace FormatEditorRules {
// The menu's token groups: 9 groups, 39 tokens.
const std::vector<std::pair<QString, QStringList>>& tokenGroups();
// The renderer's description of a token (exact match), else empty.
QString describe(const QString& token);
// A name not blank once entered (NameBound::entered), and a template not empty
// as typed and no larger than ColorFormat::maximumTemplateBytes.
bool isValid(const ColorFormat& format);
// The line shown under the template while it is too large; empty otherwise.
QString templateProblem(const QString& templateText);
// The rendered template, or "—" for an empty one.
QString preview(const QString& templateText, const ColorValue& color);
// What the editor hands back: the name as entered, the template untouched,
// group "Custom".
ColorFormat saved(ColorFormat format);
} // namespace FormatEditorRules

} // namespace tessik

/*
 * Reads palettes out of the library for display and turns menu commands into library edits.
 * Functions that show something go through paletteOr or look up the root of the tree, so an
 * unknown id gives empty text instead of a failure. An edit looks the palette up by id, asks the
 * user through prompter where text is needed, tidies the answer with NameBound and then hands a
 * small change function to Library::updatePalette under an undo name. The palette is named by id
 * on each call; the one thing kept between calls is the installed prompter.
 */
#include "PalettePageActions.h"

#include "Color/NamedColors.h"
#include "Formats/FormatRenderer.h"
#include "MainWindow/Palette/DroppedSwatches.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"
#include "Platform/Dialogs.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/ScaleRules.h"
#include "Views/LegibleInk.h"
#include "Views/NoteText.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tessik::PalettePage {
namespace {

// Builds the dialog on the stack and blocks in exec, so the widgets parented to it die on return
// and the text has to be read out before that. The two kinds of field have separate branches, each
// with its own exec; nullopt means cancelled, while an accepted empty field comes back as an empty
// string.
std::optional<QString> runPromptDialog(const TextPrompt& prompt) {
    QDialog dialog;
    dialog.setWindowTitle(prompt.message);
    dialog.setObjectName(QStringLiteral("textPrompt"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(prompt.message, &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    if (!prompt.informativeText.isEmpty()) layout->addWidget(new QLabel(prompt.informativeText, &dialog));
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* accept = buttons->addButton(prompt.acceptButton, QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (prompt.severalLines) {
        auto* field = new NoteEditor(&dialog);
        field->setObjectName(QStringLiteral("promptText"));
        field->setPlaceholderText(prompt.placeholder);
        field->setAccessibleName(prompt.message);
        // Tab leaves for the buttons; Return is a new line.
        field->setTabChangesFocus(true);
        field->setPlainText(prompt.text);
        const QFontMetrics metrics(field->font());
        // Six lines of text plus, above and below, the frame and 4 pixels of margin: with a line
        // spacing of 16 and a frame of 1 that is 96 + 2 * 5 = 106 pixels high.
        field->setFixedSize(360, 6 * metrics.lineSpacing() + 2 * (field->frameWidth() + 4));
        layout->addWidget(field);
        QLabel* said = field->entry()->placeLine(&dialog);
        said->setFixedWidth(360);
        layout->addWidget(said);
        auto* keys = new QLabel(QStringLiteral("Return starts a new line; Ctrl+Return saves."), &dialog);
        keys->setObjectName(QStringLiteral("promptKeys"));
        keys->setFont(styledFont(TextStyle::caption));
        {
            QPalette ink = keys->palette();
            ink.setColor(QPalette::WindowText, legibleSecondaryInk(dialog.palette()));
            keys->setPalette(ink);
        }
        layout->addWidget(keys);
        // Told with the field, whose keys it names.
        field->entry()->setOwnDescription(keys->text());
        // Qt tells the main Return key from the keypad's Enter, so both need a shortcut. Within
        // this loop the name keys means the sequence and hides the label above.
        for (const QKeySequence keys :
             {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
            QObject::connect(new QShortcut(keys, &dialog), &QShortcut::activated, &dialog, &QDialog::accept);
        accept->setToolTip(prompt.acceptButton + QStringLiteral(" (Ctrl+Return)"));
        layout->addWidget(buttons);
        // Unsaved text is judged against what the field opened with, so typing something and
        // taking it back counts as unchanged. Holding prompt by reference is fine because exec
        // returns before this function does.
        askBeforeEscapeDiscards(&dialog, [field, &prompt] { return field->toPlainText() != prompt.text; });
        // Opens ready to go on writing: the cursor after the text, nothing
        // selected that a key would replace.
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return field->toPlainText();
    }
    auto* field = new QLineEdit(&dialog);
    TextEntry::name(field);
    field->setText(prompt.text);
    field->setPlaceholderText(prompt.placeholder);
    // A screen reader needs some name for the field, so the question itself stands in when there
    // is no placeholder.
    field->setAccessibleName(prompt.placeholder.isEmpty() ? prompt.message : prompt.placeholder);
    field->setFixedWidth(256);
    layout->addWidget(field);
    QLabel* said = TextEntry::of(field)->placeLine(&dialog);
    said->setFixedWidth(256);
    layout->addWidget(said);
    layout->addWidget(buttons);
    askBeforeEscapeDiscards(&dialog, [field, &prompt] { return field->text() != prompt.text; });
    field->setFocus();
    // The old text is selected whole, so typing replaces it; the field for several lines puts the
    // cursor at the end instead.
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

// Sorts a copy of the palette's own swatches inside the edit and puts it back in one assignment;
// sub-palettes keep their order. The comparison must be a strict "comes before", as
// std::stable_sort requires, and swatches that compare equal keep their places.
void sortSwatches(Library& library, const QUuid& id, const QString& undoName,
                  const std::function<bool(const OKLCH&, const OKLCH&)>& before) {
    library.updatePalette(id, undoName, std::nullopt, [&](Palette& palette) {
        QList<Swatch> sorted = palette.swatches.toList();
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Swatch& a, const Swatch& b) {
            return before(a.color.oklch(), b.color.oklch());
        });
        palette.swatches = std::move(sorted);
    });
}

} // namespace

Palette paletteOr(const Library& library, const QUuid& id) {
    if (auto palette = library.palette(id)) return *palette;
    const QDateTime now = QDateTime::currentDateTime();
    return Palette(QUuid::createUuid(), QString(), QString(), {}, {}, now, now);
}

// A parent can only be found from above, so the search starts at the root of the tree that holds
// the id. An unknown id has no root and gives nullopt.
std::optional<Palette> parentOf(const Library& library, const QUuid& id) {
    const auto root = library.rootPalette(id);
    if (!root) return std::nullopt;
    return root->parent(id);
}

QString subtitle(const Library& library, const QUuid& id) {
    const Palette palette = paletteOr(library, id);
    QStringList parts;
    // A top-level palette is its own root and gets no path. For a sub-palette the last element is
    // dropped because it is the palette itself: Brand, Web, Buttons shows as "Brand › Web".
    if (const auto root = library.rootPalette(id); root && root->id != id) {
        if (auto path = root->path(id)) {
            path->removeLast();
            if (!path->isEmpty()) parts.append(path->join(QStringLiteral(" › ")));
        }
    }
    parts.append(QString::number(palette.totalCount()) + QStringLiteral(" colors"));
    if (!palette.children.isEmpty())
        parts.append(QString::number(palette.children.size()) + QStringLiteral(" sub-palettes"));
    if (palette.sourcePath) parts.append(QStringLiteral("from ") + QFileInfo(*palette.sourcePath).fileName());
    if (palette.recipe) parts.append(QStringLiteral("made with ") + palette.recipe->toolName());
    // The line shows no more than the widest screen holds.
    if (!palette.note.isEmpty()) parts.append(NoteText::oneLine(palette.note, 4096));
    return parts.join(QStringLiteral(" · "));
}

// Returns a reference to one shared function, so assigning to it replaces the dialog for both
// rename and editDescription until it is assigned again.
Prompter& prompter() {
    static Prompter current = runPromptDialog;
    return current;
}

// The change function touches the name alone, leaving the other fields as the library holds them
// when the dialog closes.
void rename(Library& library, const QUuid& id) {
    const auto palette = library.palette(id);
    if (!palette) return;
    const auto text = prompter()({QStringLiteral("Rename Palette"), QString(), QStringLiteral("Rename"),
                                  QStringLiteral("Palette name"), palette->name});
    if (!text) return;
    const QString name = NameBound::entered(*text);
    // Checked after NameBound has worked on the text, since what was typed may come out empty only
    // then. Returning here also avoids an undo step.
    if (name.isEmpty()) return;
    library.updatePalette(id, QStringLiteral("Rename Palette"), std::nullopt,
                          [&](Palette& p) { p.name = name; });
}

// The final true in the prompt picks the field for several lines. Unlike rename, an empty result
// is stored, which is how a note is removed; only cancelling leaves it alone.
void editDescription(Library& library, const QUuid& id) {
    const auto palette = library.palette(id);
    if (!palette) return;
    const auto text = prompter()({QStringLiteral("Palette Description"),
                                  QStringLiteral("Shown under the palette name."), QStringLiteral("Save"),
                                  QStringLiteral("Description or usage note"), palette->note, true});
    if (!text) return;
    const QString note = NameBound::enteredNote(*text);
    library.updatePalette(id, QStringLiteral("Edit Description"), std::nullopt,
                          [&](Palette& p) { p.note = note; });
}

void newSubPalette(Library& library, const QUuid& id) {
    // Does nothing, without a message, where the library refuses another level.
    if (library.canAddSubPalette(id)) library.addPalette(QStringLiteral("Sub-palette"), id);
}

void addCurrentColor(AppState& state, const QUuid& id) {
    state.library().addSwatch(state.currentColor(), QString(), id);
}

void addScale(Library& library, const QUuid& id, const ColorValue& color) {
    if (!library.canAddSubPalette(id)) return;
    // The transaction gathers the new sub-palette and its swatches under one undo name, so a
    // single undo takes back the whole scale. The depth check comes first so that a refused scale
    // opens no transaction.
    library.transaction(QStringLiteral("Add Scale"), [&] {
        const QString name =
            ScaleRules::capitalized(NamedColors::nearest(color).name) + QStringLiteral(" scale");
        const Palette sub = library.addPalette(name, id);
        const auto colors = color.scale(11, 0.97, 0.18, 0.85);
        const QStringList& labels = ScaleSteps::names();
        // Stops at the shorter of the two lists, so a change to the number of steps or labels
        // cannot index past the end of either.
        for (size_t i = 0; i < colors.size() && i < size_t(labels.size()); ++i)
            library.addSwatch(colors[i], labels[qsizetype(i)], sub.id);
    });
}

void sortByHue(Library& library, const QUuid& id) {
    // Compares hue as a plain number, not around the circle: hues 350, 10 and 120 become 10, 120,
    // 350, although 350 and 10 are neighbours.
    sortSwatches(library, id, QStringLiteral("Sort by Hue"),
                 [](const OKLCH& a, const OKLCH& b) { return a.h < b.h; });
}

void sortByLightness(Library& library, const QUuid& id) {
    sortSwatches(library, id, QStringLiteral("Sort by Lightness"),
                 [](const OKLCH& a, const OKLCH& b) { return a.l > b.l; });
}

// Works on the palette's own swatches, not those of its sub-palettes. The count is taken before
// the edit, so a palette without duplicates gets the alert and no undo step.
qsizetype removeDuplicates(Library& library, const QUuid& id) {
    const auto palette = library.palette(id);
    if (!palette) return 0;
    QSet<QString> distinct;
    for (const Swatch& swatch : palette->swatches)
        distinct.insert(swatch.color.hex());
    // Five swatches with three different hex values give 5 - 3 = 2, which is also the number the
    // edit below drops.
    const qsizetype duplicates = palette->swatches.size() - distinct.size();
    if (duplicates < 1) {
        Alert alert;
        alert.message = QStringLiteral("No duplicates");
        alert.informativeText =
            QStringLiteral("Every color in “") + alertName(palette->name) + QStringLiteral("” is unique.");
        Dialogs::shared().runAlert(alert);
        return 0;
    }
    // Walks in order and keeps the first swatch of each hex value, so the name and place of the
    // earliest one survive and later names are lost.
    library.updatePalette(id, QStringLiteral("Remove Duplicates"), std::nullopt, [](Palette& p) {
        QSet<QString> seen;
        QList<Swatch> kept;
        for (const Swatch& swatch : p.swatches) {
            const QString hex = swatch.color.hex();
            if (seen.contains(hex)) continue;
            seen.insert(hex);
            kept.append(swatch);
        }
        p.swatches = kept;
    });
    return duplicates;
}

// Includes the colours of sub-palettes. The last line has no line break after it, and an unknown
// id gives an empty string.
QString allColorsText(const Library& library, const QUuid& id, const QString& formatID) {
    const ColorFormat format = library.format(formatID);
    QStringList lines;
    for (const Swatch& swatch : paletteOr(library, id).allSwatches())
        lines.append(FormatRenderer::render(format.templateText, swatch.color));
    return lines.join(QLatin1Char('\n'));
}

void copyAll(AppState& state, const QUuid& id) {
    state.copyText(allColorsText(state.library(), id, state.settings().defaultFormatID()), true, true);
}

// Reads the same setting as copyAll, so a title already shown must be asked for again once the
// default format changes.
QString copyAllTitle(AppState& state) {
    return QStringLiteral("Copy all as ") + state.library().format(state.settings().defaultFormatID()).name;
}

// Sets aside 80 of the width, then shares the rest among n tiles, n gaps of 12 and one tile's
// worth of spare room. Width 380 leaves 300, so five tiles of (300 - 60) / 6 = 40; width 379
// leaves 299, so three tiles, where 65.75 is cut to 56.
SampleTiles sampleTiles(double width) {
    double avail = width - 80;
    int n;
    if (avail < 0) {
        n = 3;
        avail = 0;
    } else {
        n = avail >= 300 ? 5 : 3;
    }
    const double raw = (avail - 12.0 * n) / (n + 1);
    // Sizes stay within 32 to 56. Width 200 gives (120 - 36) / 4 = 21, raised to 32; a negative
    // raw value from a very narrow page ends at 32 too.
    const int size = raw >= 32 ? int(std::floor(std::min(raw, 56.0))) : 32;
    return {n, size};
}

// False when nothing was added, including for an empty list or when the tree already holds each
// dropped colour.
bool dropOnPage(Library& library, const QUuid& id, const QList<DroppedSwatch>& entries) {
    return DroppedSwatches::copyInto(library, id, entries) > 0;
}

} // namespace tessik::PalettePage

/*
 * Supplies the settings panes' titles and search words, and decides which panes a sidebar query
 * finds. settingsTabMatches trims the query, folds it to a common spelling and looks for it inside
 * the title and then inside each keyword, folded the same way. Because both sides go through
 * folded(), keywords can be written naturally, with spaces or hyphens.
 */
#include "SettingsTab.h"

namespace tessik {

QString settingsTabTitle(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsTab::picker:
        return QStringLiteral("Picker");
    case SettingsTab::formats:
        return QStringLiteral("Formats");
    case SettingsTab::dock:
        return QStringLiteral("Color Dock");
    case SettingsTab::color:
        return QStringLiteral("Color");
    case SettingsTab::library:
        return QStringLiteral("Library");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    return {};
}

// Returns a reference to one of the static lists, which are built on the first call and live until
// the program ends, so callers may keep the reference.
const QStringList& settingsTabKeywords(SettingsTab tab) {
    static const QStringList general = {
        "appearance",   "light", "dark",         "auto",     "theme",  "after picking", "copy to clipboard",
        "confirmation", "hud",   "recent picks", "history",  "sounds", "sound pack",    "menu bar",
        "system tray",  "tray",  "icon",         "dropdown", "blur",   "startup",       "launch at login",
        "updates",      "reset"};
    static const QStringList shortcuts = {
        "keyboard", "hotkey", "global", "pick color", "toggle color dock", "while picking", "freeze", "nudge",
        "aperture", "zoom",   "loupe",  "grid",       "library window",    "keys"};
    static const QStringList picker = {
        "engine",        "screen recording", "permission",   "apple sampler", "loupe",  "size",
        "zoom",          "aperture",         "average",      "pixel grid",    "chrome", "name colors",
        "palette names", "tokens",           "copy the name"};
    static const QStringList formats = {"copy colors as",
                                        "hex",
                                        "rgb",
                                        "hsl",
                                        "oklch",
                                        "swift",
                                        "css",
                                        "readout",
                                        "smart format",
                                        "frontmost app",
                                        "bundle id",
                                        "desktop-file id",
                                        "window class",
                                        "app id",
                                        "custom formats",
                                        "template",
                                        "new format"};
    static const QStringList dock = {"color dock", "orientation",  "swatch size", "on the dock",
                                     "palettes",   "recent picks", "edge"};
    static const QStringList color = {"color management", "display p3", "srgb",         "gamut",
                                      "profile",          "displays",   "screen pixels"};
    static const QStringList library = {"backup",   "export",   "import",         "restore",
                                        "on disk",  "location", "show in finder", "starter palette",
                                        "sevranta", "figma",    "bridge",         "plugin"};
    static const QStringList about = {"version", "build", "acknowledgements", "credits",
                                      "website", "help",  "changelog",        "what's new"};
    switch (tab) {
    case SettingsTab::general:
        return general;
    case SettingsTab::shortcuts:
        return shortcuts;
    case SettingsTab::picker:
        return picker;
    case SettingsTab::formats:
        return formats;
    case SettingsTab::dock:
        return dock;
    case SettingsTab::color:
        return color;
    case SettingsTab::library:
        return library;
    case SettingsTab::about:
        return about;
    }
    // A reference has to refer to something, so a value outside the enumerators gets the general
    // list, where settingsTabTitle can give an empty string.
    return general;
}

namespace {
// Spelling variants meet: "hot key", "hot-key" and "hotkey"; "colour" and
// "color". Line breaks stay: they are part of the query.
QString folded(const QString& text) {
    // Case goes first, so the lower-case replacement below also catches "Colour". "Colour-Dock"
    // becomes "colour-dock", then "colourdock", then "colordock", which equals the folded title
    // "Color Dock".
    QString out = text.toCaseFolded();
    // With the separators gone, a match can run across words: "at log" becomes "atlog" and is
    // found in "launchatlogin".
    out.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('-'));
    out.replace(QStringLiteral("colour"), QStringLiteral("color"));
    return out;
}
} // namespace

bool settingsTabMatches(SettingsTab tab, const QString& query) {
    qsizetype start = 0;
    qsizetype end = query.size();
    // QString::trimmed() would strip line breaks too, so the ends are trimmed by hand with this
    // narrower test.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The bounds check comes before at(), so a query made up of blanks stops safely at the end:
    // for three spaces start reaches 3, the second loop does not run and the trimmed text is
    // empty.
    while (start < end && blank(query.at(start)))
        ++start;
    while (end > start && blank(query.at(end - 1)))
        --end;
    const QString trimmed = query.mid(start, end - start);
    // Nothing typed, or blanks alone, filters nothing out.
    if (trimmed.isEmpty()) return true;
    const QString wanted = folded(trimmed);
    // A query such as "-" is not blank but folds to nothing. Every string contains the empty
    // string, so without this line it would match each pane instead of none.
    if (wanted.isEmpty()) return false;
    // The title is tried before the keywords. "hot key" folds to "hotkey", which the title
    // "shortcuts" lacks, but the keyword "hotkey" then finds that pane.
    if (folded(settingsTabTitle(tab)).contains(wanted)) return true;
    for (const QString& keyword : settingsTabKeywords(tab))
        if (folded(keyword).contains(wanted)) return true;
    return false;
}

} // namespace tessik

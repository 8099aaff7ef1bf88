#include "ShortcutRows.h"

#include "Settings/AppSettings.h"

namespace tessik::ShortcutRows {

// The minus signs below are U+2212, not hyphens.
const QList<KeyRow>& whilePicking() {
    static const QList<KeyRow> rows{
        {QStringLiteral("Pick and close"), QStringLiteral("Click or Enter")},
        {QStringLiteral("Pick and keep picking"), QStringLiteral("Shift-click, Shift+Enter or Ctrl+C")},
        {QStringLiteral("Pick the color's palette name instead of its value"),
         QStringLiteral("Alt-click or Alt+Enter")},
        {QStringLiteral("Cancel"), QStringLiteral("Esc or right-click")},
        {QStringLiteral("Freeze the screen under the loupe, and release it"), QStringLiteral("Space")},
        {QStringLiteral("Nudge one pixel; ten with Shift"), QStringLiteral("← ↑ → ↓")},
        {QStringLiteral("Aperture: one pixel, or a 3×3, 5×5, 7×7 average"), QStringLiteral("1 3 5 7")},
        {QStringLiteral("Zoom in and out"), QStringLiteral("= and −, or Alt+scroll")},
        {QStringLiteral("Bigger or smaller loupe"), QStringLiteral("Ctrl+scroll or pinch")},
        {QStringLiteral("Show or hide the pixel grid"), QStringLiteral("G")},
        {QStringLiteral("Scroll the page underneath"), QStringLiteral("Scroll")},
    };
    return rows;
}

const QList<KeyRow>& libraryWindow() {
    static const QList<KeyRow> rows{
        {QStringLiteral("Pick Color"), QStringLiteral("Ctrl+Shift+P")},
        {QStringLiteral("New Palette"), QStringLiteral("Ctrl+N")},
        {QStringLiteral("New Palette from Image, Camera or Website…"), QStringLiteral("Ctrl+Shift+N")},
        {QStringLiteral("Import Palette…"), QStringLiteral("Ctrl+Shift+I")},
        {QStringLiteral("Export Palette…"), QStringLiteral("Ctrl+Shift+E")},
        {QStringLiteral("Delete Palette…"), QStringLiteral("Ctrl+Backspace")},
        {QStringLiteral("Undo and redo"), QStringLiteral("Ctrl+Z and Ctrl+Shift+Z")},
        {QStringLiteral("Library, Scale, Design System"), QStringLiteral("Ctrl+1 Ctrl+2 Ctrl+3")},
        {QStringLiteral("Bigger or smaller swatches; the size that fits"),
         QStringLiteral("Ctrl++ Ctrl+− Ctrl+0")},
        {QStringLiteral("Toggle Color Dock"), QStringLiteral("Ctrl+Shift+D")},
        {QStringLiteral("Settings"), QStringLiteral("Ctrl+,")},
        {QStringLiteral("Tessik Help"), QStringLiteral("Ctrl+?")},
    };
    return rows;
}

ShortcutRecorder::Taken takenForPick(const AppSettings& settings) {
    if (const auto dock = settings.dockHotKey()) return {{*dock, dockName}};
    return {};
}

ShortcutRecorder::Taken takenForDock(const AppSettings& settings) {
    if (const auto pick = settings.pickHotKey()) return {{*pick, pickName}};
    return {};
}

} // namespace tessik::ShortcutRows

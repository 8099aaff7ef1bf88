/*
 * Copies one colour as text in a chosen format and builds the menu items that offer this. Each
 * menu item ends in copy, which renders the text, passes it to AppState and plays the copy sound.
 * The formats are read from the library and the settings on each call, so nothing is cached here.
 */
#include "CopyFormats.h"

#include "Formats/FormatRenderer.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/MenuAction.h"
#include "Views/ScrollingMenuList.h"
#include "Views/TextElision.h"

#include <QMenu>

namespace tessik::CopyFormats {

ColorFormat defaultFormat(const AppState& state) {
    return state.library().format(state.settings().defaultFormatID());
}

std::vector<ColorFormat> all(const AppState& state) {
    std::vector<ColorFormat> formats = ColorFormat::builtIn();
    const auto& custom = state.library().customFormats();
    formats.insert(formats.end(), custom.begin(), custom.end());
    return formats;
}

void copy(AppState& state, const ColorFormat& format, const ColorValue& color) {
    const QString text = FormatRenderer::render(format.templateText, color);
    state.copyColor(text, color, std::nullopt);
    state.sound(Sounds::Event::copy);
}

void addCopyItems(QMenu& menu, AppState& state, const ColorValue& color) {
    // The actions keep this pointer, so the AppState must outlive the menu.
    AppState* s = &state;
    // The default format is looked up when the item is chosen, not when the menu opens.
    menu.addAction(new MenuAction(
        QStringLiteral("Copy ") + defaultFormat(state).name,
        [s, color] { copy(*s, defaultFormat(*s), color); }, &menu));
    QMenu* copyAs = menu.addMenu(QStringLiteral("Copy as…"));
    // The list is a temporary that ends with the loop, so each action captures its own copy of the
    // format and the colour.
    for (const ColorFormat& format : all(state))
        copyAs->addAction(new MenuAction(
            TextElision::menuName(format.name, copyAs->font()),
            [s, format, color] { copy(*s, format, color); }, copyAs));
    ScrollingMenuList::install(copyAs); // many custom formats: half a screen, scrolling
}

} // namespace tessik::CopyFormats

#include "DockMenus.h"

#include "Dock/DockView.h"
#include "Formats/ColorFormat.h"
#include "Formats/FormatRenderer.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsTab.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/MenuAction.h"
#include "Views/ScrollingMenuList.h"
#include "Views/TextElision.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace tessik::DockMenus {
namespace {

const char* markProperty = "mark";

// A check or a dash in the menu's text colour, for the states QMenu cannot show.
QIcon markIcon(bool mixed) {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QApplication::palette().color(QPalette::Text), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (mixed) {
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    } else {
        const QPointF check[] = {{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}};
        painter.drawPolyline(check, 3);
    }
    painter.end();
    return QIcon(pixmap);
}

QAction* addAction(QMenu* menu, const QString& title, std::function<void()> handler) {
    auto* action = new MenuAction(title, std::move(handler), menu);
    menu->addAction(action);
    return action;
}

void setIDs(AppState& state, const QList<QUuid>& ids) {
    state.settings().setDockPaletteIDs(ids);
}

QAction* paletteToggle(QMenu* menu, const Palette& palette, const QString& title, AppState& state) {
    const QUuid id = palette.id;
    QAction* action = addAction(menu, title, [&state, id] {
        QList<QUuid> ids = state.settings().dockPaletteIDs();
        if (ids.contains(id))
            ids.removeOne(id);
        else
            ids.append(id);
        setIDs(state, ids);
    });
    action->setCheckable(true);
    action->setChecked(state.settings().dockPaletteIDs().contains(id));
    return action;
}

void paletteItem(QMenu* menu, const Palette& palette, AppState& state) {
    QList<Palette> shownChildren;
    for (const Palette& child : palette.children)
        if (child.totalCount() > 0) shownChildren.append(child);
    if (shownChildren.isEmpty()) {
        paletteToggle(menu, palette, TextElision::menuName(palette.name, menu->font()), state);
        return;
    }
    QMenu* sub = menu->addMenu(TextElision::menuName(palette.name, menu->font()));
    const QList<QUuid> ids = state.settings().dockPaletteIDs();
    if (!palette.swatches.isEmpty()) {
        paletteToggle(sub, palette,
                      TextElision::menuName(palette.name, sub->font()) + QStringLiteral(" (own colors)"),
                      state);
        sub->addSeparator();
    }
    int shown = 0;
    for (const Palette& child : shownChildren) {
        paletteToggle(sub, child, TextElision::menuName(child.name, sub->font()), state);
        if (ids.contains(child.id)) ++shown;
    }
    sub->addSeparator();
    QList<QUuid> childIDs;
    for (const Palette& child : shownChildren)
        childIDs.append(child.id);
    QAction* showAll = addAction(sub, QStringLiteral("Show All"), [&state, childIDs] {
        QList<QUuid> ids = state.settings().dockPaletteIDs();
        for (const QUuid& id : childIDs)
            if (!ids.contains(id)) ids.append(id);
        setIDs(state, ids);
    });
    showAll->setEnabled(shown < childIDs.size());
    QAction* hideAll = addAction(sub, QStringLiteral("Hide All"), [&state, childIDs] {
        QList<QUuid> ids = state.settings().dockPaletteIDs();
        ids.removeIf([&](const QUuid& id) { return childIDs.contains(id); });
        setIDs(state, ids);
    });
    hideAll->setEnabled(shown > 0);

    QAction* parentItem = sub->menuAction();
    const QString state_ = shown == 0                 ? QStringLiteral("off")
                           : shown == childIDs.size() ? QStringLiteral("on")
                                                      : QStringLiteral("mixed");
    parentItem->setProperty(markProperty, state_);
    if (state_ != QLatin1String("off")) parentItem->setIcon(markIcon(state_ == QLatin1String("mixed")));
}

void addTarget(QMenu* menu, const Palette& palette, const ColorValue& color, AppState& state) {
    const QUuid id = palette.id;
    auto add = [&state, id, color] {
        state.library().addSwatch(color, QString(), id);
        state.sound(Sounds::Event::success);
    };
    if (palette.children.isEmpty()) {
        addAction(menu, TextElision::menuName(palette.name, menu->font()), add);
        return;
    }
    QMenu* sub = menu->addMenu(TextElision::menuName(palette.name, menu->font()));
    addAction(sub, TextElision::menuName(palette.name, sub->font()), add);
    sub->addSeparator();
    for (const Palette& child : palette.children)
        addTarget(sub, child, color, state);
}

QMenu* newMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

} // namespace

QString markForTesting(const QAction* action) {
    const QVariant value = action->property(markProperty);
    if (value.isValid()) return value.toString();
    return action->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
}

QMenu* swatchMenu(const ColorValue& color, AppState& state, QWidget* parent) {
    QMenu* menu = newMenu(parent);
    Library& library = state.library();
    const ColorFormat current = library.format(state.settings().defaultFormatID());
    addAction(menu, QStringLiteral("Copy ") + FormatRenderer::render(current.templateText, color),
              [&state, color] {
                  DockView::copy(state, color, state.library().format(state.settings().defaultFormatID()));
              });
    QMenu* copyAs = menu->addMenu(QStringLiteral("Copy as"));
    for (const ColorFormat& format : ColorFormat::allFormats(library.customFormats()))
        addAction(copyAs, TextElision::menuName(format.name, copyAs->font()),
                  [&state, color, format] { DockView::copy(state, color, format); });
    ScrollingMenuList::install(copyAs); // many custom formats: half a screen, scrolling
    menu->addSeparator();
    addAction(menu, QStringLiteral("Use as Current Color"),
              [&state, color] { state.setCurrentColor(color); });
    if (!library.palettes().isEmpty()) {
        QMenu* add = menu->addMenu(QStringLiteral("Add to Palette"));
        for (const Palette& palette : library.palettes())
            addTarget(add, palette, color, state);
    }
    return menu;
}

QMenu* mainMenu(AppState& state, QWidget* parent) {
    QMenu* menu = newMenu(parent);
    AppSettings& settings = state.settings();
    addAction(menu, QStringLiteral("Pick Color"), [&state] { state.startPicking(); });
    menu->addSeparator();

    QList<Palette> withColors;
    for (const Palette& palette : state.library().palettes())
        if (palette.totalCount() > 0) withColors.append(palette);
    if (!withColors.isEmpty()) {
        QMenu* palettes = menu->addMenu(QStringLiteral("Palettes"));
        for (const Palette& palette : withColors)
            paletteItem(palettes, palette, state);
        if (!settings.dockPaletteIDs().isEmpty()) {
            palettes->addSeparator();
            addAction(palettes, QStringLiteral("Hide All"), [&state] { setIDs(state, {}); });
        }
    }

    QMenu* orientation = menu->addMenu(QStringLiteral("Orientation"));
    const std::pair<QString, DockOrientation> choices[] = {
        {QStringLiteral("Horizontal"), DockOrientation::horizontal},
        {QStringLiteral("Vertical"), DockOrientation::vertical}};
    for (const auto& [title, value] : choices) {
        QAction* action = addAction(orientation, title,
                                    [&state, value = value] { state.settings().setDockOrientation(value); });
        action->setCheckable(true);
        action->setChecked(settings.dockOrientation() == value);
    }
    menu->addSeparator();
    addAction(menu, QStringLiteral("Open Library"), [&state] {
        if (state.showMainWindow) state.showMainWindow(std::nullopt);
    });
    addAction(menu, QStringLiteral("Color Dock Settings…"), [&state] {
        if (state.showSettings) state.showSettings(SettingsTab::dock);
    });
    menu->addSeparator();
    addAction(menu, QStringLiteral("Hide Color Dock"), [&state] { state.settings().setDockEnabled(false); });
    return menu;
}

} // namespace tessik::DockMenus

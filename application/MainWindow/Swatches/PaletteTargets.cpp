/*
 * Works in two stages: groups turns the library into plain data with the source palette left out,
 * and fill turns that data into menu items. The data holds copies of ids and names, so a filled
 * menu does not depend on the library's palettes staying in place.
 */
#include "MainWindow/Swatches/PaletteTargets.h"

#include "State/Library.h"
#include "Views/MenuAction.h"
#include "Views/TextElision.h"

#include <QAction>
#include <QMenu>

namespace tessik::PaletteTargets {

QList<Group> groups(const Library& library, const SwatchSource& source) {
    // Without a source palette this is empty and equals no id, so nothing is left out.
    const std::optional<QUuid> sourceID = source.sourcePaletteID();
    QList<Group> result;
    for (const Palette& top : library.palettes()) {
        QList<Target> targets;
        for (const Palette& child : top.children)
            if (child.id != sourceID) targets.append(Target{child.id, child.name});
        const bool isSource = top.id == sourceID;
        // A source palette with no other sub-palette to offer would be an empty submenu. With
        // some, it stays as their heading but cannot be chosen itself.
        if (isSource && targets.isEmpty()) continue;
        result.append(Group{top.id, top.name, !isSource, targets});
    }
    return result;
}

namespace {

void addChoice(QMenu& menu, const QString& title, const QUuid& id,
               const std::function<void(const QUuid&)>& action) {
    // The menu is the item's parent, so clearing or deleting the menu disposes of the item.
    auto* item = new MenuAction(
        title,
        [action, id] {
            if (action) action(id);
        },
        &menu);
    item->setData(QVariant::fromValue(id));
    menu.addAction(item);
}

} // namespace

void fill(QMenu& menu, const QList<Group>& groups, const std::function<void(const QUuid&)>& action) {
    menu.clear();
    // clear() leaves the submenus of an earlier fill behind as children.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete old;
    if (groups.isEmpty()) {
        menu.addAction(QString::fromUtf8(noOtherPalettes))->setEnabled(false);
        return;
    }
    for (const Group& group : groups) {
        // In lists made by groups, a group without children can always be chosen itself, so
        // selfIsTarget needs no test here.
        if (group.children.isEmpty()) {
            addChoice(menu, TextElision::menuName(group.name, menu.font()), group.id, action);
            continue;
        }
        QMenu* sub = menu.addMenu(TextElision::menuName(group.name, menu.font()));
        // When the source is Brand with the sub-palette Web, the submenu Brand holds just Web,
        // with no divider above it.
        if (group.selfIsTarget) {
            addChoice(*sub, TextElision::menuName(group.name, sub->font()), group.id, action);
            sub->addSeparator();
        }
        for (const Target& child : group.children)
            addChoice(*sub, TextElision::menuName(child.name, sub->font()), child.id, action);
    }
}

} // namespace tessik::PaletteTargets

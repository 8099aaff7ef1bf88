#include "DockPaneRules.h"

#include <algorithm>

namespace tessik::DockPaneRules {

QString paletteLocation(const Palette& palette, const QList<Palette>& topLevel) {
    for (const Palette& top : topLevel)
        for (const Palette& child : top.children)
            if (child.id == palette.id) return top.name + QStringLiteral(" › ") + palette.name;
    return palette.name;
}

QList<Addable> availablePalettes(const QList<Palette>& topLevel, const QList<QUuid>& onDock) {
    const QSet<QUuid> on(onDock.cbegin(), onDock.cend());
    QList<Addable> result;
    for (const Palette& top : topLevel) {
        if (!top.children.isEmpty()) {
            QList<Palette> children;
            for (const Palette& child : top.children)
                if (!child.swatches.isEmpty() && !on.contains(child.id)) children.append(child);
            if (!children.isEmpty()) result.append({top, children});
        } else if (!top.swatches.isEmpty() && !on.contains(top.id)) {
            result.append({top, {}});
        }
    }
    return result;
}

QList<QUuid> idsOf(const Addable& pair) {
    if (pair.children.isEmpty()) return {pair.palette.id};
    QList<QUuid> ids;
    for (const Palette& child : pair.children)
        ids.append(child.id);
    return ids;
}

QList<QUuid> allAddableIDs(const QList<Addable>& addable) {
    QList<QUuid> ids;
    for (const Addable& pair : addable)
        ids += idsOf(pair);
    return ids;
}

QList<QUuid> takeOff(const QList<QUuid>& ids, const QUuid& id) {
    QList<QUuid> result = ids;
    result.removeAll(id);
    return result;
}

QList<QUuid> move(const QList<QUuid>& ids, const QList<qsizetype>& offsets, qsizetype destination) {
    if (destination < 0 || destination > ids.size()) return ids;
    QList<qsizetype> sorted;
    for (qsizetype offset : offsets)
        if (offset >= 0 && offset < ids.size() && !sorted.contains(offset)) sorted.append(offset);
    std::sort(sorted.begin(), sorted.end());
    QList<QUuid> moved, rest;
    qsizetype insertAt = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (sorted.contains(i)) {
            moved.append(ids[i]);
        } else {
            rest.append(ids[i]);
            if (i < destination) ++insertAt;
        }
    }
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(insertAt + i, moved[i]);
    return rest;
}

QList<QUuid> appended(const QList<QUuid>& ids, const QList<QUuid>& added) {
    return ids + added;
}

QList<ColorValue> previewColors(const Palette& palette) {
    QList<ColorValue> colors;
    for (qsizetype i = 0; i < palette.swatches.size() && i < 5; ++i)
        colors.append(palette.swatches[i].color);
    return colors;
}

} // namespace tessik::DockPaneRules

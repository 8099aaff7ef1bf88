#pragma once

#include "Platform/StatusItem.h"

#include <QMenu>
#include <QPointer>

namespace tessik {

// Test double: keeps what it is given and reports clicks the test makes.
class StatusItemDouble final : public StatusItem {
public:
    void setIcon(const QIcon& newIcon) override {
        icon = newIcon;
        ++iconChanges;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setContextMenu(QMenu* newMenu) override { menu = newMenu; }
    bool isVisible() const override { return !frame.isEmpty(); }
    QRect geometry() const override { return frame; }

    void click(Activation activation, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        clickModifiers = modifiers;
        emit activated(activation);
    }
    Click lastClick() const override { return {clickModifiers, frame, pressedAt}; }
    std::optional<QColor> panelInk() const override { return ink; }
    void setPanelInk(std::optional<QColor> colour) {
        ink = colour;
        emit panelInkChanged();
    }

    QIcon icon;
    int iconChanges = 0;
    QString toolTip;
    QPointer<QMenu> menu;
    QRect frame; // empty: no place on screen
    Qt::KeyboardModifiers clickModifiers;
    std::optional<QPoint> pressedAt; // where the test says the button went down
    std::optional<QColor> ink;
};

} // namespace tessik

#pragma once

// Screen readers for widgets that paint their parts (the swatch grid's
// tiles and section buttons, the scale strip's tiles): such a widget lists
// its parts as elements, and each becomes an accessible child of the
// widget with its own label, role, place and "selected" state. Elements are
// read afresh on every question, so they follow scrolling and changes.

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace tessik {

struct PaintedElement {
    QString label;
    QAccessible::Role role = QAccessible::Button;
    QRect rect; // in the widget's own coordinates
    bool selectable = false;
    bool selected = false;
    std::function<void()> press; // the default action, if any
};

class PaintedElementSource {
public:
    virtual ~PaintedElementSource() = default;
    // The parts in view, in reading order.
    virtual QList<PaintedElement> accessibleElements() const = 0;
};

// Makes every QWidget that is also a PaintedElementSource answer with its
// elements. Idempotent; widgets call it when they are made.
void installPaintedAccessibility();

} // namespace tessik

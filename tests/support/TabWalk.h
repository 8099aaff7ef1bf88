#pragma once

// A window walked with the Tab key as a person using the keyboard does: from
// the control that holds the focus, Tab after Tab until the focus comes back
// to it (that control is the last stop). At each stop the window is rendered round the focused control with
// the focus and without it, to see that the control shows a focus mark, and
// the control is checked to be wholly in view (not scrolled or clipped away).

#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace tessik::testing {

struct TabStop {
    QWidget* widget = nullptr;
    QString name;
    bool marked = false; // looks otherwise with the focus than without
    bool inView = false; // no part of it is clipped by a scroll area or a parent
};

// A readable name of a control: its class and its accessible name, text or object name.
inline QString controlName(const QWidget* widget) {
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) name = button->text();
    if (name.isEmpty())
        if (const auto* label = qobject_cast<const QLabel*>(widget)) name = label->text().left(40);
    if (name.isEmpty()) name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + name;
}

// Whether the whole of `widget` lies inside every one of its ancestors up to its window.
inline bool wholeInView(const QWidget* widget) {
    const QRect own(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    QRect shown = own;
    for (const QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(widget->window(), QPoint(0, 0)), parent->size());
    shown &= widget->window()->rect();
    return shown == own;
}

// The controls under `root` a person can act on, shown and enabled: buttons
// of every kind, pop-up and text fields, sliders, spin boxes, labels with
// links, and every other widget that takes the focus from the keyboard.
inline QList<QWidget*> actionableControls(QWidget* root) {
    QList<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root->window()) || !widget->isEnabled() || widget->isWindow()) continue;
        // Parts of a compound control (a spin box's field, a scroll area's
        // bars) are reached through it.
        if (qobject_cast<QScrollBar*>(widget)) continue;
        if (widget->parentWidget() && (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
                                       qobject_cast<QComboBox*>(widget->parentWidget())))
            continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool linkLabel = label && label->text().contains(QLatin1String("<a "));
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || linkLabel || (widget->focusPolicy() & Qt::TabFocus))
            controls << widget;
    }
    return controls;
}

// How many pixels of two renderings differ clearly.
inline int clearlyDifferentPixels(const QImage& a, const QImage& b) {
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())}) > 40)
                ++changed;
        }
    return changed;
}

// Tab from the focused control round `window` and back; `artifact` names the
// saved renderings of the stops (none when empty). Stops after `limit`.
inline QList<TabStop> walkTabStops(QWidget* window, const QString& artifact = {}, int limit = 150) {
    QList<TabStop> stops;
    QWidget* start = QApplication::focusWidget();
    if (!start) return stops;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!focused) break;
        nextEventLoopPass();
        TabStop stop{focused, controlName(focused)};
        stop.inView = wholeInView(focused);
        // The focused widget and a few pixels round it, where a ring may lie.
        const QRect place =
            QRect(focused->mapTo(window, QPoint(0, 0)), focused->size()).adjusted(-3, -3, 3, 3) &
            window->rect();
        const QImage with = window->grab(place).toImage();
        if (!artifact.isEmpty())
            with.save(
                artifactPath(QStringLiteral("%1-%2.png").arg(artifact).arg(i, 2, 10, QLatin1Char('0'))));
        focused->clearFocus();
        nextEventLoopPass();
        const QImage without = window->grab(place).toImage();
        focused->setFocus(Qt::TabFocusReason);
        nextEventLoopPass();
        // More than a text caret: a field shows its focus by more than that.
        stop.marked = clearlyDifferentPixels(with, without) >= 30;
        stops << stop;
        if (focused == start) break; // round, the first stop seen again last
    }
    return stops;
}

// What a walk showed amiss, one line each: stops without a mark or out of
// view, and the controls of `expected` it never reached (a control counts as
// reached when the focus was on it or on a widget inside it).
inline QStringList tabWalkFaults(const QList<TabStop>& stops, const QList<QWidget*>& expected) {
    QStringList faults;
    QSet<QWidget*> reached;
    for (const TabStop& stop : stops) {
        reached.insert(stop.widget);
        if (!stop.marked) faults << QStringLiteral("no focus mark: ") + stop.name;
        if (!stop.inView) faults << QStringLiteral("out of view: ") + stop.name;
    }
    for (QWidget* control : expected) {
        // One choice of an exclusive group is a stop, the arrow keys move
        // within it, as with radio buttons everywhere.
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        const QButtonGroup* group = button ? button->group() : nullptr;
        const bool hit = std::any_of(reached.begin(), reached.end(), [control, group](QWidget* w) {
            if (w == control || control->isAncestorOf(w) || w->focusProxy() == control) return true;
            const auto* other = qobject_cast<const QAbstractButton*>(w);
            return group && group->exclusive() && other && other->group() == group;
        });
        if (!hit) faults << QStringLiteral("never reached: ") + controlName(control);
    }
    return faults;
}

// Where the walk goes against the reading order among the stops under
// `root`: from one stop to the next up the page, or leftward along a line,
// one line each. The walk is taken to be a whole round, as walkTabStops
// walks, and is read from its topmost stop: going from the last stop back to
// the first is where Tab is meant to go up.
inline QStringList outOfReadingOrder(const QList<TabStop>& stops, const QWidget* root) {
    struct Placed {
        QString name;
        QRect place;
    };
    QList<Placed> placed;
    QSet<QWidget*> seen;
    for (const TabStop& stop : stops) {
        if (seen.contains(stop.widget)) break;
        seen.insert(stop.widget);
        if (stop.widget != root && !root->isAncestorOf(stop.widget)) continue;
        placed.append({stop.name, QRect(stop.widget->mapTo(root, QPoint(0, 0)), stop.widget->size())});
    }
    if (!placed.isEmpty()) {
        const auto top = std::min_element(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return std::pair(a.place.top(), a.place.left()) < std::pair(b.place.top(), b.place.left());
        });
        std::rotate(placed.begin(), top, placed.end());
    }
    QStringList faults;
    for (qsizetype i = 1; i < placed.size(); ++i) {
        const QRect& before = placed[i - 1].place;
        const QRect& place = placed[i].place;
        const bool up = place.bottom() < before.top();
        const bool sameLine = place.top() <= before.bottom() && before.top() <= place.bottom();
        if (up || (sameLine && place.left() < before.left()))
            faults << placed[i - 1].name + QStringLiteral(" -> ") + placed[i].name;
    }
    return faults;
}

} // namespace tessik::testing

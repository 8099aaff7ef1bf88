/*
 * Presents the hand-drawn dock to assistive technology as a group with one button per item in
 * sight. Qt calls the factory for a DockView and gets a DockAccessible, whose child queries first
 * compare the view's layout generation with the one they last built for. When it differs, the old
 * buttons are deleted and new ones are made from the geometry model. A press travels the other
 * way, from a button through its item index back to the view.
 */
#include "DockAccessibility.h"

#include "Dock/DockView.h"

#include "Dock/DockView.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace tessik {
namespace {

// A snapshot of one item: name, help and rectangle are fixed at construction, and a changed layout
// replaces the element instead of updating it. The guarded view pointer makes it invalid once the
// view is gone.
class DockElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DockElement(DockView* view, int index, QString name, QString help, QRect rect)
        : m_view(view), m_index(index), m_name(std::move(name)), m_help(std::move(help)), m_rect(rect) {}

    bool isValid() const override { return !m_view.isNull(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return m_name;
        if (t == QAccessible::Help || t == QAccessible::Description) return m_help;
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The stored rectangle is in widget coordinates and is mapped on each call, so moving the
    // panel needs no rebuild.
    QRect rect() const override {
        if (!m_view) return QRect();
        return QRect(m_view->mapToGlobal(m_rect.topLeft()), m_rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return QAccessible::State(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base, so its address differs from
        // that of the object, and a void pointer would lose the adjustment.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && m_view) m_view->pressItem(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<DockView> m_view;
    int m_index;
    QString m_name;
    QString m_help;
    QRect m_rect; // widget coordinates
};

class DockAccessible final : public QAccessibleWidget {
public:
    explicit DockAccessible(DockView* view)
        : QAccessibleWidget(view, QAccessible::Grouping, QStringLiteral("Color Dock")) {}
    ~DockAccessible() override { clear(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Color Dock");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override {
        refresh();
        return int(m_ids.size());
    }
    // The pointer lasts only until a later query sees a new layout generation, because refresh()
    // then deletes the elements.
    QAccessibleInterface* child(int index) const override {
        refresh();
        if (index < 0 || index >= int(m_ids.size())) return nullptr;
        return QAccessible::accessibleInterface(m_ids[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        refresh();
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (QAccessible::accessibleInterface(m_ids[i]) == child) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        refresh();
        for (QAccessible::Id id : m_ids) {
            QAccessibleInterface* element = QAccessible::accessibleInterface(id);
            // Both the point and rect() are in screen coordinates; the first element that contains
            // the point wins.
            if (element && element->rect().contains(x, y)) return element;
        }
        return nullptr;
    }

private:
    DockView* dock() const { return static_cast<DockView*>(widget()); }

    // Const, with mutable members, because the const queries rebuild the list on demand. Qt's
    // registry owns the registered elements, so deleting by id also destroys them.
    void clear() const {
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }

    // Elements follow the items: rebuilt whenever the view's layout changed.
    void refresh() const {
        DockView* view = dock();
        if (!view || view->layoutGeneration() == m_generation) return;
        clear();
        m_generation = view->layoutGeneration();
        const DockGeometry& g = view->geometryModel();
        const QRectF bar = g.barRect();
        for (int i = 0; i < int(g.items.size()); ++i) {
            const DockItem& item = g.items[i];
            const QRectF r = g.itemRect(item);
            // Skipped items make child numbers and item indices differ: with the first two items
            // out of sight, child 0 carries index 2. That is why the element is given i and not
            // its place in m_ids.
            if (!r.intersects(bar)) continue; // scrolled wholly out of the bar
            QString name, help;
            if (item.isMore()) {
                name = QStringLiteral("Dock menu");
            } else {
                const QString base =
                    item.swatch.name.isEmpty() ? item.swatch.color.roughDescription() : item.swatch.name;
                // A swatch named "Sky" whose hex() is 1E90FF reads as "Sky, #1E90FF".
                name = base + QStringLiteral(", #") + item.swatch.color.hex();
                help = QStringLiteral("Copies the color");
            }
            auto* element = new DockElement(view, i, name, help, g.toQt(r).toAlignedRect());
            m_ids.push_back(QAccessible::registerAccessibleInterface(element));
        }
    }

    mutable std::vector<QAccessible::Id> m_ids;
    // Starts at -1 so that any other generation triggers the first build.
    mutable int m_generation = -1;
};

QAccessibleInterface* dockFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<DockView*>(object)) return new DockAccessible(view);
    // Null lets Qt go on to its other factories for the remaining widgets.
    return nullptr;
}

} // namespace

void installDockAccessibility() {
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(dockFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyAccessibility(DockView* view) {
    // Skips building the event when no assistive client is listening.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace tessik

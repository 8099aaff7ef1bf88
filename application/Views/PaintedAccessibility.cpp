#include "Views/PaintedAccessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tessik {

namespace {

class ElementInterface;

// The widget's own interface: its painted elements come first, then its
// child widgets (scroll bars and the like) as usual.
class PaintedWidgetInterface final : public QAccessibleWidget {
public:
    PaintedWidgetInterface(QWidget* widget, const PaintedElementSource& source)
        : QAccessibleWidget(widget, QAccessible::Pane), m_source(&source) {}
    ~PaintedWidgetInterface() override;

    QList<PaintedElement> elements() const {
        return isValid() ? m_source->accessibleElements() : QList<PaintedElement>{};
    }
    QWidget* paintedWidget() const { return widget(); }

    int childCount() const override { return int(elements().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    const PaintedElementSource* m_source;
    mutable QHash<int, QAccessible::Id> m_children;
};

class ElementInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementInterface(const PaintedWidgetInterface* parent, int index)
        : m_parent(parent), m_widget(parent->paintedWidget()), m_index(index) {}

    std::optional<PaintedElement> element() const {
        if (!m_widget) return std::nullopt;
        const QList<PaintedElement> all = m_parent->elements();
        if (m_index < 0 || m_index >= all.size()) return std::nullopt;
        return all[m_index];
    }

    bool isValid() const override { return element().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return const_cast<PaintedWidgetInterface*>(m_parent); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto e = element();
        if (!e) return {};
        return t == QAccessible::Name ? e->label : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto e = element();
        if (!e || !m_widget) return {};
        return QRect(m_widget->mapToGlobal(e->rect.topLeft()), e->rect.size());
    }
    QAccessible::Role role() const override {
        const auto e = element();
        return e ? e->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto e = element();
        if (!e) {
            s.invalid = true;
            return s;
        }
        s.selectable = e->selectable;
        s.selected = e->selected;
        s.focusable = false;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const auto e = element();
        return e && e->press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) return;
        if (const auto e = element(); e && e->press) e->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const PaintedWidgetInterface* m_parent;
    QPointer<QWidget> m_widget;
    int m_index;
};

PaintedWidgetInterface::~PaintedWidgetInterface() {
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* PaintedWidgetInterface::child(int index) const {
    const int painted = int(elements().size());
    if (index >= painted) return QAccessibleWidget::child(index - painted);
    if (index < 0) return nullptr;
    if (const auto found = m_children.constFind(index); found != m_children.cend())
        return QAccessible::accessibleInterface(*found);
    auto* element = new ElementInterface(this, index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(element));
    return element;
}

int PaintedWidgetInterface::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < elements().size() ? it.key() : -1;
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : widgetIndex + int(elements().size());
}

QAccessibleInterface* PaintedWidgetInterface::childAt(int x, int y) const {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    const QList<PaintedElement> all = elements();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].rect.contains(local)) return child(i);
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (const auto* source = dynamic_cast<const PaintedElementSource*>(widget))
        return new PaintedWidgetInterface(widget, *source);
    return nullptr;
}

} // namespace

void installPaintedAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tessik

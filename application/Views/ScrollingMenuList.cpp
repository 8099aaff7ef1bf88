#include "Views/ScrollingMenuList.h"

#include "Views/Icon.h"
#include "Views/IconView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidgetAction>
#include <utility>

namespace tessik {
namespace {

constexpr int separatorHeight = 9;
// A hidden action is disabled too; whether it was enabled before is kept here.
constexpr const char* enabledProperty = "tessikEnabledInList";

bool enabledAsShown(const QAction* action) {
    const QVariant kept = action->property(enabledProperty);
    return kept.isValid() ? kept.toBool() : action->isEnabled();
}
const QString menuName = QStringLiteral("scrollingMenu");

// What QMenu shows of an item's title: "&&" is "&", a lone "&" marks a key.
QString shownTitle(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    return text.replace(QChar(0x1), QLatin1Char('&'));
}

// Rows as tall as a menu's items, with room at their sides.
class MenuRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (size.height() < option.fontMetrics.height()) return size; // a separator
        return size + QSize(16, 8);
    }
};

} // namespace

// Kept by the menu as a child, so it outlives a clear() of the menu's
// actions, which takes the list with its holder.
class ScrollingMenu final : public QObject {
public:
    explicit ScrollingMenu(QMenu* menu) : QObject(menu), m_menu(menu) { setObjectName(menuName); }

    void refill() {
        delete m_holder;
        QList<QAction*> actions = m_menu->actions();
        m_list = new ScrollingMenuList(m_menu, actions);
        m_holder = new QWidgetAction(m_menu);
        m_holder->setDefaultWidget(m_list);
        m_menu->addAction(m_holder);
    }

    QMenu* m_menu;
    QPointer<QWidgetAction> m_holder;
    QPointer<ScrollingMenuList> m_list;
};

void ScrollingMenuList::install(QMenu* menu) {
    if (menu->findChild<QObject*>(menuName, Qt::FindDirectChildrenOnly)) return;
    auto* keeper = new ScrollingMenu(menu);
    // After whatever fills the menu on opening: connected later, called later.
    connect(menu, &QMenu::aboutToShow, keeper, [keeper] { keeper->refill(); });
}

ScrollingMenuList* ScrollingMenuList::ofForTesting(const QMenu* menu) {
    const auto* keeper =
        dynamic_cast<const ScrollingMenu*>(menu->findChild<QObject*>(menuName, Qt::FindDirectChildrenOnly));
    return keeper ? keeper->m_list.data() : nullptr;
}

ScrollingMenuList::ScrollingMenuList(QMenu* menu, const QList<QAction*>& actions)
    : QListWidget(nullptr), m_menu(menu) {
    setObjectName(QStringLiteral("scrollingMenuList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setTextElideMode(Qt::ElideMiddle);
    setIconSize(QSize(12, 12));
    setItemDelegate(new MenuRowDelegate(this));
    // The menu's own ground and ink, so the list reads as its items.
    QPalette colors = menu->palette();
    colors.setColor(QPalette::Base, colors.color(QPalette::Window));
    colors.setColor(QPalette::Text, colors.color(QPalette::WindowText));
    setPalette(colors);
    setFont(menu->font());
    setAccessibleName(shownTitle(menu->title()));

    bool anyChecked = false;
    for (const QAction* action : actions)
        anyChecked = anyChecked || action->isChecked();
    const QIcon check = makeIcon(Icon::check);
    QPixmap none(iconSize());
    none.fill(Qt::transparent);
    for (QAction* action : actions) {
        // Hidden, the action stays the menu's: found by its title, and
        // triggered by the list as choosing the item would.
        if (action->isVisible()) {
            action->setProperty(enabledProperty, action->isEnabled());
            action->setVisible(false);
        }
        auto* item = new QListWidgetItem(this);
        if (action->isSeparator()) {
            item->setFlags(Qt::NoItemFlags);
            if (action->text().isEmpty()) {
                item->setSizeHint(QSize(0, separatorHeight));
            } else {
                item->setText(action->text());
                QFont header = font();
                header.setBold(true);
                item->setFont(header);
            }
            m_actions.append(nullptr);
            continue;
        }
        item->setText(shownTitle(action->text()));
        if (!action->toolTip().isEmpty() && action->toolTip() != shownTitle(action->text()))
            item->setToolTip(action->toolTip());
        if (anyChecked)
            item->setIcon(action->isChecked() ? check : QIcon(none));
        else if (!action->icon().isNull())
            item->setIcon(action->icon());
        item->setFlags(enabledAsShown(action) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        m_actions.append(action);
    }
}

QAction* ScrollingMenuList::actionAt(int row) const {
    return row >= 0 && row < m_actions.size() ? m_actions[row].data() : nullptr;
}

bool ScrollingMenuList::selectable(int row) const {
    const QListWidgetItem* it = item(row);
    return it && (it->flags() & Qt::ItemIsSelectable);
}

int ScrollingMenuList::capHeight() const {
    const QScreen* screen = m_menu->screen() ? m_menu->screen() : QGuiApplication::primaryScreen();
    return screen ? int(screen->availableGeometry().height() * screenShare) : 400;
}

QSize ScrollingMenuList::sizeHint() const {
    int width = 0, height = 0;
    for (int row = 0; row < count(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        const QSize size = sizeHintForIndex(index);
        width = std::max(width, size.width());
        height += size.height();
    }
    const int cap = capHeight();
    if (height > cap) width += verticalScrollBar()->sizeHint().width();
    return {width + 2 * frameWidth() + 8, std::min(height, cap) + 2 * frameWidth()};
}

void ScrollingMenuList::choose(int row) {
    QPointer<QAction> action = actionAt(row);
    if (!action || !enabledAsShown(action)) return;
    // Closed first, as a menu closes before its item runs: the item may open a window.
    for (QWidget* popup = QApplication::activePopupWidget(); qobject_cast<QMenu*>(popup);
         popup = QApplication::activePopupWidget())
        popup->close();
    if (!action) return;
    // Shown for the moment it runs: a hidden action does not trigger.
    action->setVisible(true);
    action->trigger();
    if (action) action->setVisible(false);
}

void ScrollingMenuList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose(currentRow());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Escape:
        // The menu's own: back to the menu it opened from, or closed.
        event->ignore();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void ScrollingMenuList::mouseMoveEvent(QMouseEvent* event) {
    // The row under the pointer is the current one, as in a menu.
    const int row = indexAt(event->position().toPoint()).row();
    if (selectable(row) && row != currentRow()) setCurrentRow(row);
    QListWidget::mouseMoveEvent(event);
}

void ScrollingMenuList::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    QListWidget::mousePressEvent(event);
}

void ScrollingMenuList::mouseReleaseEvent(QMouseEvent* event) {
    // Only a click that began in the list: the release of the press that
    // opened the menu chooses nothing.
    const bool pressed = std::exchange(m_pressed, false);
    QListWidget::mouseReleaseEvent(event);
    if (pressed && event->button() == Qt::LeftButton) choose(indexAt(event->position().toPoint()).row());
}

void ScrollingMenuList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    m_pressed = false;
    // Keys go to the list at once, on the checked row or the first.
    int row = -1;
    for (int i = 0; i < count() && row < 0; ++i)
        if (selectable(i) && actionAt(i)->isChecked()) row = i;
    for (int i = 0; i < count() && row < 0; ++i)
        if (selectable(i)) row = i;
    QTimer::singleShot(0, this, [this, row] {
        if (row >= 0 && currentRow() < 0) {
            setCurrentRow(row);
            scrollToItem(item(row), QAbstractItemView::PositionAtCenter);
        }
        setFocus(Qt::PopupFocusReason);
    });
}

} // namespace tessik

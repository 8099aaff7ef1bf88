#pragma once

// A menu with more items than half a screen holds (a "Copy as" menu with
// fifty custom formats) shows them in one list that scrolls, at most about
// half the screen high, so it opens beside its button or item like any
// short menu instead of as a column from the top of the screen to the
// bottom over what opened it. The desktop's own menu scrolling cannot hold
// such a cap: it grows the menu towards the screen's edge as it scrolls.
//
// The items stay the menu's own actions, hidden: whatever fills the menu,
// before or on opening, fills the list, and choosing a row triggers its
// action as choosing the item would. Section headers, separators, check
// marks, disabled items and tooltips carry over.

#include <QListWidget>
#include <QPointer>

class QAction;
class QMenu;
class QWidgetAction;

namespace tessik {

class ScrollingMenuList final : public QListWidget {
    Q_OBJECT
public:
    // Shows `menu`'s items through a list from now on; the list is built
    // anew, after whatever fills the menu, each time the menu is about to show.
    static void install(QMenu* menu);
    // The list a menu shows its items through, once it was about to show.
    static ScrollingMenuList* ofForTesting(const QMenu* menu);

    // At most this share of the screen's height.
    static constexpr double screenShare = 0.5;

    // The action a row stands for; none for headers and separators.
    QAction* actionAt(int row) const;
    // Triggers the row's action, then closes the menus it sits in.
    void choose(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class ScrollingMenu;
    ScrollingMenuList(QMenu* menu, const QList<QAction*>& actions);
    bool selectable(int row) const;
    int capHeight() const;

    QMenu* m_menu;
    QList<QPointer<QAction>> m_actions; // per row; null for headers and separators
    bool m_pressed = false;
};

} // namespace tessik

/*
 * Opens menus long enough to need a scrolling list on a real X display, and checks where they
 * appear, which item they start on and what gets chosen. Opening a menu blocks in that menu's own
 * event loop, so whenOpen has to be called before the menu is opened; its timer then runs the
 * checks inside that loop. The checks finish by choosing an item, which closes the menu and lets
 * the test go on. Only then are the recorded choice and the hidden menu looked at.
 */
#include "Views/ScrollingMenuList.h"

#include "support/Artifacts.h"
#include "support/MenuDriving.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tessik {
namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Calls `check` with the menu once it is on screen, while the code that
// opened it runs the menu's own loop.
void whenOpen(const std::function<void(QMenu&)>& check, QMenu* parent = nullptr) {
    // The lambda holds its own copy of `check`, since the caller's temporary is gone when the
    // timer fires. What `check` itself captures by reference stays alive because the caller is
    // still blocked in the menu's loop.
    QTimer::singleShot(10, [check, parent] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Tries again 10 ms later until the popup is up. While a submenu is still to come, the
        // active popup is its parent, which must not be taken for it.
        if (!open || open == parent || !open->isVisible()) return whenOpen(check, parent);
        check(*open);
        // A check that failed leaves no menu open for the test to wait on.
        if (::testing::Test::HasFailure())
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
    });
}

// The available geometry leaves out space reserved by desktop panels.
int halfTheScreen() {
    return QGuiApplication::primaryScreen()->availableGeometry().height() / 2;
}

// What the popover's "Copy as" menu holds with fifty custom formats: filled
// anew on opening, in titled groups, the chosen format checked.
void fillFormats(QMenu& menu, int& chosen) {
    // Runs at each opening, so without this the second one would hold the formats twice.
    menu.clear();
    for (int group = 0; group < 3; ++group) {
        if (group > 0) menu.addSeparator();
        menu.addSection(QStringLiteral("Group %1").arg(group + 1));
        for (int i = 0; i < 30; ++i) {
            // Numbers run from 0 to 89 across the groups; the checked 40 is the eleventh item of
            // the second group (30 + 10).
            const int n = group * 30 + i;
            QAction* action = menu.addAction(QStringLiteral("Format %1").arg(n));
            action->setCheckable(n == 40);
            action->setChecked(n == 40);
            QObject::connect(action, &QAction::triggered, [&chosen, n] { chosen = n; });
        }
    }
}

TEST(ScrollingMenuListTest, AButtonsMenuOfManyItemsScrollsBelowItWithinHalfTheScreen) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Copy as Format 40"), &window);
    button->setGeometry(20, 20, 220, 28);
    auto* menu = new QMenu(button);
    int chosen = -1;
    // Slots run in the order they were connected, so the menu is filled ahead of anything
    // install() connects to the same signal.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &chosen] { fillFormats(*menu, chosen); });
    ScrollingMenuList::install(menu);
    button->setMenu(menu);
    window.setGeometry(200, 120, 300, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The first pass chooses with the keys and the second with the mouse, which also covers
    // opening the same menu again after it was refilled.
    for (const bool byMouse : {false, true}) {
        whenOpen([&](QMenu& open) {
            const QRect shown = open.geometry();
            const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_LE(shown.height(), halfTheScreen() + 16) << "a column down the screen";
            EXPECT_LE(std::abs(shown.top() - at.bottom()), 8) << "not below its button";
            ScrollingMenuList* list = ScrollingMenuList::ofForTesting(&open);
            // A failed ASSERT returns from this lambda only; whenOpen then closes the popups so
            // that showMenu() can return.
            ASSERT_NE(list, nullptr);
            // Three groups of 30 items and a header make 93, and the two separators between them
            // bring it to 95.
            EXPECT_EQ(list->count(), 3 * 31 + 2); // items, headers, separators
            // The items stay the menu's own actions, hidden behind the list.
            EXPECT_NE(testing::menuItem(open, QStringLiteral("Format 89")), nullptr);
            EXPECT_FALSE(testing::menuItem(open, QStringLiteral("Format 89"))->isVisible());
            // It opens on the chosen format, the keys go to it and End reaches the last one.
            ASSERT_TRUE(testing::waitUntil([&] { return list->hasFocus(); }));
            ASSERT_NE(list->actionAt(list->currentRow()), nullptr)
                << list->currentRow() << " of " << list->count();
            EXPECT_EQ(list->actionAt(list->currentRow())->text(), QStringLiteral("Format 40"));
            QTest::keyClick(list, Qt::Key_End);
            EXPECT_EQ(list->actionAt(list->currentRow())->text(), QStringLiteral("Format 89"));
            open.grab().save(testing::artifactPath(QStringLiteral("scrolling-menu-end.png")));
            if (!byMouse) {
                // End left the list on Format 89, so one step up and Return choose 88.
                QTest::keyClick(list, Qt::Key_Up);
                QTest::keyClick(list, Qt::Key_Return);
                return;
            }
            // End has also scrolled the last row into view, so its rectangle lies inside the
            // viewport and can be clicked.
            const QRect row = list->visualItemRect(list->item(list->currentRow()));
            QTest::mouseMove(list->viewport(), row.center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        });
        // Blocks until the menu closes; the checks above run during this call.
        button->showMenu();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(chosen, byMouse ? 89 : 88);
    }
}

TEST(ScrollingMenuListTest, ASubmenuOfManyItemsOpensBesideItsItemAndChoosesFromTheKeyboard) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    QMenu* copyAs = menu.addMenu(QStringLiteral("Copy as…"));
    QString copied;
    for (int i = 0; i < 83; ++i) {
        const QString name = QStringLiteral("Format %1").arg(i);
        QObject::connect(copyAs->addAction(name), &QAction::triggered, [&copied, name] { copied = name; });
    }
    // This menu is filled before install() and never refilled, unlike the button's menu, which is
    // still empty when the list is installed.
    ScrollingMenuList::install(copyAs);
    const QPoint at = QGuiApplication::primaryScreen()->availableGeometry().center();

    // Opened from the keyboard, beside its item, and chosen in the list.
    whenOpen([&](QMenu& open) {
        // Right opens the submenu of the active item, so that item is made active first.
        open.setActiveAction(copyAs->menuAction());
        QTest::keyClick(&open, Qt::Key_Right);
        whenOpen(
            [&](QMenu& sub) {
                // actionGeometry is relative to the menu, so the corner is mapped to the screen to
                // compare it with the submenu's geometry.
                const QRect item(open.mapToGlobal(open.actionGeometry(copyAs->menuAction()).topLeft()),
                                 open.actionGeometry(copyAs->menuAction()).size());
                EXPECT_LE(sub.height(), halfTheScreen() + 16);
                EXPECT_LE(std::abs(sub.geometry().top() - item.top()), sub.height()) << "far from its item";
                // The submenu and its item must overlap vertically; it may be shifted up or down
                // to fit the screen.
                EXPECT_TRUE(sub.geometry().top() < item.bottom() && sub.geometry().bottom() > item.top());
                ScrollingMenuList* list = ScrollingMenuList::ofForTesting(&sub);
                ASSERT_NE(list, nullptr);
                ASSERT_TRUE(testing::waitUntil([&] { return list->hasFocus(); }));
                // Nothing is checked in this menu, so the list starts on Format 0 and one Down
                // reaches Format 1, the name expected after exec().
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
            },
            &open);
    });
    menu.exec(at);
    EXPECT_EQ(copied, QStringLiteral("Format 1"));
    EXPECT_FALSE(copyAs->isVisible());

    // The items are still the menu's, by their titles.
    ASSERT_NE(testing::menuItem(*copyAs, QStringLiteral("Format 70")), nullptr);
    EXPECT_EQ(copyAs->actions().size(), 83 + 1); // and the list's holder
}

} // namespace
} // namespace tessik

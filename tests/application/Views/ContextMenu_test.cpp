// Context-menu items run once the menu has closed: an item may then replace
// the widget the menu belongs to, and an item whose widget went first does
// not run at all.

#include "Views/ContextMenu.h"
#include "Views/MenuAction.h"
#include "support/MenuDriving.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

TEST(ContextMenu, ItemsRunAfterTheMenuHasClosedAndOnlyWhileTheirWidgetLives) {
    auto owner = std::make_unique<QWidget>();
    QMenu menu(owner.get());
    int runs = 0;
    auto* item = new MenuAction(
        QStringLiteral("Replace"), [&] { ++runs; }, &menu);
    menu.addAction(item);
    // A submenu that fills itself when it opens gets deferred items too.
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    QObject::connect(sub, &QMenu::aboutToShow, sub, [&] {
        sub->clear();
        sub->addAction(new MenuAction(
            QStringLiteral("Later"), [&] { runs += 10; }, sub));
    });
    ContextMenu::deferItems(menu);
    item->trigger();
    EXPECT_EQ(runs, 0);
    testing::nextEventLoopPass();
    EXPECT_EQ(runs, 1);

    emit sub->aboutToShow();
    sub->actions().first()->trigger();
    EXPECT_EQ(runs, 1);
    testing::nextEventLoopPass();
    EXPECT_EQ(runs, 11);

    // The owner goes before the item's turn comes: nothing runs.
    item->trigger();
    menu.setParent(nullptr);
    owner.reset();
    testing::nextEventLoopPass();
    EXPECT_EQ(runs, 11);
}

// Chosen from the keyboard in the menu's own loop, an item that deletes the
// menu's widget runs after exec has returned.
TEST(ContextMenu, AnItemMayDeleteTheWidgetWhoseMenuItIsIn) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    auto* owner = new QWidget;
    owner->show();
    QPointer<QWidget> guard(owner);
    bool returned = false;
    testing::chooseWhenOpen({QStringLiteral("Delete")});
    {
        QMenu menu(owner);
        menu.addAction(new MenuAction(
            QStringLiteral("Delete"),
            [owner, &returned] {
                EXPECT_TRUE(returned);
                delete owner;
            },
            &menu));
        ContextMenu::exec(menu, QPoint(50, 50));
        returned = true;
    }
    EXPECT_TRUE(testing::waitUntil([&] { return guard.isNull(); }));
}

} // namespace
} // namespace tessik

/*
 * Checks a button that drops a menu under itself, then the button and menu that choose the vision
 * simulation. The placement tests need no stored state: they pass fixed rectangles to the position
 * function and click a button whose menu factory counts its calls. The later tests change the
 * settings object or trigger a menu action, then read back labels, ink, tooltip and the stored
 * preference.
 */
#include "Views/AnchoredMenuButton.h"
#include "Views/ViewAsMenu.h"

#include "application/State/AppStateTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace tessik {
namespace {

TEST(AnchoredMenuButtonTest, AlignsRightEdgesAndOpensFourPointsBelow) {
    // The right edge is 300 + 40 = 340, so a menu 200 wide starts at 140 and one 30 wide at 310.
    // The top is 100 + 24 + 4 = 128 for both.
    const QRect button(300, 100, 40, 24);
    EXPECT_EQ(anchoredMenuPosition(button, QSize(200, 90)), QPoint(140, 128)); // wider: extends to the left
    EXPECT_EQ(anchoredMenuPosition(button, QSize(30, 90)), QPoint(310, 128));
}

TEST(AnchoredMenuButtonTest, BuildsTheMenuAgainOnEveryClickAndShowsItUnderItself) {
    QWidget window;
    window.resize(400, 200);
    int builds = 0;
    auto* button = new AnchoredMenuButton(
        [&] {
            ++builds;
            auto* menu = new QMenu;
            // The item count equals the build number, so counts of 1 and 2 show that the second
            // click got a new menu, not the first one again.
            for (int i = 0; i < builds; ++i)
                menu->addAction(QStringLiteral("Palette with a rather long name %1").arg(i));
            return menu;
        },
        new QLabel(QStringLiteral("Save")), &window);
    button->move(300, 50);
    button->resize(40, 24);
    window.show();

    QList<QPoint> shownAt;
    QList<QRect> buttonAt;
    QList<int> itemCounts;
    QObject::connect(button, &AnchoredMenuButton::menuAboutToShowForTesting,
                     [&](QMenu* menu, const QPoint& at) {
                         shownAt.append(at);
                         buttonAt.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
                         itemCounts.append(int(menu->actions().size()));
                         // Nobody is there to dismiss the menu, so a timer closes it. With the
                         // menu as receiver, the call is dropped if the menu is deleted first.
                         QTimer::singleShot(50, menu, &QMenu::close);
                     });
    button->click();
    button->click();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(itemCounts, (QList<int>{1, 2}));
    ASSERT_EQ(shownAt.size(), 2);
    const QRect frame = buttonAt[0];
    // QRect::bottom() is top + height - 1, hence the + 1 before the gap of 4.
    EXPECT_EQ(shownAt[0].y(), frame.bottom() + 1 + 4);
    EXPECT_LT(shownAt[0].x(), frame.left()); // the wide menu reaches left of the button

    AnchoredMenuButton hidden(
        [&] {
            ++builds;
            return new QMenu;
        },
        new QLabel(QStringLiteral("x")));
    hidden.click(); // not on screen: ignored
    EXPECT_EQ(builds, 2);
}

class ViewAsMenuTest : public appstatetest::AppStateTest {};

TEST_F(ViewAsMenuTest, TheCompactLabelAndTooltipFollowTheSimulation) {
    ViewAsMenu compact(settings, true);
    ViewAsMenu regular(settings, false);
    EXPECT_EQ(compact.labelText(), QStringLiteral("Viewing as normal"));
    EXPECT_EQ(regular.labelText(), QStringLiteral("View as"));
    EXPECT_EQ(compact.toolTip(),
              QStringLiteral("Simulate how people with a color vision deficiency see these colors"));
    const QColor accent = compact.palette().color(QPalette::Highlight);
    EXPECT_NE(compact.labelInkForTesting(), accent);

    // Neither button is told directly: both must follow the settings object by themselves.
    settings.setVisionSimulation(ColorVision::deuteranopia); // changed elsewhere
    EXPECT_EQ(compact.labelText(), QStringLiteral("Viewing as Deuteranopia"));
    EXPECT_EQ(compact.findChild<QLabel*>()->text(), QStringLiteral("Viewing as Deuteranopia"));
    EXPECT_EQ(compact.toolTip(), QStringLiteral("Viewing as Deuteranopia. Copied values are unchanged."));
    EXPECT_EQ(compact.labelInkForTesting(), accent);
    EXPECT_EQ(regular.labelInkForTesting(), accent);
}

TEST_F(ViewAsMenuTest, OnlyTheCurrentModeIsCheckedAndChoosingSetsThePreference) {
    ViewAsMenu menuButton(settings, false);
    std::unique_ptr<QMenu> menu(menuButton.buildMenu());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->text());
        // The current mode is marked by an icon, so the other actions must have none.
        EXPECT_EQ(!action->icon().isNull(), action->text() == QStringLiteral("Normal vision"));
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Normal vision"), QStringLiteral("Protanopia"),
                                   QStringLiteral("Deuteranopia"), QStringLiteral("Tritanopia"),
                                   QStringLiteral("Achromatopsia")}));
    // Index 4 is Achromatopsia in the order checked just above.
    menu->actions()[4]->trigger();
    EXPECT_EQ(settings.visionSimulation(), ColorVision::achromatopsia);
    EXPECT_EQ(defaults.string(QStringLiteral("visionSimulation")),
              std::optional<QString>(QStringLiteral("achromatopsia")));
}

} // namespace
} // namespace tessik

// The popover from the keyboard alone: it takes the focus when it opens,
// every button and control is a Tab stop with its focus mark, Tab and
// Shift+Tab go round, Space and Return press the button with the focus.

#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarView.h"

#include "application/State/AppStateTestSupport.h"
#include "support/Legibility.h"
#include "support/TabWalk.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::AppStateTest;
using appstatetest::srgb8;
using testing::waitUntil;

class PopoverKeyboardTest : public AppStateTest {
protected:
    MenuBarView* view = nullptr;
    std::unique_ptr<MenuBarPanel> panel;
    QList<std::optional<MainWindowRoute>> libraries;
    QList<std::optional<SettingsTab>> settingsShown;

    void SetUp() override {
        AppStateTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        testing::useLooks(ColorScheme::light); // the program's style draws the marks
        makeState();
        state->showMainWindow = [this](std::optional<MainWindowRoute> route) { libraries << route; };
        state->showSettings = [this](std::optional<SettingsTab> tab) { settingsShown << tab; };
    }
    void TearDown() override {
        panel.reset();
        AppStateTest::TearDown();
    }
    // Opens the popover as the tray icon does; whether it took the focus.
    bool open() {
        view = new MenuBarView(*state);
        panel = std::make_unique<MenuBarPanel>(view, 0);
        panel->showUnder(QRect(500, 0, 20, 22));
        return waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return panel->isActiveWindow() && focus && panel->isAncestorOf(focus);
        });
    }
    QToolButton* footerButton(const QString& name) const {
        for (auto* button : view->findChildren<QToolButton*>())
            if (button->accessibleName() == name) return button;
        return nullptr;
    }
    // Tab or Shift+Tab until `target` has the focus; false when the walk goes round without it.
    bool tabTo(QWidget* target, bool back = false) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget() == target;
    }
};

// Every control, the design token's copy button, the update row and the
// history's chips included, once a stop with its mark, in reading order.
TEST_F(PopoverKeyboardTest, EveryControlIsATabStopWithItsFocusMark) {
    library->recordPick(srgb8(10, 20, 30));
    library->recordPick(srgb8(200, 20, 30));
    state->setAvailableUpdate(QStringLiteral("2.1"));
    addPalette(QStringLiteral("Brand"), QStringLiteral("blue-500"), srgb8(0, 0, 200));
    settings.setMatchTokens(true);
    state->setCurrentColor(srgb8(0, 0, 200));
    ASSERT_TRUE(open());
    const QList<testing::TabStop> stops = testing::walkTabStops(panel.get(), QStringLiteral("popover-focus"));
    QStringList names;
    for (const auto& stop : stops)
        names << stop.name;
    EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, testing::actionableControls(view))), "")
        << "stops: " << testing::lines(names);
    EXPECT_EQ(testing::lines(testing::outOfReadingOrder(stops, view)), "")
        << "stops: " << testing::lines(names);
}

// The library and the settings are reached with the keyboard: Shift+Tab
// from the first stop goes round to the footer's end.
TEST_F(PopoverKeyboardTest, ReturnAndSpacePressTheButtonWithTheFocus) {
    ASSERT_TRUE(open());
    QToolButton* libraryButton = footerButton(QStringLiteral("Library"));
    QToolButton* settingsButton = footerButton(QStringLiteral("Settings"));
    QToolButton* quitButton = footerButton(QStringLiteral("Quit"));
    ASSERT_TRUE(libraryButton && settingsButton && quitButton);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), quitButton) << "Shift+Tab goes round to the last stop";
    ASSERT_TRUE(tabTo(libraryButton, true));
    QTest::keyClick(libraryButton, Qt::Key_Return);
    EXPECT_EQ(libraries, (QList<std::optional<MainWindowRoute>>{std::nullopt}));
    ASSERT_TRUE(tabTo(settingsButton));
    QTest::keyClick(settingsButton, Qt::Key_Space);
    QTest::keyClick(settingsButton, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(settingsShown, (QList<std::optional<SettingsTab>>{std::nullopt, std::nullopt}));

    // The current colour's tile copies it, as its click does.
    state->setCurrentColor(srgb8(0x12, 0x34, 0x56));
    ASSERT_TRUE(tabTo(view->currentTileForTesting()));
    QTest::keyClick(view->currentTileForTesting(), Qt::Key_Space);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#123456"));
    pasteboard.setText(QString());
    QTest::keyClick(view->currentTileForTesting(), Qt::Key_Return);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#123456"));

    // Escape closes it.
    QTest::keyClick(view->currentTileForTesting(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isOpen());
}

} // namespace
} // namespace tessik

// The swatch inspector in the library window's inspector column.

#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindowSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

TEST_F(WindowTest, SelectingOneSwatchShowsItsInspectorAndRenamingKeepsIt) {
    const QDateTime at = clock.now();
    const Swatch coral(QUuid::createUuid(), ColorValue::sRGB8(255, 127, 80), QStringLiteral("Coral"),
                       QStringLiteral("Buttons and links"), at);
    const Swatch ink(QUuid::createUuid(), ColorValue::sRGB8(30, 30, 60), QStringLiteral("Ink"), QString(), at);
    const Palette brand(QUuid::createUuid(), QStringLiteral("Brand"), QString(), {coral, ink}, {}, at, at);
    library->insert(brand, QStringLiteral("Add"));
    open().show();
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(40, 40, 1200, 780)));
    model().setRoute(MainWindowRoute::palette(brand.id));
    model().setSelectedSwatchIDs({coral.id});
    SwatchInspector* inspector = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        inspector = window().findChild<SwatchInspector*>();
        return inspector && inspector->isVisible();
    }));
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Coral"));
    screenshot(QStringLiteral("library-window-swatch-inspector.png"));

    InlineField* name = inspector->nameField();
    name->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return name->hasFocus(); }));
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" Light"));
    EXPECT_EQ(library->palette(brand.id)->swatches.first().name, QStringLiteral("Coral Light"));
    EXPECT_EQ(window().findChild<SwatchInspector*>(), inspector);
    EXPECT_TRUE(name->hasFocus());

    model().setSelectedSwatchIDs({ink.id});
    EXPECT_EQ(window().findChild<SwatchInspector*>(), inspector);
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Ink"));
}

} // namespace
} // namespace tessik::mainwindowtest

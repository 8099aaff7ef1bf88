// The swatch inspector in the library window's inspector column.

#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/InspectorRules.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "MainWindowSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

// Walks through selecting, renaming and selecting another swatch with one inspector. It must stay
// the same widget throughout: if it were built anew on each change of the library, the field would
// lose the keyboard after the first letter typed.
TEST_F(WindowTest, SelectingOneSwatchShowsItsInspectorAndRenamingKeepsIt) {
    const QDateTime at = clock.now();
    const Swatch coral(QUuid::createUuid(), ColorValue::sRGB8(255, 127, 80), QStringLiteral("Coral"),
                       QStringLiteral("Buttons and links"), at);
    const Swatch ink(QUuid::createUuid(), ColorValue::sRGB8(30, 30, 60), QStringLiteral("Ink"), QString(),
                     at);
    const Palette brand(QUuid::createUuid(), QStringLiteral("Brand"), QString(), {coral, ink}, {}, at, at);
    library->insert(brand, QStringLiteral("Add"));
    open().show();
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(40, 40, 1200, 780)));
    // The route goes first, since the ids selected next belong to the palette it shows.
    model().setRoute(MainWindowRoute::palette(brand.id));
    model().setSelectedSwatchIDs({coral.id});
    SwatchInspector* inspector = nullptr;
    // The inspector is looked up afresh on every try, since it may not exist yet when the
    // selection is set.
    ASSERT_TRUE(testing::waitUntil([&] {
        inspector = window().findChild<SwatchInspector*>();
        return inspector && inspector->isVisible();
    }));
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Coral"));
    screenshot(QStringLiteral("library-window-swatch-inspector.png"));

    InlineField* name = inspector->nameField();
    name->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return name->hasFocus(); }));
    // Puts the cursor at the end without selecting anything, so the typed text is added to "Coral"
    // and does not replace it.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" Light"));
    // No Return has been pressed: the typing alone has already reached the library.
    EXPECT_EQ(library->palette(brand.id)->swatches.first().name, QStringLiteral("Coral Light"));
    EXPECT_EQ(window().findChild<SwatchInspector*>(), inspector);
    EXPECT_TRUE(name->hasFocus());

    model().setSelectedSwatchIDs({ink.id});
    // Another swatch is shown by the same widget with new contents.
    EXPECT_EQ(window().findChild<SwatchInspector*>(), inspector);
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Ink"));
}

// F2 on the one selected swatch, in the grid and in the list, opens its
// name for typing in the inspector (shown again when it was hidden), the
// whole name selected so typing replaces it; Return hands the keyboard back.
// With two selected it does nothing. Where the inspector does not fit beside
// the page it comes over the page for the rename and goes with Return.
TEST_F(WindowTest, F2OnASelectedSwatchOpensItsNameForTyping) {
    const QDateTime at = clock.now();
    const Swatch coral(QUuid::createUuid(), ColorValue::sRGB8(255, 127, 80), QStringLiteral("Coral"),
                       QString(), at);
    const Swatch ink(QUuid::createUuid(), ColorValue::sRGB8(30, 30, 60), QStringLiteral("Ink"), QString(),
                     at);
    const Palette brand(QUuid::createUuid(), QStringLiteral("Brand"), QString(), {coral, ink}, {}, at, at);
    library->insert(brand, QStringLiteral("Add"));
    open().show();
    ASSERT_TRUE(shownAndExposed());
    model().setRoute(MainWindowRoute::palette(brand.id));
    using Placement = InspectorRules::Placement;
    // Each row is one window width and layout, with where the inspector should be during the
    // rename and after Return. The typed name also labels failures. The cases share one swatch, so
    // each starts from the name the last one left: Coral, Sunset, Dusk, Dawn, Noon.
    const struct {
        SwatchLayout layout;
        int width;
        ColumnVisibility columns;
        const char* typed;
        Placement whileTyping, afterReturn;
    } cases[] = {
        {SwatchLayout::grid, 1200, ColumnVisibility::all, "Sunset", Placement::beside, Placement::beside},
        {SwatchLayout::list, 1200, ColumnVisibility::all, "Dusk", Placement::beside, Placement::beside},
        // The narrowest window: its page shows the list beside the sidebar, the grid without it.
        {SwatchLayout::list, 640, ColumnVisibility::all, "Dawn", Placement::overPage, Placement::hidden},
        {SwatchLayout::grid, 640, ColumnVisibility::detailOnly, "Noon", Placement::overPage,
         Placement::hidden},
    };
    DetailColumn* detail = controller->viewForTesting()->detail();
    for (const auto& c : cases) {
        ASSERT_TRUE(place(QRect(40, 40, c.width, 780)));
        model().setColumns(c.columns);
        model().setSwatchLayout(c.layout);
        // Grid and list are different widgets, so the one that takes the keys is looked up again
        // in every case.
        QWidget* swatches = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            swatches = c.layout == SwatchLayout::grid
                           ? static_cast<QWidget*>(window().findChild<SwatchGrid*>())
                           : window().findChild<SwatchList*>();
            return swatches && swatches->isVisible();
        })) << c.typed;
        model().setSelectedSwatchIDs({coral.id, ink.id});
        // Hidden before both key presses, so the first shows that F2 with two selected does not
        // open the inspector, and the second that F2 with one selected brings it back.
        model().setInspectorShown(false);
        swatches->setFocus();
        ASSERT_TRUE(testing::waitUntil([&] { return swatches->hasFocus(); }));
        QTest::keyClick(swatches, Qt::Key_F2);
        // Anything F2 had queued gets its turn here; without this the checks that nothing happened
        // could pass too early.
        QCoreApplication::processEvents();
        EXPECT_FALSE(model().inspectorShown()) << "two selected";
        EXPECT_TRUE(swatches->hasFocus());

        model().setSelectedSwatchIDs({coral.id});
        QTest::keyClick(swatches, Qt::Key_F2);
        SwatchInspector* inspector = nullptr;
        // Focus in the name field is part of the wait, because the keys typed below need it there.
        ASSERT_TRUE(testing::waitUntil([&] {
            inspector = window().findChild<SwatchInspector*>();
            return inspector && inspector->isVisible() && inspector->nameField()->hasFocus();
        })) << c.typed;
        EXPECT_EQ(detail->inspectorPlacementForTesting(), c.whileTyping) << c.typed;
        // Compared with the library and not with a fixed text, as the name differs in each case.
        // The whole name must be selected, or the first case would give "Coral" and "Sunset" run
        // together.
        EXPECT_EQ(inspector->nameField()->selectedText(), library->palette(brand.id)->swatches.first().name);
        QTest::keyClicks(inspector->nameField(), QString::fromLatin1(c.typed));
        // The new name is in the library before Return, so Return is needed only to give the
        // keyboard back.
        EXPECT_EQ(library->palette(brand.id)->swatches.first().name, QString::fromLatin1(c.typed));
        if (c.width == 640) screenshot(QStringLiteral("library-window-swatch-f2-narrow.png"));
        QTest::keyClick(inspector->nameField(), Qt::Key_Return);
        // Focus has to return to the same grid or list that received F2.
        EXPECT_TRUE(testing::waitUntil([&] { return swatches->hasFocus(); })) << c.typed;
        EXPECT_EQ(detail->inspectorPlacementForTesting(), c.afterReturn) << c.typed;
        // True in the narrow cases too, where the inspector has just gone from the page. The flag
        // says that the inspector is wanted; the placement says whether there is room for it.
        EXPECT_TRUE(model().inspectorShown());
    }
    // The last case left the window narrow and without its sidebar, so both are put back for the
    // picture.
    model().setColumns(ColumnVisibility::all);
    ASSERT_TRUE(place(QRect(40, 40, 1200, 780)));
    screenshot(QStringLiteral("library-window-swatch-f2.png"));
}

// A name longer than its field shows its beginning, as every other text in
// the inspector does, not only its last letters.
TEST_F(WindowTest, ALongSwatchNameReadsFromItsStart) {
    const QDateTime at = clock.now();
    const QString longName =
        QStringLiteral("color.secondary-emphasis-on-surface-variant-for-dark-backgrounds");
    const Swatch swatch(QUuid::createUuid(), ColorValue::sRGB8(40, 90, 200), longName, QString(), at);
    const Palette tokens(QUuid::createUuid(), QStringLiteral("Tokens"), QString(), {swatch}, {}, at, at);
    library->insert(tokens, QStringLiteral("Add"));
    open().show();
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(40, 40, 1000, 700)));
    model().setRoute(MainWindowRoute::palette(tokens.id));
    model().setSelectedSwatchIDs({swatch.id});
    SwatchInspector* inspector = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        inspector = window().findChild<SwatchInspector*>();
        return inspector && inspector->isVisible();
    }));
    InlineField* name = inspector->nameField();
    EXPECT_EQ(name->text(), longName);
    // Makes sure the name really is too long for the field. If it fitted, the check below would
    // prove nothing about which end is shown.
    EXPECT_LT(name->width(), name->fontMetrics().horizontalAdvance(longName));
    // A line edit scrolls to keep its cursor in view, so with the cursor at 0 the beginning of the
    // name is what can be read.
    EXPECT_EQ(name->cursorPosition(), 0);
}

} // namespace
} // namespace tessik::mainwindowtest

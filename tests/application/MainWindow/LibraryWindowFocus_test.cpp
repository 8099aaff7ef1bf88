// The library window walked with the Tab key from its sidebar, on each page,
// light and dark: every control that takes the focus from Tab is reached,
// shows its focus mark and lies in view. Which controls are stops is the
// window's own business (the toolbar's are not, as on the desktops); that a
// stop can be seen and reached is not.

#include "MainWindowSupport.h"

#include "MainWindow/InspectorPane.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "support/Legibility.h"
#include "support/TabWalk.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

class LibraryWindowFocus : public WindowTest, public ::testing::WithParamInterface<ColorScheme> {
protected:
    // The controls that take the focus from Tab: each is reached on the way round.
    QList<QWidget*> focusable() {
        QList<QWidget*> controls;
        for (QWidget* control : testing::actionableControls(controller->viewForTesting()))
            if (control->focusPolicy() & Qt::TabFocus) controls << control;
        return controls;
    }
};

TEST_P(LibraryWindowFocus, EveryStopShowsItsFocusMark) {
    testing::useLooks(GetParam());
    const Palette brand = library->addPalette(QStringLiteral("Brand"));
    const Swatch crimson =
        library->addSwatch(ColorValue::sRGB8(230, 57, 70), QStringLiteral("Crimson"), brand.id);
    library->addSwatch(ColorValue::sRGB8(42, 157, 143), QStringLiteral("Teal"), brand.id);
    library->addPalette(QStringLiteral("Blues"), brand.id);
    library->addPalette(QStringLiteral("Print"));
    open().show(MainWindowRoute::palette(brand.id));
    ASSERT_TRUE(shownAndExposed());
    window().showNormal();
    window().resize(1200, 760);
    model().setSelectedSwatchIDs({crimson.id});
    DetailColumn* detail = controller->viewForTesting()->detail();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return detail->inspectorVisibleForTesting() && detail->inspectorForTesting()->isVisible(); }));
    window().activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return window().isActiveWindow(); }));

    // The sidebar first: its list is where the walk starts and ends.
    QWidget* sidebarList = controller->viewForTesting()->findChild<Sidebar*>()->listForTesting();
    const auto walk = [&](const QString& name) {
        sidebarList->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return sidebarList->hasFocus(); }));
        const QList<testing::TabStop> stops = testing::walkTabStops(
            &window(), QStringLiteral("library-focus-%1-%2").arg(name, testing::schemeName(GetParam())));
        QStringList names;
        for (const auto& stop : stops)
            names << stop.name;
        ASSERT_GT(stops.size(), 5) << testing::lines(names);
        EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, focusable())), "")
            << name.toStdString() << " stops: " << testing::lines(names);
        // Tab follows the columns: the sidebar, the page, the inspector,
        // also for a page made after the inspector.
        DetailColumn* detail = controller->viewForTesting()->detail();
        QList<int> columns;
        for (const auto& stop : stops.mid(0, stops.size() - 1)) // the last is the first again
            if (sidebarList->parentWidget()->isAncestorOf(stop.widget))
                columns << 0;
            else if (detail->pageForTesting()->isAncestorOf(stop.widget))
                columns << 1;
            else if (detail->inspectorForTesting()->isAncestorOf(stop.widget))
                columns << 2;
        EXPECT_TRUE(std::is_sorted(columns.cbegin(), columns.cend()) && columns.contains(1) &&
                    columns.contains(2))
            << name.toStdString() << " stops: " << testing::lines(names);
    };
    walk(QStringLiteral("grid"));
    // The list the page shows in its place, and a page made after the inspector.
    model().setSwatchLayout(SwatchLayout::list);
    model().setRoute(MainWindowRoute::history());
    model().setRoute(MainWindowRoute::palette(brand.id));
    model().setSelectedSwatchIDs({crimson.id});
    walk(QStringLiteral("list"));
}

// The other pages, with the inspector beside them where they have one.
TEST_P(LibraryWindowFocus, EveryStopOfTheOtherPagesShowsItsFocusMark) {
    testing::useLooks(GetParam());
    library->recordPick(ColorValue::sRGB8(230, 57, 70));
    library->recordPick(ColorValue::sRGB8(42, 157, 143));
    open().show(MainWindowRoute::history());
    ASSERT_TRUE(shownAndExposed());
    window().showNormal();
    window().resize(1200, 760);
    window().activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return window().isActiveWindow(); }));
    QWidget* sidebarList = controller->viewForTesting()->findChild<Sidebar*>()->listForTesting();
    for (const auto& [name, route] : {std::pair{QStringLiteral("history"), MainWindowRoute::history()},
                                      {QStringLiteral("scale"), MainWindowRoute::scale()},
                                      {QStringLiteral("system"), MainWindowRoute::system()}}) {
        model().setRoute(route);
        if (route == MainWindowRoute::history())
            model().setSelectedSwatchIDs({library->history().entries[0].id});
        // The inspector slides out of the generator pages first.
        DetailColumn* detail = controller->viewForTesting()->detail();
        ASSERT_TRUE(testing::waitUntil([&] {
            return detail->inspectorForTesting()->isVisible() == detail->inspectorVisibleForTesting();
        }));
        testing::waitUntil([] { return false; }, DetailColumn::slideMilliseconds + 50);
        sidebarList->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return sidebarList->hasFocus(); }));
        const QList<testing::TabStop> stops = testing::walkTabStops(
            &window(), QStringLiteral("library-focus-%1-%2").arg(name, testing::schemeName(GetParam())));
        QStringList names;
        for (const auto& stop : stops)
            names << stop.name;
        EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, focusable())), "")
            << name.toStdString() << " stops: " << testing::lines(names);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, LibraryWindowFocus,
                         ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return testing::schemeName(info.param).toStdString(); });

} // namespace
} // namespace tessik::mainwindowtest

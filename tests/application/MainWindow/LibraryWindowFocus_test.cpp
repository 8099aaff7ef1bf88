// The library window walked with the Tab key from its sidebar, on a palette
// page with a swatch in the inspector, light and dark: every stop shows its
// focus mark and lies in view. Which controls are stops is the window's own
// business (the toolbar's are not, as on the desktops); that a stop can be
// seen is not.

#include "MainWindowSupport.h"

#include "MainWindow/InspectorPane.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "support/Legibility.h"
#include "support/TabWalk.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

class LibraryWindowFocus : public WindowTest, public ::testing::WithParamInterface<ColorScheme> {};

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
    DetailColumn* detail = controller->view()->detail();
    ASSERT_TRUE(
        testing::waitUntil([&] { return detail->inspectorVisible() && detail->inspector()->isVisible(); }));
    window().activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return window().isActiveWindow(); }));

    // The sidebar first: its list is where the walk starts and ends.
    QWidget* sidebarList = controller->view()->findChild<Sidebar*>()->list();
    sidebarList->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarList->hasFocus(); }));
    const QList<testing::TabStop> stops = testing::walkTabStops(
        &window(), QStringLiteral("library-focus-%1").arg(testing::schemeName(GetParam())));
    QStringList names;
    for (const auto& stop : stops)
        names << stop.name;
    ASSERT_GT(stops.size(), 5) << testing::lines(names);
    EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, {})), "") << "stops: " << testing::lines(names);
}

INSTANTIATE_TEST_SUITE_P(Appearances, LibraryWindowFocus,
                         ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return testing::schemeName(info.param).toStdString(); });

} // namespace
} // namespace tessik::mainwindowtest

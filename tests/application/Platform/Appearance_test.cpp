#include "Platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// "System" must leave no application palette behind: an explicit one, even
// the style's own, hides the desktop's colour scheme and its later changes.
TEST(QtAppearance, SystemLeavesNoApplicationPaletteSet) {
    QtAppearance appearance;
    appearance.apply(ColorScheme::system);
    const QColor desktopWindow = QApplication::palette().color(QPalette::Window);

    appearance.apply(ColorScheme::dark);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_SetPalette));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QtAppearance::darkPalette().color(QPalette::Window));
    appearance.apply(ColorScheme::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QtAppearance::lightPalette().color(QPalette::Window));

    appearance.apply(ColorScheme::system);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_SetPalette));
    EXPECT_EQ(QApplication::palette().resolveMask(), 0u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktopWindow);
}

} // namespace
} // namespace tessik

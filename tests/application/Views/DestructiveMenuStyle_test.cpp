// Items that delete or remove are drawn in red; every other item, and the
// red item while highlighted, keeps the style's own ink.

#include "Views/DestructiveMenuStyle.h"
#include "support/Artifacts.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace tessik {
namespace {

int redPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++count;
        }
    return count;
}

TEST(DestructiveMenuStyle, DrawsMarkedItemsInRedAndNothingElse) {
    DestructiveMenuStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu menu;
    menu.setStyle(&style);
    QAction* keep = menu.addAction(QStringLiteral("Duplicate Color"));
    QAction* remove = menu.addAction(QStringLiteral("Delete Color"));
    markDestructive(remove);
    QAction* off = menu.addAction(QStringLiteral("Delete Palette"));
    markDestructive(off);
    off->setEnabled(false);
    EXPECT_TRUE(isDestructive(remove));
    EXPECT_FALSE(isDestructive(keep));

    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage plain = menu.grab().toImage();
    plain.save(testing::artifactPath(QStringLiteral("destructive-menu-item.png")));
    const qreal scale = plain.devicePixelRatio();
    const auto area = [&](QAction* action) {
        const QRect r = menu.actionGeometry(action);
        return QRect(r.topLeft() * scale, r.size() * scale);
    };
    EXPECT_GT(redPixels(plain, area(remove)), 10);
    EXPECT_EQ(redPixels(plain, area(keep)), 0);
    EXPECT_EQ(redPixels(plain, area(off)), 0); // disabled items stay grey

    menu.setActiveAction(remove);
    const QImage highlighted = menu.grab().toImage();
    EXPECT_EQ(redPixels(highlighted, area(remove)), 0);
}

} // namespace
} // namespace tessik

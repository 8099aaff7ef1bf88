// The toolbar's overflow icon is fetched from the wrapped style only when it
// is first drawn, and then draws as the wrapped style's own icon would, in
// either layout direction; other icons pass straight through.

#include "Views/ToolbarExtensionIconStyle.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// Fusion, counting the overflow icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    mutable int extensionIcons = 0;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            ++extensionIcons;
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

QImage drawn(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ToolbarExtensionIconStyle, FetchesTheOverflowIconOnlyWhenItIsDrawn) {
    auto* counting = new CountingStyle;
    ToolbarExtensionIconStyle style(counting);
    QToolBar bar;
    bar.setStyle(&style);
    EXPECT_EQ(counting->extensionIcons, 0);

    const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(counting->extensionIcons, 0);
    const QImage image = drawn(icon);
    EXPECT_EQ(counting->extensionIcons, 1);
    drawn(icon);
    EXPECT_EQ(counting->extensionIcons, 1); // fetched once
    bar.setStyle(nullptr);
}

TEST(ToolbarExtensionIconStyle, DrawsAsTheWrappedStyleInBothDirections) {
    auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    ToolbarExtensionIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            EXPECT_EQ(drawn(style.standardIcon(which, &option)), drawn(fusion->standardIcon(which, &option)))
                << int(which) << " " << int(direction);
        }
    // The two directions differ, so the comparison above tells them apart.
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    EXPECT_NE(drawn(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)),
              drawn(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft)));
    // Other icons come from the wrapped style as they are.
    EXPECT_EQ(drawn(style.standardIcon(QStyle::SP_DialogCloseButton)),
              drawn(fusion->standardIcon(QStyle::SP_DialogCloseButton)));
    delete fusion;
}

} // namespace
} // namespace tessik

// The hover looks, driven by the real pointer on the X display (xdotool), as
// a person would move the mouse; screenshots go to the artefacts folder.
#include "Views/FormatRow.h"
#include "Views/SidebarRow.h"

#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QListView>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

namespace tessik {
namespace {

// Blocks until xdotool exits, and a start that fails or a crash gives a negative code, so those
// count as false too. True means xdotool has done its part, not that Qt has handled the resulting
// event, which is why callers poll for the effect.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Takes screen coordinates, so widget positions go through mapToGlobal first.
bool movePointerTo(const QPoint& global) {
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

class PointerDrivenTest : public appstatetest::AppStateTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, so neither the base set-up nor the test body runs on
        // another platform or without the tool.
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs an X display and xdotool";
        AppStateTest::SetUp();
    }
    void TearDown() override {
        // gtest calls TearDown after a skip as well, when xdotool may be missing; the result is
        // ignored and the move then does nothing.
        movePointerTo({0, 0}); // leave the pointer where it bothers nobody
        AppStateTest::TearDown();
    }
};

TEST_F(PointerDrivenTest, AFormatRowLightsUpUnderThePointerAndAClickMarksItCopied) {
    AppState& state = makeState();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const ColorValue coral = ColorValue::sRGB8(255, 127, 80);
    auto* hex = new FormatRow(state, ColorFormat::hex(), coral, 80);
    auto* rgb = new FormatRow(state, *ColorFormat::builtIn(QStringLiteral("css-rgb")), coral, 80);
    column->addWidget(hex);
    column->addWidget(rgb);
    window.resize(320, 90);
    window.show();
    // windowHandle() exists once show() has created the native window, and until that window is
    // exposed the mapped positions and pointer events can't be relied on.
    ASSERT_TRUE(testing::waitUntil([&] { return window.windowHandle()->isExposed(); }));

    ASSERT_TRUE(movePointerTo(rgb->mapToGlobal(rgb->rect().center())));
    ASSERT_TRUE(testing::waitUntil([&] { return rgb->hoveringForTesting().value(); }));
    EXPECT_FALSE(hex->hoveringForTesting().value());
    window.grab().save(testing::artifactPath(QStringLiteral("views-format-row-hover.png")));

    // The click carries no position: it lands wherever the pointer stands, so the move onto the
    // rgb row has to come first.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(testing::waitUntil([&] { return rgb->copiedForTesting().value(); }));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(255 127 80)"));
    window.grab().save(testing::artifactPath(QStringLiteral("views-format-row-copied.png")));

    // Leaving one row and entering the other are separate events, so both conditions are polled
    // together rather than one after the other.
    ASSERT_TRUE(movePointerTo(hex->mapToGlobal(hex->rect().center())));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return hex->hoveringForTesting().value() && !rgb->hoveringForTesting().value(); }));
}

TEST_F(PointerDrivenTest, ASidebarRowUnderThePointerGetsTheLighterFill) {
    QStandardItemModel model;
    for (const char* title : {"General", "Formats", "Shortcuts"})
        model.appendRow(new QStandardItem(title));
    QListView list;
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    list.setPalette(palette);
    styleAsSidebar(&list);
    list.setModel(&model);
    // Row 0 is selected and row 2 gets the pointer, so the two fills can be compared without
    // selection covering the hover.
    list.setCurrentIndex(model.index(0, 0));
    list.resize(220, 120);
    list.show();
    ASSERT_TRUE(testing::waitUntil([&] { return list.windowHandle()->isExposed(); }));

    const QRect hovered = list.visualRect(model.index(2, 0));
    // visualRect is in viewport coordinates, so the viewport does the mapping, not the list with
    // its frame.
    ASSERT_TRUE(movePointerTo(list.viewport()->mapToGlobal(hovered.center())));
    // Grabs afresh on each call so that polling sees repaints; x = 200 of the 220 wide list lies
    // to the right of these short titles.
    auto fillAt = [&](const QRect& row) {
        return list.viewport()->grab().toImage().pixelColor(200, row.center().y());
    };
    ASSERT_TRUE(testing::waitUntil([&] { return fillAt(hovered) != QColor(Qt::white); }));
    const int hoverLightness = fillAt(hovered).lightness();
    const int selectedLightness = fillAt(list.visualRect(model.index(0, 0))).lightness();
    // Black at 3.5% over white gives 255 * 0.965, about 246, and the tolerance of 3 keeps it clear
    // of the selected fill's 237.
    EXPECT_NEAR(hoverLightness, 255 * (1 - 0.035), 3);
    EXPECT_LT(selectedLightness, hoverLightness); // selection is the darker fill
    list.grab().save(testing::artifactPath(QStringLiteral("views-sidebar-hover.png")));

    movePointerTo({0, 0});
    EXPECT_TRUE(testing::waitUntil([&] { return fillAt(hovered) == QColor(Qt::white); }));
}

} // namespace
} // namespace tessik

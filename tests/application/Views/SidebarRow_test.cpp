/*
 * Checks how sidebar rows look and react, from the bare opacity and ink values up to rendered
 * lists, trees, tooltips and the separate disclosure button. Where pixels are read, the palette is
 * set to black text on a white base, so an opacity can be worked out as a lightness. State such as
 * the expand text or the bound value is checked straight after a change, while the chevron's angle
 * is polled because it turns over time.
 */
#include "Views/SidebarRow.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QStandardItemModel>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(SidebarRowTest, SelectionWinsOverHoverAndUnselectedRowsAreMuted) {
    using namespace SidebarRowStyle;
    // Hover adds nothing to a selected row: the result stays 0.07 rather than the sum, 0.105.
    EXPECT_EQ(fillOpacity(true, true), 0.07);
    EXPECT_EQ(fillOpacity(true, false), 0.07);
    EXPECT_EQ(fillOpacity(false, true), 0.035);
    EXPECT_EQ(fillOpacity(false, false), 0);
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(10, 20, 30));
    EXPECT_EQ(ink(palette, true), QColor(10, 20, 30));
    // Unselected ink is the same text colour at 60% alpha.
    EXPECT_NEAR(ink(palette, false).alphaF(), 0.6, 0.01);
}

TEST(SidebarRowTest, TreeRowsAreTallEnoughHaveNoHighlightAndTurnTheirChevron) {
    QStandardItemModel model;
    auto* parent = new QStandardItem(QStringLiteral("Brand"));
    parent->setData(QStringLiteral("palette"), SidebarRowDelegate::IconRole);
    parent->appendRow(new QStandardItem(QStringLiteral("Blues")));
    model.appendRow(parent);
    model.appendRow(new QStandardItem(QStringLiteral("Recent picks")));

    SidebarTreeView tree;
    tree.setModel(&model);
    tree.resize(220, 200);
    tree.show();
    const QModelIndex brand = model.index(0, 0);
    const QModelIndex leaf = model.index(1, 0);

    EXPECT_GE(tree.visualRect(brand).height(), SidebarRowStyle::minimumHeight);
    // A transparent highlight keeps the view's standard selection colour from showing under the
    // row's own fill.
    EXPECT_EQ(tree.palette().color(QPalette::Highlight).alpha(), 0);

    // The angle is -90 when collapsed and 0 when expanded.
    EXPECT_EQ(tree.chevronAngle(brand), -90);
    EXPECT_EQ(tree.disclosureTextForTesting(brand), QStringLiteral("Expand"));
    // A row without children has nothing to expand, so it has no text.
    EXPECT_EQ(tree.disclosureTextForTesting(leaf), QString());
    tree.expand(brand);
    EXPECT_EQ(tree.disclosureTextForTesting(brand), QStringLiteral("Collapse"));
    // No event loop has run since expand(), so the turn can't have finished yet, while the text
    // has already changed.
    EXPECT_LT(tree.chevronAngle(brand), 0); // still turning
    EXPECT_TRUE(testing::waitUntil([&] { return tree.chevronAngle(brand) == 0; }, 1000));
    tree.collapse(brand);
    EXPECT_TRUE(testing::waitUntil([&] { return tree.chevronAngle(brand) == -90; }, 1000));
}

TEST(SidebarRowTest, RowsDrawTheirOwnQuietFillAndInk) {
    QStandardItemModel model;
    for (const char* title : {"General", "Formats", "Shortcuts"}) {
        auto* item = new QStandardItem(QString::fromLatin1(title));
        item->setData(QStringLiteral("settings"), SidebarRowDelegate::IconRole);
        model.appendRow(item);
    }
    QListView list;
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    list.setPalette(palette);
    styleAsSidebar(&list);
    list.setModel(&model);
    list.resize(220, 120);
    list.show();
    list.setCurrentIndex(model.index(1, 0));

    const QImage image = list.viewport()->grab().toImage();
    // visualRect and the grabbed image both use the viewport's coordinates, so no offset is
    // needed.
    const QRect selected = list.visualRect(model.index(1, 0));
    const QRect plain = list.visualRect(model.index(2, 0));
    // Near the right end of the row, clear of the title: the fill alone.
    const QColor selectedFill = image.pixelColor(200, selected.center().y());
    // Black at 7% over white gives 255 * 0.93, about 237.
    EXPECT_NEAR(selectedFill.lightness(), 255 * (1 - 0.07), 3);
    EXPECT_EQ(image.pixelColor(200, plain.center().y()), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, selected.center().y()), QColor(Qt::white)); // inset from the edge

    // Text and icon ink: the selected row's darkest pixel is black, others are muted.
    auto darkest = [&](const QRect& row) {
        // Starts from white and keeps the lowest lightness over the row's first 150 columns, which
        // hold the icon and the start of the title.
        int best = 255;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = 0; x < 150; ++x)
                best = std::min(best, image.pixelColor(x, y).lightness());
        return best;
    };
    EXPECT_LT(darkest(selected), 40);
    // Ink at 60% over white comes to about 255 * 0.4 = 102, so a limit of 70 tells it from the
    // selected row's black and leaves room for antialiasing.
    EXPECT_GT(darkest(plain), 70);
}

// A title too long for its row keeps the copy's number in sight and is told
// whole on hover; one that fits has no tooltip.
TEST(SidebarRowTest, ALongTitleKeepsItsNumberAndIsWholeOnHover) {
    QStandardItemModel model;
    const QString longTitle = QStringLiteral("Design tokens for the marketing site and email templates 2");
    model.appendRow(new QStandardItem(longTitle));
    model.appendRow(new QStandardItem(QStringLiteral("Brand")));
    QListView list;
    styleAsSidebar(&list);
    list.setModel(&model);
    list.resize(200, 120);
    list.show();
    ASSERT_TRUE(
        testing::waitUntil([&] { return list.isVisible() && list.visualRect(model.index(1, 0)).isValid(); }));

    const auto hover = [&](int row) {
        // Clears the tooltip of an earlier call, so that its text isn't taken for this row's.
        QToolTip::hideText();
        const QPoint at = list.visualRect(model.index(row, 0)).center();
        // Sending the event directly avoids the hover delay and the real pointer. The local
        // position finds the row, and the global one is where a tooltip belongs on screen.
        QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The title that fits first: a hidden tooltip lingers a moment.
    EXPECT_EQ(hover(1), QString());
    EXPECT_EQ(hover(0), longTitle);
    QToolTip::hideText();

    QStyleOptionViewItem option;
    option.initFrom(&list);
    // Set after initFrom, which fills in the whole list's rectangle; the title has to be measured
    // against its row.
    option.rect = list.visualRect(model.index(0, 0));
    const QString shown = SidebarRowDelegate::shownTitle(option, model.index(0, 0));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 2"))) << shown.toStdString();
}

TEST(SidebarRowTest, TheDisclosureTogglesItsBindingTurnsAndNeverTakesFocus) {
    UIState<bool> open(false);
    // The chevron keeps to `open` through a pointer, so `open` is declared first and outlives it.
    // The null pointer makes the other one a leaf.
    SidebarDisclosure chevron(&open);
    SidebarDisclosure leaf(nullptr);
    EXPECT_EQ(chevron.size(), QSize(16, 16));
    EXPECT_EQ(leaf.size(), QSize(16, 16)); // a spacer of the same size
    EXPECT_EQ(chevron.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(chevron.angleForTesting(), -90);
    EXPECT_EQ(chevron.accessibleName(), QStringLiteral("Expand"));

    chevron.click();
    EXPECT_TRUE(open.value());
    EXPECT_EQ(chevron.accessibleName(), QStringLiteral("Collapse"));
    EXPECT_TRUE(testing::waitUntil([&] { return chevron.angleForTesting() == 0; }, 1000));
    // No click is involved here, so the chevron has to notice changes to the bound value itself.
    open.set(false); // changed by its owner
    EXPECT_TRUE(testing::waitUntil([&] { return chevron.angleForTesting() == -90; }, 1000));
}

} // namespace
} // namespace tessik

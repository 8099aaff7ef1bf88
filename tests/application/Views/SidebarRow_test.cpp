#include "Views/SidebarRow.h"

#include "support/WaitUntil.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(SidebarRowTest, SelectionWinsOverHoverAndUnselectedRowsAreMuted) {
    using namespace SidebarRowStyle;
    EXPECT_EQ(fillOpacity(true, true), 0.07);
    EXPECT_EQ(fillOpacity(true, false), 0.07);
    EXPECT_EQ(fillOpacity(false, true), 0.035);
    EXPECT_EQ(fillOpacity(false, false), 0);
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(10, 20, 30));
    EXPECT_EQ(ink(palette, true), QColor(10, 20, 30));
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
    EXPECT_EQ(tree.palette().color(QPalette::Highlight).alpha(), 0);

    EXPECT_EQ(tree.chevronAngle(brand), -90);
    EXPECT_EQ(tree.disclosureText(brand), QStringLiteral("Expand"));
    EXPECT_EQ(tree.disclosureText(leaf), QString());
    tree.expand(brand);
    EXPECT_EQ(tree.disclosureText(brand), QStringLiteral("Collapse"));
    EXPECT_LT(tree.chevronAngle(brand), 0); // still turning
    EXPECT_TRUE(testing::waitUntil([&] { return tree.chevronAngle(brand) == 0; }, 1000));
    tree.collapse(brand);
    EXPECT_TRUE(testing::waitUntil([&] { return tree.chevronAngle(brand) == -90; }, 1000));
}

} // namespace
} // namespace tessik

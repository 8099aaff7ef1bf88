/*
 * Checks when content counts as scrolling, how wide a margin that calls for, and how a real scroll
 * area follows both. ScrollerStyle::shared() is one object for the whole process, so a test that
 * changes its width reads the original first and puts it back at the end. The last test changes
 * the content's height and the shared width in turn, and reads the result from the bound state and
 * the compensation object.
 */
#include "Views/ScrollerStyle.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(ScrollerStyleTest, ContentScrollsOnlyWhenMoreThanHalfAPointTaller) {
    struct Case {
        double content, container;
        bool scrolls;
    };
    // The limit is strict: 100.5 in 100 is exactly half a point over and stays still, while 100.51
    // scrolls.
    for (const Case& c : {Case{100, 100, false}, Case{100.5, 100, false}, Case{100.51, 100, true},
                          Case{50, 100, false}, Case{400, 100, true}})
        EXPECT_EQ(contentScrolls(c.content, c.container), c.scrolls) << c.content << " in " << c.container;
    EXPECT_EQ(compensationMargin(true, 15), 15);
    EXPECT_EQ(compensationMargin(false, 15), 0);
    EXPECT_EQ(compensationMargin(true, 0), 0); // transient bars never need a margin
}

TEST(ScrollerStyleTest, AnEqualWidthNotifiesNobody) {
    ScrollerStyle& style = ScrollerStyle::shared();
    const double original = style.legacyWidth();
    QSignalSpy spy(&style, &ScrollerStyle::legacyWidthChanged);
    style.setLegacyWidth(original);
    EXPECT_EQ(spy.count(), 0);
    style.setLegacyWidth(original + 3);
    EXPECT_EQ(spy.count(), 1);
    style.setLegacyWidth(original);
}

TEST(ScrollerStyleTest, TheMarginFollowsTheContentAndTheSharedWidth) {
    ScrollerStyle& style = ScrollerStyle::shared();
    const double original = style.legacyWidth();
    style.setLegacyWidth(14);

    QScrollArea area;
    area.resize(200, 200);
    auto* content = new QWidget;
    content->setFixedSize(150, 100);
    area.setWidget(content);
    area.show();
    UIState<bool> scrolls(false);
    ScrollBarCompensation* compensation = compensateScrollBar(&area, scrolls);
    QSignalSpy margins(compensation, &ScrollBarCompensation::marginChangedForTesting);

    EXPECT_FALSE(scrolls.value());
    EXPECT_EQ(compensation->margin(), 0);

    // No event loop runs before the checks, so the state and margin have to be updated within this
    // call.
    content->setFixedSize(150, 600);
    EXPECT_TRUE(scrolls.value());
    EXPECT_EQ(compensation->margin(), 14);

    style.setLegacyWidth(0); // the desktop switched to transient bars
    EXPECT_EQ(compensation->margin(), 0);
    style.setLegacyWidth(14);

    content->setFixedSize(150, 100);
    EXPECT_FALSE(scrolls.value());
    EXPECT_EQ(compensation->margin(), 0);
    // The four changes are 0 to 14 when the content grows, 14 to 0 and back with the shared width,
    // and 14 to 0 when it shrinks.
    EXPECT_EQ(margins.count(), 4);
    style.setLegacyWidth(original);
}

} // namespace
} // namespace tessik

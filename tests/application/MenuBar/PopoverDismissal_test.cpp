#include "MenuBar/PopoverAnchor.h"
#include "MenuBar/PopoverDismissal.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(PopoverDismissal, ADeactivationClosesOnlyAPanelThatHadTheFocusAndLostItToAnotherApplication) {
    struct Case {
        bool hadFocus;
        std::optional<bool> focusIsOurs;
        bool closes;
    };
    const Case cases[] = {
        // Qt's late report of the previous panel's loss of focus, before this one took it.
        {false, false, false},
        {false, true, false},
        {false, std::nullopt, false},
        // The late report after this panel took the focus: the display says it is still ours.
        {true, true, false},
        // A click in another application.
        {true, false, true},
        // Off X11 the state is taken at its word.
        {true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        PopoverDismissal dismissal;
        dismissal.opened();
        if (c.hadFocus) dismissal.panelTookFocus();
        EXPECT_EQ(dismissal.closesOnDeactivation(c.focusIsOurs), c.closes)
            << c.hadFocus << " " << (c.focusIsOurs ? int(*c.focusIsOurs) : -1);
    }
}

TEST(PopoverDismissal, OpeningAgainForgetsTheFocusOfTheLastOpening) {
    PopoverDismissal dismissal;
    dismissal.opened();
    dismissal.panelTookFocus();
    dismissal.opened();
    EXPECT_FALSE(dismissal.hasHadFocus());
    EXPECT_FALSE(dismissal.closesOnDeactivation(false));
}

TEST(PopoverDismissal, RemembersTheApplicationInFrontUnlessItIsThisOne) {
    const RunningApplication editor{QStringLiteral("org.example.Editor"), 0x400001, 4242};
    const RunningApplication ours{ownBundleID(), 0x600008, 17};
    EXPECT_EQ(PopoverDismissal::previousApp(editor), editor);
    EXPECT_EQ(PopoverDismissal::previousApp(ours), std::nullopt);
    EXPECT_EQ(PopoverDismissal::previousApp(std::nullopt), std::nullopt);
}

TEST(PopoverDismissal, HandsBackOnlyWhenNothingElseClaimedTheFocus) {
    using Closing = PopoverDismissal::Closing;
    EXPECT_TRUE(PopoverDismissal::handsBack(Closing{true, true, false, false}));
    EXPECT_FALSE(
        PopoverDismissal::handsBack(Closing{false, true, false, false})); // opened while we were in front
    EXPECT_FALSE(
        PopoverDismissal::handsBack(Closing{true, false, false, false})); // another application took it
    EXPECT_FALSE(
        PopoverDismissal::handsBack(Closing{true, true, true, false})); // the library window takes it
    // Escape and at once a click on the icon: the new popover keeps the focus.
    EXPECT_FALSE(PopoverDismissal::handsBack(Closing{true, true, false, true}));
}

TEST(PopoverAnchor, HangsFromTheIconOnlyWhereTheIconIs) {
    struct Case {
        QRect frame;
        std::optional<QPoint> pressedAt;
        QRect anchor;
    };
    const QRect icon(1257, 1, 22, 22);
    const Case cases[] = {
        {icon, QPoint(1268, 12), icon},
        // A tray icon whose window the host has not placed yet: its frame is at the corner.
        {QRect(0, 0, 22, 22), QPoint(1268, 12), QRect(1268, 12, 1, 1)},
        {QRect(), QPoint(1268, 12), QRect(1268, 12, 1, 1)},
        // Nothing says where the press was: the frame as reported.
        {icon, std::nullopt, icon},
        // Nothing known: empty, the popover opens at the pointer.
        {QRect(), std::nullopt, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverAnchor::forClick(c.frame, c.pressedAt), c.anchor)
            << c.frame.x() << "," << c.frame.y();
}

} // namespace
} // namespace tessik

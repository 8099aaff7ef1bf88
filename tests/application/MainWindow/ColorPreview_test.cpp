// The inspectors' colour square copies the stored colour; the badge names
// a colour's source profile.

#include "MainWindow/ColorPreview.h"
#include "application/State/AppStateTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

class ColorPreviewTest : public appstatetest::AppStateTest {};

// The simulation changes how a colour is shown, not what is stored. A click has to put the stored
// red on the pasteboard and record it as the last copied colour.
TEST_F(ColorPreviewTest, ClickingCopiesTheStoredColourNotTheSimulatedOne) {
    makeState();
    settings.setVisionSimulation(ColorVision::protanopia);
    const ColorValue red = ColorValue::sRGB8(255, 0, 0);
    // If the simulation left red alone, the test could not tell the two colours apart, so it stops
    // here.
    ASSERT_NE(state->shown(red), red);
    ColorPreview preview(*state, red);
    EXPECT_EQ(preview.toolTip(), QStringLiteral("Click to copy"));

    struct Case {
        bool hud;
        bool sound;
    };
    // The copy happens in both rounds; the settings decide just whether the panel and the sound go
    // with it.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        settings.setShowHUD(c.hud);
        settings.setPlaySound(c.sound);
        // These records are shared and would carry over from the round before, so they are emptied
        // ahead of the click.
        HUDPanel::shared().showCount = 0;
        Sounds::shared().played.clear();
        pasteboard.contents.clear();
        QTest::mouseClick(&preview, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_EQ(pasteboard.contents, QStringLiteral("#FF0000"));
        EXPECT_EQ(state->lastCopiedForTesting(), QStringLiteral("#FF0000"));
        EXPECT_EQ(state->lastCopiedColorForTesting(), red);
        EXPECT_EQ(hudShows(), c.hud ? 1 : 0);
        EXPECT_EQ(soundsPlayed(),
                  c.sound ? QList<Sounds::Event>{Sounds::Event::copy} : QList<Sounds::Event>{});
    }
    settings.setVisionSimulation(ColorVision::normal);
}

TEST(ProfileBadge, NamesProfilesOtherThanSRGB) {
    QWidget parent;
    ProfileBadge badge(ColorValue::displayP3(1, 0, 0), &parent);
    EXPECT_EQ(badge.text(), QStringLiteral("Display P3"));
    EXPECT_FALSE(badge.text().isEmpty());
    badge.setColor(ColorValue::sRGB8(1, 2, 3));
    EXPECT_TRUE(badge.text().isEmpty());
    // The components stay the same and the profile alone changes, which shows that the badge goes
    // by the profile.
    badge.setColor(ColorValue::sRGB8(1, 2, 3).withSource(ColorProfile::displayICC));
    EXPECT_EQ(badge.text(), QStringLiteral("Display profile"));
    EXPECT_FALSE(badge.text().isEmpty());
}

} // namespace
} // namespace tessik

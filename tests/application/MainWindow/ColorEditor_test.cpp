// The colour editor: readings, tracks and writes of each mode, the gamut
// warning, Reset, and dragging a channel slider.

#include "MainWindow/Inspector/ChannelSlider.h"
#include "MainWindow/Inspector/ColorEditor.h"
#include "MainWindow/Inspector/EditorChannels.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using EditorChannels::Mode;

// Each mode has its own units: OKLCH shows three decimals for lightness, four for chroma and one
// for the hue angle, while HSB rounds to whole degrees and percents, and RGB reads 0 to 255.
TEST(EditorChannels, Readouts) {
    const ColorValue lch = ColorValue::oklch({0.5, 0.1, 45}, 0.25);
    const auto oklch = EditorChannels::channels(Mode::oklch, lch);
    EXPECT_EQ(oklch[0].readout, QStringLiteral("0.500"));
    EXPECT_EQ(oklch[1].readout, QStringLiteral("0.1000"));
    EXPECT_EQ(oklch[2].readout, QStringLiteral("45.0°"));
    EXPECT_EQ(EditorChannels::alphaChannel(lch).readout, QStringLiteral("25%"));

    const auto hsb = EditorChannels::channels(Mode::hsb, ColorValue::hsb({45, 0.5, 1}));
    EXPECT_EQ(hsb[0].readout, QStringLiteral("45°"));
    EXPECT_EQ(hsb[1].readout, QStringLiteral("50%"));
    EXPECT_EQ(hsb[2].readout, QStringLiteral("100%"));

    // RGB reads clamped: a wide-gamut red reads 255.
    const auto rgb = EditorChannels::channels(Mode::rgb, ColorValue::displayP3(1, 0, 0));
    EXPECT_EQ(rgb[0].readout, QStringLiteral("255"));
    EXPECT_EQ(rgb[1].readout, QStringLiteral("0"));

    // Out-of-range readings are shown as they are.
    const auto vivid = EditorChannels::channels(Mode::oklch, ColorValue::oklch({0.6, 0.45, 150}));
    // Chroma 0.45 must not be cut to 0.4 when it is read.
    EXPECT_GT(vivid[1].value, 0.4);
}

TEST(EditorChannels, OnlyTheAlphaTrackShowsTheCheckerboard) {
    // The colour is translucent on purpose: its alpha of 0.3 would show up in a channel gradient
    // that failed to drop it.
    const ColorValue translucent = ColorValue::sRGB(0.2, 0.6, 0.4, 0.3);
    for (Mode mode : {Mode::oklch, Mode::hsb, Mode::rgb})
        for (const auto& channel : EditorChannels::channels(mode, translucent))
            EXPECT_FALSE(EditorChannels::needsChecker(channel.gradient)) << channel.label.toStdString();
    // An opaque colour needs the checkerboard here as well, since the alpha track runs through
    // transparent values whatever the current alpha is.
    EXPECT_TRUE(EditorChannels::needsChecker(EditorChannels::alphaChannel(ColorValue::white()).gradient));
}

TEST(EditorChannels, OKLCHKeepsTheSourceProfileWhileHSBAndRGBMarkSRGB) {
    const ColorValue p3 = ColorValue::displayP3(0.9, 0.3, 0.2, 0.5);
    // The number after the colour is the channel's position in its mode: 0 is lightness here, 1 is
    // saturation or green in the loop below, and 2 is blue further down.
    const ColorValue lighter = EditorChannels::write(Mode::oklch, p3, 0, 0.8);
    EXPECT_EQ(lighter.source, ColorProfile::displayP3);
    EXPECT_NEAR(lighter.oklch().l, 0.8, 1e-6);
    EXPECT_NEAR(lighter.oklch().c, p3.oklch().c, 1e-6);
    EXPECT_DOUBLE_EQ(lighter.alpha, 0.5);
    for (Mode mode : {Mode::hsb, Mode::rgb}) {
        const ColorValue written = EditorChannels::write(mode, p3, 1, 0.5);
        EXPECT_EQ(written.source, ColorProfile::sRGB);
        EXPECT_DOUBLE_EQ(written.alpha, 0.5);
    }
    // RGB clips the channels it did not move into 0...1.
    const RGB clipped = EditorChannels::write(Mode::rgb, ColorValue::displayP3(1, 0, 0), 2, 0.5).srgb();
    EXPECT_DOUBLE_EQ(clipped.r, 1);
    EXPECT_NEAR(clipped.g, 0, 1e-12);
    EXPECT_NEAR(clipped.b, 0.5, 1e-12);

    // Alpha is held at 1 when the written value is larger.
    const ColorValue alpha = EditorChannels::writeAlpha(p3, 1.7);
    EXPECT_EQ(alpha, p3.withAlpha(1));
}

// Mode names that are not known, the empty one included, fall back to OKLCH, so a stored value can
// never leave the editor without a mode.
TEST(EditorChannels, ModesAndResetHelp) {
    EXPECT_EQ(EditorChannels::mode(QStringLiteral("hsb")), Mode::hsb);
    EXPECT_EQ(EditorChannels::mode(QStringLiteral("rgb")), Mode::rgb);
    EXPECT_EQ(EditorChannels::mode(QStringLiteral("lab")), Mode::oklch);
    EXPECT_EQ(EditorChannels::mode(QString()), Mode::oklch);
    EXPECT_EQ(EditorChannels::resetHelp(std::nullopt), QStringLiteral("Nothing to reset"));
    EXPECT_EQ(EditorChannels::resetHelp(ColorValue::sRGB(1, 0, 0)),
              QStringLiteral("Back to #ff0000, the color before editing"));
}

// A position counts from the knob's centre, 10 points in: x = 110 gives (110 - 10) / 200 = 0.5,
// half of 360. Positions beyond either end hold the bound.
TEST(EditorChannels, TrackPositions) {
    // A 220-wide track: 200 points of travel after the 20-point knob.
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(0, 220, 0, 360), 0);
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(10, 220, 0, 360), 0);
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(110, 220, 0, 360), 180);
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(-50, 220, 0, 360), 0);
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(500, 220, 0, 360), 360);
    // Narrower than 21 points: not scaled, only clamped.
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(10.5, 20, 0, 1), 0.5);
    // At width 20 no travel is left to divide by, so the distance past 10 is taken as the value:
    // 10.5 gives 0.5, and 15 gives 5, held at 1.
    EXPECT_DOUBLE_EQ(EditorChannels::valueAt(15, 20, 0, 1), 1);
    // The way back from value to position: 0.2 / 0.4 of 200 points is 100, and 0.9 is held at the
    // end of the travel.
    EXPECT_DOUBLE_EQ(EditorChannels::knobOffset(0.2, 220, 0, 0.4), 100);
    EXPECT_DOUBLE_EQ(EditorChannels::knobOffset(0.9, 220, 0, 0.4), 200);
}

// Settings live in memory and are shared by the editors of one test. The written list records the
// edits in order, and outlives the editors because those are locals of the test body.
class ColorEditorTest : public ::testing::Test {
protected:
    UserDefaults defaults{std::make_shared<MemoryDefaultsStorage>(), QStringLiteral("app.tessik")};
    QList<ColorValue> written;

    // Builds an editor with a Reset button (the last argument) and plays its owner. The lambda
    // holds a plain pointer, and the editor is also the connection's context, so the connection
    // ends with it.
    std::unique_ptr<ColorEditor> make(const ColorValue& color,
                                      const std::optional<ColorValue>& original = {}) {
        auto editor = std::make_unique<ColorEditor>(defaults, color, original, true);
        editor->resize(300, editor->sizeHint().height());
        // The owner stores each edit and shows it back, as the inspector does.
        QObject::connect(editor.get(), &ColorEditor::colorEdited, editor.get(),
                         [this, e = editor.get()](const ColorValue& c) {
                             written.append(c);
                             // Showing the colour back passes no original, so after the first edit
                             // there is nothing to reset to.
                             e->setColor(c, std::nullopt);
                         });
        return editor;
    }
};

// The warning has a small tolerance: red at 1.0000005 is still taken as inside sRGB, 1.000002 is
// not. This keeps rounding noise from raising it.
TEST_F(ColorEditorTest, GamutRowAppearsJustOutsideSRGBAndMapsIn) {
    const auto editor = make(ColorValue::sRGB(1.0000005, 0.5, 0.5));
    editor->show();
    EXPECT_TRUE(editor->gamutRowForTesting()->isHidden());
    editor->setColor(ColorValue::sRGB(1.000002, 0.5, 0.5), std::nullopt);
    ASSERT_FALSE(editor->gamutRowForTesting()->isHidden());
    QTest::mouseClick(editor->gamutRowForTesting(), Qt::LeftButton, Qt::NoModifier,
                      editor->gamutRowForTesting()->rect().center());
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0], ColorValue::sRGB(1.000002, 0.5, 0.5).gamutMappedToSRGB());
    // The row hides because the mapped colour was written, then shown back by the handler in make.
    EXPECT_TRUE(editor->gamutRowForTesting()->isHidden());
    // Only the OKLCH sliders carry the warning.
    editor->setColor(ColorValue::displayP3(1, 0, 0), std::nullopt);
    EXPECT_FALSE(editor->gamutRowForTesting()->isHidden());
    editor->modeButtonForTesting(Mode::hsb)->click();
    EXPECT_TRUE(editor->gamutRowForTesting()->isHidden());
}

// A stored word that names no mode opens the editor in OKLCH. Choosing a mode writes its name to
// the defaults, where the next editor made from them finds it.
TEST_F(ColorEditorTest, ModeIsStoredAndSharedByEditors) {
    defaults.setText(EditorChannels::modeKey, QStringLiteral("nonsense"));
    const auto editor = make(ColorValue::white());
    EXPECT_TRUE(editor->modeButtonForTesting(Mode::oklch)->isChecked());
    EXPECT_EQ(editor->channelSlidersForTesting()[0]->channelForTesting().label, QStringLiteral("L"));
    editor->modeButtonForTesting(Mode::rgb)->click();
    EXPECT_EQ(defaults.string(EditorChannels::modeKey), QStringLiteral("rgb"));
    EXPECT_EQ(editor->channelSlidersForTesting()[0]->channelForTesting().label, QStringLiteral("R"));
    EXPECT_EQ(make(ColorValue::white())->mode(), Mode::rgb);
}

TEST_F(ColorEditorTest, ResetButtonFollowsTheOriginal) {
    const auto editor = make(ColorValue::white());
    ASSERT_TRUE(editor->resetButtonForTesting());
    EXPECT_FALSE(editor->resetButtonForTesting()->isEnabled());
    EXPECT_EQ(editor->resetButtonForTesting()->toolTip(), QStringLiteral("Nothing to reset"));
    editor->setColor(ColorValue::white(), ColorValue::sRGB(1, 0, 0));
    EXPECT_TRUE(editor->resetButtonForTesting()->isEnabled());
    EXPECT_EQ(editor->resetButtonForTesting()->toolTip(),
              QStringLiteral("Back to #ff0000, the color before editing"));
    int resets = 0;
    QObject::connect(editor.get(), &ColorEditor::resetRequested, [&] { ++resets; });
    // The click reaches the owner as a signal; restoring the colour is left to it.
    editor->resetButtonForTesting()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(ColorEditor(defaults, ColorValue::white(), std::nullopt, false).resetButtonForTesting() ==
                nullptr);
}

// Press, moves and release follow one drag. Position 0 is left of the knob's centre at 10 and so
// gives hue 0.
TEST_F(ColorEditorTest, DraggingWritesContinuousValuesAndHoldsTheBounds) {
    defaults.setText(EditorChannels::modeKey, QStringLiteral("hsb"));
    const auto editor = make(ColorValue::hsb({200, 0.5, 0.5}));
    editor->show();
    ChannelSlider* hue = editor->channelSlidersForTesting()[0];
    QWidget* track = hue->trackForTesting();
    const int y = track->height() / 2;
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    EXPECT_TRUE(*hue->pressedForTesting());
    EXPECT_NEAR(written.last().hsb().h, 0, 1e-9);
    // A quarter of the travel is a quarter of 360, 90 degrees. Whole pixels make the position
    // inexact, hence the tolerance of 2.
    QTest::mouseMove(track, QPoint(10 + (track->width() - 20) / 4, y));
    EXPECT_NEAR(written.last().hsb().h, 90, 2);
    // The spy starts after the earlier moves, so its one signal belongs to the move past the end.
    // The value is read from the slider because 360 and 0 are the same hue.
    QSignalSpy values(hue, &ChannelSlider::valueChanged);
    QTest::mouseMove(track, QPoint(track->width() + 40, y));
    ASSERT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(values.first().first().toDouble(), 360);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() + 40, y));
    EXPECT_FALSE(*hue->pressedForTesting());
    // The other channels stay as they were read.
    EXPECT_NEAR(written.last().hsb().s, 0.5, 1e-9);
    EXPECT_NEAR(written.last().hsb().b, 0.5, 1e-9);
}

TEST_F(ColorEditorTest, PressedKnobStaysVisible) {
    defaults.setText(EditorChannels::modeKey, QStringLiteral("rgb"));
    // The red track of black runs from black to red: the knob is the only light thing on it.
    const auto editor = make(ColorValue::black());
    editor->show();
    ChannelSlider* red = editor->channelSlidersForTesting()[0];
    QWidget* track = red->trackForTesting();
    // Black has red at 0, which puts the knob's centre 10 points from the left edge.
    const QPoint knobCentre(10, track->height() / 2);
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, knobCentre);
    ASSERT_TRUE(*red->pressedForTesting());
    // The knob grows over time after the press, so the picture has to wait until it is nearly at
    // full size.
    ASSERT_TRUE(testing::waitUntil([&] { return red->knobScaleForTesting() > 1.29; }, 2000));
    const QImage pressed = track->grab().toImage();
    // Saved before the check, so the picture is there to look at when the check fails.
    pressed.save(testing::artifactPath(QStringLiteral("channel-slider-pressed.png")));
    // The track itself is black at this point, so a grey value above 200 can come only from the
    // knob.
    EXPECT_GT(qGray(pressed.pixel(knobCentre)), 200);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, knobCentre);
    EXPECT_FALSE(*red->pressedForTesting());
}

} // namespace
} // namespace tessik

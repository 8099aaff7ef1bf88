// The analysis cards: format rows, nearest library colours and contrast
// pairs, and what each of them says.

#include "MainWindow/Inspector/AnalysisRows.h"
#include "MainWindow/Inspector/AnalysisTexts.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "Views/AllFormatsSheet.h"
#include "Views/FormatRow.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using AnalysisTexts::Tint;

// Each threshold is tried at its exact value and just under it, so a level that begins above its
// threshold instead of at it fails here. 4.5 is already "AA", while 4.499 drops to "AA Large" and
// turns orange. The level comes from the unrounded ratio: 6.999 stays "AA" although it would read
// 7.00 with two decimals.
TEST(InspectorTexts, ContrastLevelsMeetTheirThresholdsExactly) {
    struct Case {
        double ratio;
        const char* text;
        Tint tint;
    };
    for (const Case& c :
         {Case{21, "AAA", Tint::green}, Case{7, "AAA", Tint::green}, Case{6.999, "AA", Tint::green},
          Case{4.5, "AA", Tint::green}, Case{4.499, "AA Large", Tint::orange},
          Case{3, "AA Large", Tint::orange}, Case{2.999, "Fail", Tint::red}, Case{1, "Fail", Tint::red}}) {
        const auto badge = AnalysisTexts::levelBadge(WCAG::level(c.ratio));
        EXPECT_EQ(badge.text, QString::fromUtf8(c.text)) << c.ratio;
        EXPECT_EQ(badge.tint, c.tint) << c.ratio;
    }
}

// Text and tint change at different distances. Below 0.005 the text is "exact"; from there it is
// the number with three decimals. The tint stays green until 0.02 and is judged before rounding,
// so 0.0199 and 0.02 both read "ΔE 0.020" but only the first is green. A copied row says "Copied"
// whatever its distance, even at 0.
TEST(InspectorTexts, DistanceTexts) {
    struct Case {
        double deltaE;
        bool copied;
        const char* text;
        Tint tint;
    };
    for (const Case& c :
         {Case{0, false, "exact", Tint::green}, Case{0.0049, false, "exact", Tint::green},
          Case{0.005, false, "ΔE 0.005", Tint::green}, Case{0.0199, false, "ΔE 0.020", Tint::green},
          Case{0.02, false, "ΔE 0.020", Tint::secondary}, Case{0.1234, false, "ΔE 0.123", Tint::secondary},
          Case{0, true, "Copied", Tint::secondary}}) {
        const auto distance = AnalysisTexts::distance(c.deltaE, c.copied);
        EXPECT_EQ(distance.text, QString::fromUtf8(c.text)) << c.deltaE;
        EXPECT_EQ(distance.tint, c.tint) << c.deltaE;
    }
}

// Lc values are rounded to the nearest whole number with their sign kept: -58.4 gives -58, and
// 71.6 gives 72, not 71. The same path reads from the outermost palette inwards for a nearest row
// and from the innermost outwards for a swatch.
TEST(InspectorTexts, ReadoutsAndPaths) {
    EXPECT_EQ(AnalysisTexts::ratioText(4.5), QStringLiteral("4.50"));
    EXPECT_EQ(AnalysisTexts::lcText(-58.4), QStringLiteral("Lc -58"));
    EXPECT_EQ(AnalysisTexts::lcText(71.6), QStringLiteral("Lc 72"));
    const QStringList path{QStringLiteral("Brand"), QStringLiteral("Blues")};
    EXPECT_EQ(AnalysisTexts::nearestPath(path), QStringLiteral("Brand › Blues"));
    EXPECT_EQ(AnalysisTexts::swatchPath(path), QStringLiteral("Blues › Brand"));
}

TEST(InspectorTexts, FormatRowsPutNameFirstOnceAndP3Last) {
    const auto name = *ColorFormat::builtIn(QStringLiteral("name"));
    const auto hex = ColorFormat::hex();
    const auto rgb = *ColorFormat::builtIn(QStringLiteral("css-rgb"));
    const auto ids = [](const QList<ColorFormat>& formats) {
        QStringList out;
        for (const auto& f : formats)
            out.append(f.id);
        return out;
    };
    // The name format was chosen second, yet it moves to the front and is not listed twice. The
    // others keep the order they were given in.
    EXPECT_EQ(ids(AnalysisTexts::formatRows({hex, name, rgb}, false)),
              (QStringList{QStringLiteral("name"), hex.id, QStringLiteral("css-rgb")}));
    // The name row appears even when it was not among the chosen formats, and the flag adds the P3
    // row after everything else.
    EXPECT_EQ(ids(AnalysisTexts::formatRows({hex}, true)),
              (QStringList{QStringLiteral("name"), hex.id, QStringLiteral("css-p3")}));
}

class InspectorAnalysisTest : public appstatetest::AppStateTest {
protected:
    // One time for everything a test makes, so swatches and palettes differ only in what the test
    // gives them.
    QDateTime at = QDateTime::currentDateTimeUtc();
    // Every call makes a new id, so two swatches of one colour are still two swatches. The nearest
    // colours test depends on this.
    Swatch swatch(const ColorValue& color, const QString& name) {
        return Swatch(QUuid::createUuid(), color, name, QString(), at);
    }
    Palette palette(const QString& name, QList<Swatch> swatches, QList<Palette> children = {}) {
        return Palette(QUuid::createUuid(), name, QString(), std::move(swatches), std::move(children), at,
                       at);
    }
    // Reads the rows in the order they are listed, by display name, so an unnamed swatch still
    // gives a text to compare.
    static QStringList names(const ColorAnalysisSections& sections) {
        QStringList out;
        for (NearestRow* row : sections.nearestRowsForTesting())
            out.append(row->match().swatch.displayName());
        return out;
    }
};

// The inspected swatch is left out by its id and not by its colour: Twin has the very same colour
// and must still come first.
TEST_F(InspectorAnalysisTest, NearestLeavesOutTheInspectedSwatchOnly) {
    const ColorValue blue = ColorValue::sRGB8(20, 90, 200);
    const Swatch inspected = swatch(blue, QStringLiteral("Blue"));
    const Swatch twin = swatch(blue, QStringLiteral("Twin"));
    // Twin and Near lie in a child palette, so they are found only if the search goes down into
    // children, and the row's path then has two parts.
    Palette brand =
        palette(QStringLiteral("Brand"), {inspected},
                {palette(QStringLiteral("Blues"),
                         {twin, swatch(ColorValue::sRGB8(22, 90, 200), QStringLiteral("Near"))})});
    library->insert(brand, QStringLiteral("Add"));
    library->insert(palette(QStringLiteral("Other"), {swatch(ColorValue::black(), QStringLiteral("Ink")),
                                                      swatch(ColorValue::white(), QStringLiteral("Paper"))}),
                    QStringLiteral("Add"));
    makeState();
    InspectorStack stack;
    ColorAnalysisSections sections(*state, stack, blue, inspected.id);
    const QStringList listed = names(sections);
    // Without Blue there are four swatches left to list, so this holds only while the limit is
    // four or less. Raising the limit means adding swatches here.
    EXPECT_EQ(listed.size(), ColorAnalysisSections::nearestLimit);
    EXPECT_EQ(listed.mid(0, 2), (QStringList{QStringLiteral("Twin"), QStringLiteral("Near")}));
    EXPECT_FALSE(listed.contains(QStringLiteral("Blue")));
    // Kept to compare with the rows after the colour is set again.
    NearestRow* first = sections.nearestRowsForTesting().value(0);
    EXPECT_EQ(first->distanceTextForTesting(), QStringLiteral("exact"));
    EXPECT_EQ(first->pathText(), QStringLiteral("Brand › Blues"));
    EXPECT_EQ(first->toolTip(), QStringLiteral("Copy “Twin”"));

    // A recent pick excludes nothing; rows of swatches still listed are kept.
    sections.setColor(blue, std::nullopt);
    // Blue and Twin are both at distance 0, and the parent's swatch is expected before the
    // child's.
    EXPECT_EQ(names(sections).mid(0, 2), (QStringList{QStringLiteral("Blue"), QStringLiteral("Twin")}));
    // Twin has moved from the first place to the second but keeps its widget. Only the pointers
    // are compared, so a row that had been replaced is not read.
    EXPECT_EQ(sections.nearestRowsForTesting().value(1), first);
}

// The sections exist before the library has anything in it, so each change below has to reach a
// card that is already built, and reach it without a pass of the event loop.
TEST_F(InspectorAnalysisTest, NearestCardFollowsTheLibrary) {
    makeState();
    InspectorStack stack;
    ColorAnalysisSections sections(*state, stack, ColorValue::white(), std::nullopt);
    // The sections are never shown on screen, so isVisible() would be false either way. isHidden()
    // tells whether the card itself was hidden.
    EXPECT_TRUE(sections.nearestCardForTesting()->isHidden());
    library->insert(palette(QStringLiteral("Empty"), {}), QStringLiteral("Add"));
    // A palette is enough to bring the card out, even one without swatches.
    EXPECT_FALSE(sections.nearestCardForTesting()->isHidden());
    EXPECT_TRUE(sections.nearestRowsForTesting().isEmpty());
    library->insert(palette(QStringLiteral("Two"), {swatch(ColorValue::black(), QStringLiteral("Ink")),
                                                    swatch(ColorValue::white(), QString())}),
                    QStringLiteral("Add"));
    // White was added after black but is at distance 0 from the inspected white, so it comes
    // first. It has no name and is listed by its hex value.
    EXPECT_EQ(names(sections), (QStringList{QStringLiteral("#ffffff"), QStringLiteral("Ink")}));
}

TEST_F(InspectorAnalysisTest, NearestRowCopiesTheNameAndMarksItForOneSecond) {
    const ColorValue red = ColorValue::sRGB8(230, 30, 30);
    library->insert(palette(QStringLiteral("Brand"), {swatch(red, QStringLiteral("Signal"))}),
                    QStringLiteral("Add"));
    makeState();
    // The sound has to be switched on for the copy to leave an event to check below.
    settings.setPlaySound(true);
    InspectorStack stack;
    ColorAnalysisSections sections(*state, stack, red, std::nullopt);
    NearestRow* row = sections.nearestRowsForTesting().value(0);
    ASSERT_TRUE(row);
    // No layout sizes the row here. At 300 by 34 the click at (150, 17) lands in its middle.
    row->resize(300, 34);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(150, 17));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("Signal"));
    EXPECT_EQ(state->lastCopiedForTesting(), QStringLiteral("Signal"));
    // What was copied is a name, so no colour is remembered along with it.
    EXPECT_FALSE(state->lastCopiedColorForTesting().has_value());
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
    // The row marks the copy itself, so no HUD may appear as well.
    EXPECT_EQ(hudShows(), 0);
    EXPECT_EQ(row->distanceTextForTesting(), QStringLiteral("Copied"));
    // The row must return to its distance, which is "exact" because red is compared with itself.
    // Two seconds leave room for a slow machine; how long the mark stays is not measured.
    EXPECT_TRUE(
        testing::waitUntil([&] { return row->distanceTextForTesting() == QStringLiteral("exact"); }, 2000));
}

TEST_F(InspectorAnalysisTest, ContrastNumbersAreOfTheRealColours) {
    makeState();
    InspectorStack stack;
    ColorAnalysisSections sections(*state, stack, ColorValue::white(), std::nullopt);
    const auto rows = sections.contrastRowsForTesting();
    // The rows are read by their place below, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 4);
    ContrastPairRow* whiteText = rows[2];
    // White on white: (1 + 0.05) / (1 + 0.05) is 1, the lowest ratio there is. White with black
    // gives 1.05 / 0.05, which is 21, the highest.
    EXPECT_EQ(whiteText->ratioTextForTesting(), QStringLiteral("1.00"));
    EXPECT_EQ(whiteText->levelTextForTesting(), QStringLiteral("Fail"));
    EXPECT_EQ(rows[1]->ratioTextForTesting(), QStringLiteral("21.00")); // white on black
    EXPECT_EQ(rows[1]->levelTextForTesting(), QStringLiteral("AAA"));
    // The ratio is the same whichever colour is the text, but Lc has a sign, negative for light
    // text on a dark ground.
    EXPECT_TRUE(rows[1]->lcTextForTesting().startsWith(QStringLiteral("Lc -")));

    const ColorValue red = ColorValue::sRGB8(220, 40, 40);
    // The rows fetched above are read again after this, so a new colour must update them in place
    // and not replace them.
    sections.setColor(red, std::nullopt);
    EXPECT_EQ(rows[0]->ratioTextForTesting(),
              AnalysisTexts::ratioText(WCAG::ratio(red, ColorValue::white())));
    const QColor normalSample = rows[0]->sampleTextForTesting();
    const QString ratio = rows[0]->ratioTextForTesting();
    const QString lc = rows[0]->lcTextForTesting();
    // The simulation may change how the sample is drawn but not the numbers, which describe the
    // colour itself. That is why all three were noted before it is switched on.
    settings.setVisionSimulation(ColorVision::protanopia);
    EXPECT_NE(rows[0]->sampleTextForTesting(), normalSample);
    EXPECT_EQ(rows[0]->ratioTextForTesting(), ratio);
    EXPECT_EQ(rows[0]->lcTextForTesting(), lc);
    settings.setVisionSimulation(ColorVision::normal);
}

TEST_F(InspectorAnalysisTest, FormatsCardFollowsThePreferencesAndOpensTheSheet) {
    makeState();
    // Switched off before the sections are built, so the count taken below is without the P3 row.
    settings.setShowP3Readout(false);
    InspectorStack stack;
    ColorAnalysisSections sections(*state, stack, ColorValue::sRGB8(1, 2, 3), std::nullopt);
    ASSERT_FALSE(sections.formatRowsForTesting().isEmpty());
    EXPECT_EQ(sections.formatRowsForTesting().first()->formatForTesting().id, QStringLiteral("name"));
    const auto before = sections.formatRowsForTesting().size();
    settings.setShowP3Readout(true);
    // Exactly one row more, in sections that were already built when the preference changed.
    ASSERT_EQ(sections.formatRowsForTesting().size(), before + 1);
    EXPECT_EQ(sections.formatRowsForTesting().last()->formatForTesting().id, QStringLiteral("css-p3"));

    EXPECT_EQ(sections.allFormatsButtonForTesting()->text(), QStringLiteral("All formats…"));
    sections.allFormatsButtonForTesting()->click();
    // The click has returned while the sheet is still open, so the sheet must not run a blocking
    // loop of its own. The flag is true while it is open and has to fall back when it is
    // dismissed, not only when it is accepted.
    ASSERT_TRUE(sections.allFormatsSheetForTesting());
    EXPECT_TRUE(*sections.showAllFormatsForTesting());
    sections.allFormatsSheetForTesting()->reject();
    EXPECT_FALSE(*sections.showAllFormatsForTesting());
}

} // namespace
} // namespace tessik

// The window model without a display: initial values, what is kept between
// runs, the clamps, reopening generated palettes and what export means.

#include "MainWindow/MainWindowModel.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "State/ScaleRules.h"
#include "application/State/AppStateTestSupport.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tessik {
namespace {

using DesignSystemGenerator::Curve;
using DesignSystemGenerator::Gamut;
using DesignSystemGenerator::StepNaming;

// Each test builds a model on the defaults store of the fixture and works it through its setters,
// with signal spies telling a stored value from an announced one. A second model over the same
// store plays the part of the next run, since the store is all the two share. The later tests hand
// the model palettes to reopen and ask it for one to export; the library is passed in for that,
// because a palette page is known to the model only by its ID.
class ModelTest : public appstatetest::AppStateTest {};

TEST_F(ModelTest, FreshDefaultsGiveTheInitialValues) {
    MainWindowModel model(defaults);
    EXPECT_EQ(model.route(), MainWindowRoute::history());
    EXPECT_TRUE(model.selectedSwatchIDs().isEmpty());
    EXPECT_FALSE(model.selectionAnchor());
    EXPECT_TRUE(model.inspectorShown());
    EXPECT_EQ(model.columns(), ColumnVisibility::all);
    EXPECT_EQ(model.gridZoom(), 1.0);
    EXPECT_EQ(model.swatchLayout(), SwatchLayout::grid);
    // The generator's base and the single system seed start as the same colour, so a new initial
    // colour has to be changed for both.
    const ColorValue blue = ColorValue::sRGB8(13, 117, 238, 1);
    EXPECT_EQ(model.generatorBase(), blue);
    EXPECT_EQ(model.generatorSteps(), 11);
    EXPECT_TRUE(model.generatorName().isEmpty());
    EXPECT_EQ(model.generatorRange(), ScaleRange::full);
    EXPECT_EQ(model.systemSeeds(), std::vector<ColorValue>{blue});
    EXPECT_EQ(model.systemHueCount(), 12);
    EXPECT_EQ(model.systemCurveForTesting(), Curve::sevranta);
    EXPECT_EQ(model.systemRange(), ScaleRange::full);
    EXPECT_EQ(model.systemSteps(), StepNaming::tailwind);
    EXPECT_TRUE(model.systemNeutrals());
    EXPECT_EQ(model.systemGamut(), Gamut::sRGB);
    EXPECT_TRUE(model.systemName().isEmpty());
    // The source IDs are set by edit(), which has not run yet.
    EXPECT_FALSE(model.scaleSourceID());
    EXPECT_FALSE(model.systemSourceID());
    EXPECT_FALSE(model.exportPalette());
    EXPECT_FALSE(model.extractRequest());
}

TEST_F(ModelTest, ZoomAndLayoutSurviveARelaunchAndNothingElseDoes) {
    {
        // The first model has a scope of its own, so it is destroyed before the second one reads
        // the store.
        MainWindowModel model(defaults);
        model.setGridZoom(1.25);
        model.setSwatchLayout(SwatchLayout::list);
        // These three values differ from the initial ones (shown, history, 11), so if one of them
        // were stored, the second model would reveal it.
        model.setInspectorShown(false);
        model.setRoute(MainWindowRoute::scale());
        model.setGeneratorSteps(5);
    }
    MainWindowModel model(defaults);
    EXPECT_EQ(model.gridZoom(), 1.25);
    EXPECT_EQ(model.swatchLayout(), SwatchLayout::list);
    EXPECT_TRUE(model.inspectorShown());
    EXPECT_EQ(model.route(), MainWindowRoute::history());
    EXPECT_EQ(model.generatorSteps(), 11);
    // The layout is stored as a word, not as the number of the enum. Changing the word would make
    // layouts that are already stored read as the grid.
    EXPECT_EQ(defaults.object(QStringLiteral("swatchLayout")), QVariant(QStringLiteral("list")));
}

// The setters write to the store even if the value equals the current one, and only the signal
// depends on a change. An early return for equal values placed ahead of the write would leave both
// keys missing here.
TEST_F(ModelTest, PersistedFieldsAreWrittenEvenWhenUnchanged) {
    MainWindowModel model(defaults);
    QSignalSpy zoomSpy(&model, &MainWindowModel::gridZoomChanged);
    QSignalSpy layoutSpy(&model, &MainWindowModel::swatchLayoutChanged);
    model.setGridZoom(1.0);
    model.setSwatchLayout(SwatchLayout::grid);
    EXPECT_EQ(defaults.object(QStringLiteral("gridZoom")), QVariant(1.0));
    EXPECT_EQ(defaults.object(QStringLiteral("swatchLayout")), QVariant(QStringLiteral("grid")));
    EXPECT_EQ(zoomSpy.count(), 0);
    EXPECT_EQ(layoutSpy.count(), 0);
}

// A stored zoom counts only if it is a finite number above zero, whether integer or floating
// point. The text "1.5" gives 1.0 although QVariant could convert it to 1.5, so the type of the
// stored value matters and not just whether it converts.
TEST_F(ModelTest, StoredValuesThatCannotBeUsedReadAsTheDefaults) {
    struct Case {
        QVariant zoom;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{QVariant(1.5), 1.5}, Case{QVariant(qint64(2)), 2.0}, Case{QVariant(0.0), 1.0},
                          Case{QVariant(-0.8), 1.0}, Case{QVariant(inf), 1.0}, Case{QVariant(-inf), 1.0},
                          Case{QVariant(std::nan("")), 1.0}, Case{QVariant(QStringLiteral("1.5")), 1.0},
                          Case{QVariant(true), 1.0}}) {
        defaults.set(QStringLiteral("gridZoom"), c.zoom);
        // A NaN that slipped through would fail here too, because it compares unequal to every
        // expected value.
        EXPECT_EQ(MainWindowModel(defaults).gridZoom(), c.expected) << c.zoom.toString().toStdString();
    }
    // The stored word has to match exactly, including case: "List" reads as the grid, and so does
    // the number 1.
    for (const auto& [stored, expected] : {std::pair{QVariant(QStringLiteral("list")), SwatchLayout::list},
                                           std::pair{QVariant(QStringLiteral("grid")), SwatchLayout::grid},
                                           std::pair{QVariant(QStringLiteral("List")), SwatchLayout::grid},
                                           std::pair{QVariant(qint64(1)), SwatchLayout::grid}}) {
        defaults.set(QStringLiteral("swatchLayout"), stored);
        EXPECT_EQ(MainWindowModel(defaults).swatchLayout(), expected);
    }
}

TEST_F(ModelTest, StepsAreClampedAndEqualValuesNotifyNobody) {
    MainWindowModel model(defaults);
    QSignalSpy spy(&model, &MainWindowModel::generatorStepsChanged);
    // The range is 3 to 12 at both ends: 2 and -5 become 3, 40 becomes 12, while 12 and 7 stay as
    // they are.
    for (const auto& [assigned, stored] :
         {std::pair{2, 3}, std::pair{12, 12}, std::pair{40, 12}, std::pair{-5, 3}, std::pair{7, 7}}) {
        model.setGeneratorSteps(assigned);
        EXPECT_EQ(model.generatorSteps(), stored) << assigned;
    }
    // The field now holds 7. Of the next three calls only the middle one changes it, from 7 to 12,
    // so exactly one more signal is due. This needs the clamp to come before the comparison:
    // comparing the raw 50 with 12 would announce a change that did not happen.
    const int changes = int(spy.count());
    model.setGeneratorSteps(7);
    model.setGeneratorSteps(50); // 12, then 12 again
    model.setGeneratorSteps(12);
    EXPECT_EQ(spy.count(), changes + 1);

    // The route starts at history, so the first call changes nothing. Two palette routes with the
    // same ID compare equal, which leaves one signal for three calls.
    QSignalSpy routeSpy(&model, &MainWindowModel::routeChanged);
    model.setRoute(MainWindowRoute::history());
    const QUuid id = QUuid::createUuid();
    model.setRoute(MainWindowRoute::palette(id));
    model.setRoute(MainWindowRoute::palette(id));
    EXPECT_EQ(routeSpy.count(), 1);
}

// The clamp to 1 to 24 is applied when systemSpec() is put together, not in the setter: after 30
// the field still reads 30 while the spec says 24. Code that generates colours therefore has to
// take the count from the spec.
TEST_F(ModelTest, TheSpecClampsTheHueCountButTheFieldKeepsIt) {
    MainWindowModel model(defaults);
    for (const auto& [count, clamped] : {std::pair{0, 1}, std::pair{30, 24}, std::pair{7, 7}}) {
        model.setSystemHueCount(count);
        EXPECT_EQ(model.systemHueCount(), count);
        EXPECT_EQ(model.systemSpec().hueCount, clamped);
    }
    EXPECT_EQ(model.systemSpec().seeds, model.systemSeeds());
    EXPECT_TRUE(model.systemSpec().neutrals);
}

// edit() goes by the recipe of the palette: a scale recipe opens the scale page, a system spec
// opens the system page, and without a recipe nothing happens.
TEST_F(ModelTest, EditReopensAPaletteInTheGeneratorThatMadeIt) {
    MainWindowModel model(defaults);
    const QUuid selected = QUuid::createUuid();
    // This selection is checked again at the very end, to show that reopening palettes leaves it
    // alone.
    model.setSelectedSwatchIDs({selected});
    Palette plain;
    plain.id = QUuid::createUuid();
    plain.name = QStringLiteral("Plain");
    QSignalSpy routeSpy(&model, &MainWindowModel::routeChanged);
    model.edit(plain);
    EXPECT_EQ(routeSpy.count(), 0);
    EXPECT_EQ(model.route(), MainWindowRoute::history());
    EXPECT_FALSE(model.scaleSourceID());

    Palette scale = plain;
    scale.name = QStringLiteral("Ocean");
    // The range is moved off its initial value first. The recipe below leaves its last field
    // empty, and reopening has to reset the range to full rather than keep the soft one; without
    // this line the initial value would hide the difference.
    model.setGeneratorRange(ScaleRange::soft);
    // The 40 steps go through the same clamp as typed ones and arrive as 12.
    scale.recipe = PaletteRecipe{PaletteRecipe::ScaleRecipe{ColorValue::sRGB8(10, 20, 30), 40, std::nullopt}};
    model.edit(scale);
    EXPECT_EQ(model.route(), MainWindowRoute::scale());
    EXPECT_EQ(model.generatorBase(), ColorValue::sRGB8(10, 20, 30));
    EXPECT_EQ(model.generatorSteps(), 12);
    EXPECT_EQ(model.generatorRange(), ScaleRange::full);
    EXPECT_EQ(model.generatorName(), QStringLiteral("Ocean"));
    EXPECT_EQ(model.scaleSourceID(), scale.id);

    Palette system = plain;
    // A fresh ID, since the scale palette above shares its ID with the plain one.
    system.id = QUuid::createUuid();
    system.name = QStringLiteral("Brand");
    // Every field differs from its initial value, so the comparison of whole specs below fails if
    // edit() forgets to copy one. The hue count of 5 lies within 1 to 24 and passes the clamp
    // unchanged.
    DesignSystemGenerator::Spec spec({ColorValue::sRGB8(200, 10, 10)}, 5, Curve::linear, StepNaming::tens,
                                     false, Gamut::displayP3, ScaleRange::around);
    system.recipe = PaletteRecipe{spec};
    model.edit(system);
    EXPECT_EQ(model.route(), MainWindowRoute::system());
    EXPECT_EQ(model.systemSourceID(), system.id);
    EXPECT_EQ(model.systemName(), QStringLiteral("Brand"));
    EXPECT_EQ(model.systemSpec(), spec);
    EXPECT_EQ(model.selectedSwatchIDs(), QSet<QUuid>{selected});
}

TEST_F(ModelTest, ExportableFollowsThePage) {
    MainWindowModel model(defaults);
    EXPECT_FALSE(model.exportable(*library)); // recent picks
    model.setRoute(std::nullopt);
    EXPECT_FALSE(model.exportable(*library));
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    model.setRoute(MainWindowRoute::palette(palette.id));
    ASSERT_TRUE(model.exportable(*library));
    EXPECT_EQ(model.exportable(*library)->id, palette.id);
    // The route still names the deleted palette. The ID is looked up at each call, so the answer
    // becomes empty instead of an old copy.
    library->deletePalette(palette.id);
    EXPECT_FALSE(model.exportable(*library));
    // The generators export what they show, unsaved and named as the page names it.
    model.setRoute(MainWindowRoute::scale());
    model.setGeneratorSteps(5);
    // The spaces around the name are trimmed for the export: "  Ocean " becomes "Ocean".
    model.setGeneratorName(QStringLiteral("  Ocean "));
    const auto scale = model.exportable(*library);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->name, QStringLiteral("Ocean"));
    ASSERT_EQ(scale->swatches.size(), 5);
    EXPECT_EQ(scale->swatches.first().name, QStringLiteral("100"));
    // Asking for the export must not add the generated palette to the library.
    EXPECT_FALSE(library->palette(scale->id));
    model.setRoute(MainWindowRoute::system());
    const auto system = model.exportable(*library);
    ASSERT_TRUE(system);
    // With an empty name the export uses the one ScaleRules derives from the seeds. The test calls
    // the same function, so it does not depend on the wording.
    EXPECT_EQ(system->name, ScaleRules::systemName(QString(), model.systemSeeds()));
    // Colours may sit in the palette itself or in its children; only a palette with neither fails.
    EXPECT_FALSE(system->swatches.isEmpty() && system->children.isEmpty());
}

// Setting the same request twice notifies once, while a second request built the same way counts
// as a new one. That makes two signals for three calls.
TEST_F(ModelTest, ANewExtractRequestReplacesAPendingOne) {
    MainWindowModel model(defaults);
    QSignalSpy spy(&model, &MainWindowModel::extractRequestChanged);
    ExtractRequest first;
    model.setExtractRequest(first);
    model.setExtractRequest(first);
    ExtractRequest second;
    model.setExtractRequest(second);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(model.extractRequest()->id, second.id);
}

// The inspector button shows or hides the column where it fits; where it
// does not, it calls the inspector over the page and sends it away. F2's
// call says whether it alone brought the inspector over the page.
TEST_F(ModelTest, TheInspectorIsCalledOverThePageWhereItsColumnDoesNotFit) {
    MainWindowModel model(defaults);
    model.toggleInspector();
    EXPECT_FALSE(model.inspectorShown());
    EXPECT_FALSE(model.inspectorOverPage());
    model.toggleInspector();
    EXPECT_TRUE(model.inspectorShown());

    // Now the column neither fits nor is switched on. One press has to do both: switch it on and
    // call the inspector over the page.
    model.setInspectorFits(false);
    model.setInspectorShown(false);
    model.toggleInspector();
    EXPECT_TRUE(model.inspectorShown());
    EXPECT_TRUE(model.inspectorOverPage());
    // The second press only sends the inspector away. The column stays switched on, unlike where
    // it fits, where the same press hides it.
    model.toggleInspector();
    EXPECT_FALSE(model.inspectorOverPage());
    EXPECT_TRUE(model.inspectorShown()) << "the column comes back where it fits";

    EXPECT_TRUE(model.callInspector());
    EXPECT_FALSE(model.callInspector()) << "already over the page";
    model.setRoute(MainWindowRoute::scale());
    EXPECT_FALSE(model.inspectorOverPage()) << "a page without an inspector";
    model.setRoute(MainWindowRoute::history());
    EXPECT_TRUE(model.callInspector());
    // Once the column fits, the call over the page ends by itself, and callInspector() answers
    // false because there is nothing to bring over.
    model.setInspectorFits(true);
    EXPECT_FALSE(model.inspectorOverPage()) << "fitting, it sits beside the page";
    EXPECT_FALSE(model.callInspector());
}

} // namespace
} // namespace tessik

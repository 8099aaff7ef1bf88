// The design-system page: the seed rules (add, paste, make brand, remove),
// the footnote, generating once per change, save and update with their undo
// steps, and the page drawn in the window.

#include "MainWindow/Generators/DesignSystemPage.h"
#include "MainWindow/Generators/DesignSystemPageModel.h"
#include "MainWindow/Generators/GeneratorActions.h"
#include "MainWindow/Generators/GeneratorParts.h"
#include "MainWindow/Generators/ScaleStrip.h"
#include "MainWindow/MainWindowModel.h"
#include "Views/DestructiveMenuStyle.h"
#include "application/MainWindow/MainWindowSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::srgb8;

// blue equals the seed a new model starts with; several tests count on that and set no seeds of
// their own.
const ColorValue red = srgb8(255, 0, 0), green = srgb8(0, 255, 0), blue = srgb8(13, 117, 238);

// Drives the page's model without a window. The page model works on the app state from the base
// fixture and on the window model, which holds the seeds, the options and the route.
class DesignSystemTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<DesignSystemPageModel> page;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        settings.setPlaySound(true);
        model = std::make_unique<MainWindowModel>(defaults);
        model->setRoute(MainWindowRoute::system());
        page = std::make_unique<DesignSystemPageModel>(*state, *model);
    }
    // The page model refers to the window model and the state, so it goes first, then the window
    // model, and the base fixture last.
    void TearDown() override {
        page.reset();
        model.reset();
        AppStateTest::TearDown();
    }
    std::vector<ColorValue> seeds() const { return model->systemSeeds(); }
};

// Pasted colours are added behind the existing seeds in the order of the text, separated by commas
// or line breaks. The rgb() case holds commas itself, so it must be read as one colour before the
// text is split.
TEST_F(DesignSystemTest, PastingSeeds) {
    struct Case {
        QString clipboard;
        std::vector<ColorValue> added;
    };
    const std::vector<Case> cases{
        {QStringLiteral("#ff0000"), {red}},
        {QStringLiteral("#ff0000, #00ff00"), {red, green}},
        {QStringLiteral("#00ff00\n#ff0000"), {green, red}},
        {QStringLiteral("  rgb(255, 0, 0)\n"), {red}}, // the whole text is one colour
    };
    for (const Case& c : cases) {
        model->setSystemSeeds({blue});
        // Raised beforehand, so the check below proves that a successful paste clears it.
        page->pasteError().set(true);
        pasteboard.contents = c.clipboard;
        page->pasteSeed();
        std::vector<ColorValue> expected{blue};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(seeds(), expected) << c.clipboard.toStdString();
        EXPECT_FALSE(page->pasteError().value()) << c.clipboard.toStdString();
    }
    // Pasting successfully is silent; only the failed paste in the next test makes a sound.
    EXPECT_TRUE(soundsPlayed().isEmpty());
}

TEST_F(DesignSystemTest, PastingNoColourSaysSoAndBeeps) {
    // Empty text, a word that is no colour, and separators with nothing between them are failures
    // alike.
    for (const QString& text : {QString(), QStringLiteral("banana"), QStringLiteral(" , ; ")}) {
        Sounds::shared().played.clear();
        page->pasteError().set(false);
        pasteboard.contents = text;
        page->pasteSeed();
        EXPECT_TRUE(page->pasteError().value()) << text.toStdString();
        EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::error});
        EXPECT_EQ(seeds(), std::vector<ColorValue>{blue});
    }
    // Known colours only: nothing added, and the earlier message goes away.
    pasteboard.contents = blue.hex().prepend(QLatin1Char('#'));
    // The pasted colour is this seed already. Nothing is added, yet it counts as a success and not
    // as an error.
    model->setSystemSeeds({ColorValue::sRGB8(13, 117, 238)});
    page->pasteSeed();
    EXPECT_FALSE(page->pasteError().value());
    EXPECT_EQ(seeds().size(), 1u);
}

TEST_F(DesignSystemTest, SeedRules) {
    // Same components from another profile are another seed.
    page->addSeed(blue.withSource(ColorProfile::displayP3));
    EXPECT_EQ(seeds().size(), 2u);
    // The exact same seed, profile included, is ignored, so the count stays at 2.
    page->addSeed(blue);
    EXPECT_EQ(seeds().size(), 2u);

    // No more seeds than hues; lowering the count keeps the seeds there are.
    model->setSystemHueCount(16);
    std::vector<ColorValue> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(srgb8(20 * i, 100, 50));
    // Ten seeds fit under the count of 16 set above; lowering it to 8 leaves the list over the
    // limit without cutting it.
    model->setSystemSeeds(ten);
    model->setSystemHueCount(8);
    EXPECT_EQ(seeds().size(), 10u);
    // Adding a colour, adding the current one and pasting are each refused while 10 seeds stand
    // against a limit of 8.
    page->addSeed(red);
    page->addCurrentColor();
    pasteboard.contents = QStringLiteral("#ff0000");
    page->pasteSeed();
    EXPECT_EQ(seeds().size(), 10u);

    const ColorValue a = srgb8(1, 0, 0), b = srgb8(2, 0, 0), c = srgb8(3, 0, 0), d = srgb8(4, 0, 0);
    model->setSystemSeeds({a, b, c, d});
    // The brand is the first seed. Making the fourth one the brand swaps the two and leaves the
    // middle alone: a b c d becomes d b c a.
    page->makeBrand(3);
    EXPECT_EQ(seeds(), (std::vector<ColorValue>{d, b, c, a}));
    // This replaces the brand instead of inserting before it. The list becomes red b c a, so
    // removing position 1 below takes out b and leaves red c a.
    page->useAsBrand(red);
    EXPECT_EQ(seeds().front(), red);
    page->removeSeed(1);
    EXPECT_EQ(seeds(), (std::vector<ColorValue>{red, c, a}));

    model->setSystemSeeds({a});
    EXPECT_FALSE(page->canRemoveSeeds());
    // The last seed stays even when its removal is asked for directly, not just through
    // canRemoveSeeds.
    page->removeSeed(0);
    EXPECT_EQ(seeds(), std::vector<ColorValue>{a});
    EXPECT_EQ(page->seedHelp(0), QStringLiteral("Brand color · #010000"));
}

// Picking again replaces the seed at its position when the colour arrives, which may be after the
// list has changed.
TEST_F(DesignSystemTest, APickAgainReplacesItsSeedWhileItExists) {
    model->setSystemSeeds({red, green});
    page->pickAgain(1);
    ASSERT_TRUE(state->pickHandler);
    // A copy of the handler, so it can be called a second time once the seed it was made for has
    // gone.
    auto handler = state->pickHandler;
    handler(blue);
    EXPECT_EQ(seeds(), (std::vector<ColorValue>{red, blue}));
    model->setSystemSeeds({red});
    handler(green); // position 1 is gone
    EXPECT_EQ(seeds(), std::vector<ColorValue>{red});
}

// With neutrals on, Gray and Slate lead the list and belong to no seed.
TEST_F(DesignSystemTest, FootnoteCountsHuesAndFollowsTheSeeds) {
    model->setSystemNeutrals(true);
    ASSERT_GE(page->scales().size(), 2u);
    EXPECT_EQ(page->scales()[0].name, QStringLiteral("Gray"));
    EXPECT_EQ(page->scales()[1].name, QStringLiteral("Slate"));
    EXPECT_FALSE(page->scales()[0].seedIndex);
    // The two neutrals are not counted as hues in the footnote.
    const auto hues = page->scales().size() - 2;
    EXPECT_TRUE(page->footnote().startsWith(QString::number(hues) + QStringLiteral(" hues × 10 shades")));
    EXPECT_TRUE(page->footnote().contains(QStringLiteral("Your brand color sits exactly")));
    // The wording depends on the number of seeds: one is called the brand color, several are
    // called seeds.
    model->setSystemSeeds({blue, red});
    EXPECT_TRUE(page->footnote().contains(QStringLiteral("Each seed sits exactly")));
    EXPECT_TRUE(page->footnote().endsWith(QStringLiteral(" Click a shade to copy it.")));

    // Without seeds nothing is generated, not even the neutrals, which are still switched on here.
    model->setSystemSeeds({});
    EXPECT_TRUE(page->scales().empty());
    EXPECT_TRUE(page->footnote().startsWith(QStringLiteral("0 hues")));
    EXPECT_EQ(page->systemName(), QStringLiteral("System"));
}

TEST_F(DesignSystemTest, GeneratesOncePerChangeNotPerRead) {
    // Counts are compared with this starting value, since building the page may already have
    // generated the scales.
    const int before = page->generationsForTesting();
    for (int i = 0; i < 5; ++i)
        (void)page->scales();
    (void)page->footnote();
    EXPECT_EQ(page->generationsForTesting(), before);
    model->setSystemGamut(DesignSystemGenerator::Gamut::displayP3);
    // One changed option costs exactly one generation.
    EXPECT_EQ(page->generationsForTesting(), before + 1);
    model->setSystemGamut(DesignSystemGenerator::Gamut::displayP3); // unchanged
    model->setSystemName(QStringLiteral("Named"));                  // no input of the generator
    EXPECT_EQ(page->generationsForTesting(), before + 1);
}

TEST_F(DesignSystemTest, SaveMakesOnePaletteWithOneChildPerScale) {
    addPalette(QStringLiteral("AZURE SYSTEM"), QStringLiteral("x"), red); // a name taken in another case
    // Names are compared without regard to case, so "AZURE SYSTEM" already takes this one and the
    // saved palette becomes "Azure system 2".
    model->setSystemName(QStringLiteral("Azure system"));
    // Registrations within one pass of the event loop form one undo step. Ending the pass here
    // keeps the palette added above out of the save's step.
    testing::nextEventLoopPass();
    const QUuid id = page->save();
    const auto palette = library->palette(id);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->name, QStringLiteral("Azure system 2"));
    EXPECT_EQ(palette->children.size(), qsizetype(page->scales().size()));
    EXPECT_TRUE(palette->swatches.isEmpty());
    // The recipe is checked for presence and type before std::get, which throws on another type.
    ASSERT_TRUE(palette->recipe &&
                std::holds_alternative<DesignSystemGenerator::Spec>(palette->recipe->value));
    // The recipe keeps the full spec the system was generated from.
    EXPECT_EQ(std::get<DesignSystemGenerator::Spec>(palette->recipe->value), model->systemSpec());
    // Saving links the page to the new palette and opens it. From then on sourcePalette finds it,
    // which is what an update works on.
    EXPECT_EQ(model->systemSourceID(), id);
    EXPECT_EQ(model->route(), MainWindowRoute::palette(id));
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    EXPECT_EQ(page->sourcePalette()->id, id);

    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Save Design System"));
    // A single undo takes back the whole save, children included.
    library->undoManager().undo();
    EXPECT_FALSE(library->palette(id));
}

// Saving is not refused without seeds: the palette has no children and gets the fallback name.
TEST_F(DesignSystemTest, SavingWithoutSeedsMakesAnEmptySystem) {
    model->setSystemSeeds({});
    const QUuid id = page->save();
    EXPECT_EQ(library->palette(id)->name, QStringLiteral("System"));
    EXPECT_TRUE(library->palette(id)->children.isEmpty());
}

TEST_F(DesignSystemTest, UpdateReplacesTheChildrenAsOneStep) {
    const QUuid id = page->save();
    // A swatch added by hand after the save, to show that an update drops it and that undo brings
    // it back.
    library->addSwatch(red, QStringLiteral("stray"), id);
    testing::nextEventLoopPass();
    // A copy, so it keeps the old state while the update changes the library.
    const Palette before = *library->palette(id);
    model->setSystemName(QStringLiteral("Renamed"));
    model->setSystemNeutrals(false);
    // Saving moved to the palette's route. Going back first makes the route check below prove that
    // the update navigates too.
    model->setRoute(MainWindowRoute::system());
    Sounds::shared().played.clear();

    EXPECT_TRUE(page->update(*page->sourcePalette()));
    const Palette after = *library->palette(id);
    EXPECT_EQ(after.name, QStringLiteral("Renamed"));
    EXPECT_TRUE(after.swatches.isEmpty());
    // Gray and Slate are gone, which makes exactly two children fewer.
    EXPECT_EQ(after.children.size(), before.children.size() - 2); // no neutrals now
    // The children are new palettes with new ids, while the parent keeps its id and creation date.
    EXPECT_NE(after.children.front().id, before.children.front().id);
    EXPECT_EQ(after.createdAt, before.createdAt);
    EXPECT_EQ(model->route(), MainWindowRoute::palette(id));
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});

    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Update Design System"));
    // One undo restores the name, the children and the stray swatch together.
    library->undoManager().undo();
    EXPECT_EQ(library->palette(id)->name, before.name);
    EXPECT_EQ(library->palette(id)->children.size(), before.children.size());
    EXPECT_EQ(library->palette(id)->swatches.size(), 1);
}

TEST_F(DesignSystemTest, UpdatingADeletedPaletteChangesNothingAndStaysPut) {
    const QUuid id = page->save();
    // Taken while the palette still exists, like a page that holds on to its source while the
    // palette is deleted elsewhere.
    const Palette source = *page->sourcePalette();
    testing::nextEventLoopPass();
    library->deletePalette(id);
    testing::nextEventLoopPass();
    model->setRoute(MainWindowRoute::system());
    Sounds::shared().played.clear();
    // Counted after the deletion, which is a step itself, so the failed update must not add even
    // an empty one.
    const auto steps = library->undoManager().undoCountForTesting();

    // The result tells the caller that nothing was written; sound and route stay as they were.
    EXPECT_FALSE(page->update(source));
    EXPECT_FALSE(library->palette(id));
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps);
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(model->route(), MainWindowRoute::system());
    EXPECT_FALSE(page->sourcePalette());
}

// Starting fresh cuts the link to the saved palette and clears the name. Exporting then hands the
// generated system to the window model as a palette, without saving it first.
TEST_F(DesignSystemTest, StartFreshAndExport) {
    page->save();
    model->setSystemName(QStringLiteral("Mine"));
    page->startFresh();
    EXPECT_FALSE(model->systemSourceID());
    EXPECT_TRUE(model->systemName().isEmpty());
    page->exportSystem();
    ASSERT_TRUE(model->exportPalette());
    EXPECT_EQ(model->exportPalette()->children.size(), qsizetype(page->scales().size()));
    EXPECT_EQ(model->exportPalette()->name, page->systemName());
}

class DesignSystemWindow : public mainwindowtest::WindowTest {};

TEST_F(DesignSystemWindow, ThePageShowsSeedsStripsAndTurnsToUpdateAfterSaving) {
    open().show(MainWindowRoute::system());
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(20, 20), QSize(1040, 760))));
    model().setSystemSeeds({srgb8(13, 117, 238), srgb8(220, 38, 38)});
    DesignSystemPage* page = nullptr;
    ASSERT_TRUE(
        testing::waitUntil([&] { return (page = window().findChild<DesignSystemPage*>()) != nullptr; }));
    EXPECT_EQ(page->chips().size(), 2);
    EXPECT_EQ(page->stripsForTesting().size(), qsizetype(page->pageModelForTesting().scales().size()));
    // Button ids are the hue counts themselves, and 12 is the count at the start.
    EXPECT_TRUE(page->huesForTesting()->button(12)->isChecked());
    // While no name is typed, the field shows the name a save would use as its placeholder.
    EXPECT_EQ(page->nameFieldForTesting()->placeholderText(), page->pageModelForTesting().systemName());
    EXPECT_EQ(page->saveControlForTesting()->buttonForTesting()->text(), QStringLiteral("Save as palette"));

    // A hue count outside the three choices checks none of them.
    model().setSystemHueCount(10);
    // The count in the model stays valid without a matching button.
    EXPECT_EQ(page->huesForTesting()->checkedButton(), nullptr);
    model().setSystemHueCount(12);

    // The failed paste shows its line.
    pasteboard.contents = QStringLiteral("banana");
    // The paste entry is the third in this menu, so the index depends on the order of the entries.
    page->addSeedMenuForTesting()->actions().at(2)->trigger();
    EXPECT_TRUE(page->pasteErrorLabelForTesting()->isVisibleTo(page));
    screenshot(QStringLiteral("design-system-page-1040.png"));

    // Narrower: the lines wrap and every control stays on the page.
    ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(20, 20), QSize(720, 760))));
    // The change of layout follows the resize with a delay, so positions are measured after it has
    // happened.
    EXPECT_TRUE(testing::waitUntil([&] { return !page->controlsForTesting()->isWideForTesting(); }));
    const QRect content = page->rect();
    for (QWidget* control :
         std::initializer_list<QWidget*>{page->nameFieldForTesting(), page->huesForTesting()->button(16)}) {
        // The corner is mapped into the page's coordinates, since a control's own position is
        // relative to its direct parent.
        const QRect at(control->mapTo(page, QPoint(0, 0)), control->size());
        EXPECT_TRUE(content.contains(at)) << control->objectName().toStdString();
    }
    screenshot(QStringLiteral("design-system-page-720.png"));

    // The brand chip's menu cannot remove the last seed.
    model().setSystemSeeds({srgb8(13, 117, 238)});
    EXPECT_TRUE(page->pasteErrorLabelForTesting()->isVisibleTo(page)); // only adding a seed clears it
    QMenu menu;
    // The entries are filled into a local menu, so they can be read without opening one on screen.
    page->chips().first()->fillMenu(menu);
    // Separators become "-", so the comparison covers their places too. The brand's own chip
    // offers no entry for making it the brand.
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Pick again…"), QStringLiteral("-"), QStringLiteral("Remove")}));
    EXPECT_FALSE(menu.actions().last()->isEnabled());
    // Remove keeps its destructive style while it is disabled.
    EXPECT_TRUE(isDestructive(menu.actions().last()));

    page->saveControlForTesting()->buttonForTesting()->click();
    const auto id = model().systemSourceID();
    ASSERT_TRUE(id);
    ASSERT_TRUE(testing::waitUntil([&] { return model().route() == MainWindowRoute::palette(*id); }));
    // Leaving the route destroys the page, and the old pointer must not be used after this. It is
    // looked up again below.
    ASSERT_TRUE(testing::waitUntil([&] { return window().findChild<DesignSystemPage*>() == nullptr; }));
    model().setRoute(MainWindowRoute::system());
    ASSERT_TRUE(
        testing::waitUntil([&] { return (page = window().findChild<DesignSystemPage*>()) != nullptr; }));
    // The new page finds the saved palette as its source through the model, so the button now
    // offers an update.
    EXPECT_EQ(page->saveControlForTesting()->buttonForTesting()->text(), QStringLiteral("Update palette"));
    EXPECT_TRUE(page->editingLineForTesting()->isVisibleTo(page));
    screenshot(QStringLiteral("design-system-page-editing-1040.png"));
}

} // namespace
} // namespace tessik

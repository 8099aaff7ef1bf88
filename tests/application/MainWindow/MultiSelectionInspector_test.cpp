// The inspector of several selected palette swatches: its tiles and count,
// and every button of the Actions card as one named undo step.

#include "Formats/FormatRenderer.h"
#include "MainWindow/Inspector/MultiSelectionInspector.h"
#include "MainWindow/Swatches/PaletteTargetMenu.h"
#include "Views/SwatchTile.h"
#include "application/MainWindow/SwatchTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using swatchtest::item;

// The tests build an inspector for some swatches of the brand palette, press its controls and
// compare the library, the clipboard and the undo name. Each change is undone before the next one,
// so every action starts from the same three brand colours, and a new inspector is built after
// each undo.
class MultiSelectionInspectorTest : public swatchtest::SwatchTest {
protected:
    // The selection in the model is set first and from the same swatches, so model and inspector
    // agree. The set has no order; the order of the tiles comes from the list.
    std::unique_ptr<MultiSelectionInspector> inspector(const QList<Swatch>& swatches, SwatchSource source) {
        model->setSelectedSwatchIDs([&] {
            QSet<QUuid> ids;
            for (const Swatch& s : swatches)
                ids.insert(s.id);
            return ids;
        }());
        return std::make_unique<MultiSelectionInspector>(*state, *model, swatches, source);
    }
    // The menu is filled by rebuild(), so it has to run before an entry is looked up. Callers
    // check the result before they trigger it.
    static QAction* choose(PaletteTargetPullDown& pullDown, const QString& title) {
        pullDown.rebuild();
        return item(*pullDown.menu(), title);
    }
};

TEST_F(MultiSelectionInspectorTest, ShowsTilesCountAndThePaletteControls) {
    auto view = inspector({b1, b2, b3}, SwatchSource::palette(brand.id));
    EXPECT_EQ(view->tilesForTesting().size(), 3);
    EXPECT_EQ(view->tilesForTesting()[2]->colorForTesting(), b3.color);
    EXPECT_EQ(view->countLabelForTesting()->text(), "3 colors selected");
    EXPECT_EQ(MultiSelectionInspector::countText(1), "1 colors selected");
    EXPECT_TRUE(view->movePullDownForTesting());
    EXPECT_EQ(view->deleteButtonForTesting()->text(), "Delete from palette…");
    EXPECT_EQ(view->copyButtonForTesting()->text(),
              "Copy all as " + library->format(settings.defaultFormatID()).name);
}

TEST_F(MultiSelectionInspectorTest, EveryActionIsOneNamedStep) {
    // The format is set explicitly, so the expected text does not depend on the initial setting.
    settings.setDefaultFormatID(ColorFormat::hex().id);
    auto view = inspector({b1, b3}, SwatchSource::palette(brand.id));
    view->copyButtonForTesting()->click();
    // One line per colour in the order of the list, with no line break at the end.
    EXPECT_EQ(pasteboard.text(), FormatRenderer::render(ColorFormat::hex().templateText, b1.color) + "\n" +
                                     FormatRenderer::render(ColorFormat::hex().templateText, b3.color));

    QAction* toOther = choose(*view->addPullDownForTesting(), "Other");
    ASSERT_TRUE(toOther);
    toOther->trigger();
    // The change may land after trigger() has returned, hence the wait here and after the other
    // actions.
    EXPECT_TRUE(testing::waitUntil([&] { return current(other).swatches.size() == 2; }));
    EXPECT_EQ(undoName(), "Add 2 Colors");
    undo();
    // The palette was empty before, so a single undo must empty it again; two separate steps would
    // leave one colour behind.
    EXPECT_TRUE(current(other).swatches.isEmpty());

    view = inspector({b1, b3}, SwatchSource::palette(brand.id));
    QAction* moveToSolo = choose(*view->movePullDownForTesting(), "Solo");
    ASSERT_TRUE(moveToSolo);
    moveToSolo->trigger();
    // Solo holds one colour of its own, so two more make three, and brand keeps only b2.
    EXPECT_TRUE(testing::waitUntil([&] { return current(solo).swatches.size() == 3; }));
    EXPECT_EQ(current(brand).swatches.size(), 1);
    EXPECT_EQ(undoName(), "Move 2 Colors");
    undo();
    // One undo reverses both halves of the move, the removal as well as the insertion.
    EXPECT_EQ(current(brand).swatches.size(), 3);

    view = inspector({b1, b3}, SwatchSource::palette(brand.id));
    const qsizetype before = library->palettes().size();
    view->newPaletteButtonForTesting()->click();
    EXPECT_TRUE(testing::waitUntil([&] { return library->palettes().size() == before + 1; }));
    EXPECT_EQ(undoName(), "New Palette");
    // The new palette is added at the end of the list, and its page opens at once.
    EXPECT_EQ(model->route(), MainWindowRoute::palette(library->palettes().last().id));
    undo();
    EXPECT_EQ(library->palettes().size(), before);

    view = inspector({b1, b3}, SwatchSource::palette(brand.id));
    view->deleteButtonForTesting()->click();
    EXPECT_TRUE(testing::waitUntil([&] { return current(brand).swatches.size() == 1; }));
    EXPECT_EQ(undoName(), "Delete 2 Colors");
    undo();
    EXPECT_EQ(current(brand).swatches.size(), 3);
}

} // namespace
} // namespace tessik

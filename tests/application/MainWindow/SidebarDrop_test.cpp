// Drops on the sidebar: files imported one by one (and never the text beside
// them), colour text made into a palette, swatches copied onto a row.

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/SidebarDrop.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QMimeData>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// Fixture for sidebar drops. Each test hands SidebarDrop dropped files, texts or swatches, then
// reads the outcome from the library, the recorded alerts and sounds, the routes and the undo
// history. File imports finish only after the drop has returned, so that test waits for them. Undo
// steps close when the event loop turns, so tests let it turn before reading or counting steps.
class SidebarDropTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    // Routes asked for through showMainWindow, in order; the recorder does not pass them on to the
    // model.
    QList<std::optional<MainWindowRoute>> shown;

    void SetUp() override {
        AppStateTest::SetUp();
        // Has to come before the showMainWindow hook below, which is set on the state.
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        state->showMainWindow = [this](std::optional<MainWindowRoute> route) { shown.append(route); };
        settings.setPlaySound(true);
    }
    void TearDown() override {
        // The model was built on the base fixture's defaults, so it goes before the base is torn
        // down.
        model.reset();
        AppStateTest::TearDown();
    }
    // Writes a stylesheet with one colour and returns its path. The QFile closes on return, so the
    // content is on disk before an import reads it.
    QString css(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(":root {\n  --brand: #ff0000;\n}\n");
        return path;
    }
    // Finds the first match among the palettes the library lists, without looking into their
    // children, and returns a copy.
    std::optional<Palette> named(const QString& name) const {
        for (const Palette& palette : library->palettes())
            if (palette.name == name) return palette;
        return std::nullopt;
    }
};

TEST_F(SidebarDropTest, EachFileIsImportedOnceAndTextBesideThemIsIgnored) {
    QMimeData data;
    const QString missing = dir.filePath(QStringLiteral("gone.css"));
    // The missing file sits between two good ones, so its failure must not stop the import after
    // it.
    data.setUrls({QUrl::fromLocalFile(css(QStringLiteral("one.css"))), QUrl::fromLocalFile(missing),
                  QUrl::fromLocalFile(css(QStringLiteral("two.css")))});
    data.setText(QStringLiteral("#00ff00"));
    ASSERT_TRUE(SidebarDrop::dropOnList(data, *state, *model));
    EXPECT_TRUE(library->palettes().isEmpty()); // nothing runs inside the drop itself
    ASSERT_TRUE(
        testing::waitUntil([&] { return library->palettes().size() == 2 && dialogs.alerts.size() == 1; }));
    // The condition never holds, so this runs the loop for the whole timeout: a repeated import
    // would show up before the counts below.
    testing::waitUntil([] { return false; }, 30);

    EXPECT_TRUE(named(QStringLiteral("one")));
    EXPECT_TRUE(named(QStringLiteral("two")));
    EXPECT_EQ(library->palettes().size(), 2); // once each, and no "Dropped colors"
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Import failed"));
    EXPECT_EQ(soundsPlayed().count(Sounds::Event::success), 2);
    // Two imports out of three files succeeded, so two routes; the last one is that of the last
    // file.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.last(), MainWindowRoute::palette(named(QStringLiteral("two"))->id));
}

TEST_F(SidebarDropTest, ColourTextsBecomeOnePaletteUndoneInOneStep) {
    // Takes the default name first, so the palette made by the drop has to become "Dropped colors
    // 2".
    library->addPalette(SidebarDrop::droppedPaletteName);
    // Closes the undo step of this setup, keeping it apart from the drop's.
    testing::nextEventLoopPass();
    ASSERT_TRUE(SidebarDrop::paletteFromTexts(
        {QStringLiteral("#ff0000"), QStringLiteral("no colour"), QStringLiteral("rgb(0 0 255)")}, *state,
        *model));
    const auto made = named(QStringLiteral("Dropped colors 2"));
    ASSERT_TRUE(made);
    // Three texts give two swatches: the one without a colour is skipped and the others keep their
    // order.
    ASSERT_EQ(made->swatches.size(), 2);
    EXPECT_EQ(made->swatches[0].color.hex(), QStringLiteral("ff0000"));
    EXPECT_EQ(made->swatches[1].color.hex(), QStringLiteral("0000ff"));
    EXPECT_TRUE(made->swatches[0].name.isEmpty());
    EXPECT_EQ(model->route(), MainWindowRoute::palette(made->id));
    testing::nextEventLoopPass();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("New Palette"));
    // One undo takes away the palette together with its swatches.
    library->undoManager().undo();
    EXPECT_FALSE(named(QStringLiteral("Dropped colors 2")));
}

TEST_F(SidebarDropTest, TextIsParsedWholeAndTextWithoutColourMakesNothing) {
    // The first text holds two colours but is not itself one colour, so it makes nothing, just
    // like "hello".
    for (const QString& text : {QStringLiteral("#ff0000, #00ff00"), QStringLiteral("hello")}) {
        QMimeData data;
        data.setText(text);
        EXPECT_TRUE(SidebarDrop::dropOnList(data, *state, *model)); // taken, even when it makes nothing
    }
    EXPECT_TRUE(library->palettes().isEmpty());
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    QMimeData empty;
    EXPECT_FALSE(SidebarDrop::accepts(empty));
    // Data with neither files nor text is refused, unlike text that merely makes nothing.
    EXPECT_FALSE(SidebarDrop::dropOnList(empty, *state, *model));
}

TEST_F(SidebarDropTest, RowDropCopiesOnlySwatchesNotYetInTheTree) {
    const Palette target = library->addPalette(QStringLiteral("Target"));
    const Palette child = library->addPalette(QStringLiteral("Child"), target.id);
    const Swatch inChild = library->addSwatch(ColorValue::sRGB8(1, 1, 1), QStringLiteral("Deep"), child.id);
    const Palette source = library->addPalette(QStringLiteral("Source"));
    const Swatch a = library->addSwatch(ColorValue::sRGB8(200, 0, 0), QStringLiteral("Red"), source.id);
    const Swatch b = library->addSwatch(ColorValue::sRGB8(0, 200, 0), QStringLiteral("Green"), source.id);
    testing::nextEventLoopPass();
    // Counted after the setup's steps have closed, so the drop's own step can be told apart.
    const qsizetype steps = library->undoManager().undoCountForTesting();
    model->setRoute(MainWindowRoute::palette(source.id));
    // Forgets sounds from the setup, as the drop is checked for exactly one.
    Sounds::shared().played.clear();

    // Deep already lies in Target's child, so of these three only Red and Green are copied.
    const QList<DroppedSwatch> drop{
        {a.id, a.color, a.name}, {inChild.id, inChild.color, inChild.name}, {b.id, b.color, b.name}};
    EXPECT_TRUE(SidebarDrop::dropOnRow(target.id, drop, *state));
    const auto after = library->palette(target.id);
    ASSERT_EQ(after->swatches.size(), 2); // appended to the palette itself, not the child
    EXPECT_EQ(after->swatches[0].name, QStringLiteral("Red"));
    EXPECT_NE(after->swatches[0].id, a.id);
    EXPECT_EQ(after->swatches[1].color, b.color);
    EXPECT_EQ(library->palette(source.id)->swatches.size(), 2); // a copy, never a move
    EXPECT_EQ(model->route(), MainWindowRoute::palette(source.id));
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    testing::nextEventLoopPass();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add 2 Colors"));
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps + 1);

    // Onto its own palette or an ancestor: nothing, silently, no step.
    Sounds::shared().played.clear();
    // Deep sits in a child of the target, which counts as already there.
    EXPECT_FALSE(SidebarDrop::dropOnRow(target.id, {{inChild.id, inChild.color, inChild.name}}, *state));
    EXPECT_FALSE(SidebarDrop::dropOnRow(source.id, {{a.id, a.color, a.name}}, *state));
    testing::nextEventLoopPass();
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps + 1);

    // Colours from text have no id: always fresh, even twice in one drop.
    EXPECT_TRUE(SidebarDrop::dropOnRow(child.id, {{{}, a.color, {}}}, *state));
    testing::nextEventLoopPass();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add Color"));
}

} // namespace
} // namespace tessik

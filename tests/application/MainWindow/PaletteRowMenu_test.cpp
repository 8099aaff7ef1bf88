// The palette row's context menu: which items a plain, a linked and a
// generated palette get, and what reload, unlink and the dock do.

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/PaletteRowMenu.h"
#include "Platform/FakeFileManager.h"
#include "Platform/FileManager.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using PaletteRowMenu::Item;

// The row menu is checked in two forms: as the plain list of entries for a palette, and as a built
// QMenu whose actions are triggered. The file manager is a fake that notes what it was asked to
// show, and linked() supplies a palette that comes from a real CSS file on disk.
class RowMenuTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    FakeFileManager files;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        FileManager::setSharedForTesting(&files);
        settings.setPlaySound(true);
    }
    void TearDown() override {
        // The shared pointer refers to a member of this fixture, so it is cleared before that
        // member goes.
        FileManager::setSharedForTesting(nullptr);
        // The model was built on the base fixture's defaults, so it goes before the base tears
        // down.
        model.reset();
        AppStateTest::TearDown();
    }
    // Truncate matters when a test writes the same file again: a shorter text would otherwise keep
    // the tail of the old one. The file is closed, and so written out, when the function returns.
    QString writeCss(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    }
    // A palette of two colours tied to its file. The import may play a sound, so the record is
    // emptied before returning and tests see only the sounds of their own actions. The result is
    // the palette as imported; later changes must be read from the library.
    Palette linked(const QString& name = QStringLiteral("brand.css")) {
        const QString path = writeCss(name, ":root {\n  --brand: #ff0000;\n  --accent: #00aa00;\n}\n");
        const Palette palette = library->importPaletteForTesting(path);
        testing::nextEventLoopPass();
        Sounds::shared().played.clear();
        return palette;
    }
    static QStringList titles(const Palette& palette) {
        QStringList list;
        for (const auto& entry : PaletteRowMenu::entries(palette))
            list.append(entry.item == Item::divider ? QStringLiteral("—") : entry.title);
        return list;
    }
};

TEST_F(RowMenuTest, ItemsForPlainLinkedAndGeneratedPalettes) {
    const Palette plain = library->addPalette(QStringLiteral("Plain"));
    EXPECT_EQ(titles(plain), (QStringList{"Rename", "New sub-palette", "Add current color", "—", "Export…",
                                          "Show in Color Dock", "—", "Delete…"}));

    EXPECT_EQ(titles(linked()), (QStringList{"Rename", "New sub-palette", "Add current color", "—",
                                             "Reload from File", "Show in File Manager", "Unlink", "—",
                                             "Export…", "Show in Color Dock", "—", "Delete…"}));

    // A changed copy that never goes into the library. That is enough, because the entries are
    // made from the palette passed in.
    Palette generated = plain;
    generated.recipe = PaletteRecipe{PaletteRecipe::ScaleRecipe{ColorValue::sRGB8(10, 20, 200), 11, {}}};
    const QStringList withRecipe = titles(generated);
    // Skips the three items that a plain palette also starts with and takes the divider and the
    // one item the recipe adds.
    EXPECT_EQ(withRecipe.mid(3, 2), (QStringList{"—", "Edit in Scale"}));
    EXPECT_TRUE(PaletteRowMenu::entries(generated).last().destructive);
}

TEST_F(RowMenuTest, ExportIsEnabledOnlyWhenTheTreeHoldsAColour) {
    const Palette parent = library->addPalette(QStringLiteral("Parent"));
    // Reads the palette from the library on each call, so the second check sees the swatch added
    // in between.
    const auto exportEnabled = [&] {
        for (const auto& entry : PaletteRowMenu::entries(*library->palette(parent.id)))
            if (entry.item == Item::exportPalette) return entry.enabled;
        return false;
    };
    EXPECT_FALSE(exportEnabled());
    const Palette child = library->addPalette(QStringLiteral("Child"), parent.id);
    library->addSwatch(ColorValue::sRGB8(1, 2, 3), QString(), child.id);
    EXPECT_TRUE(exportEnabled()); // colours only in a sub-palette count
}

TEST_F(RowMenuTest, ReloadAlertsSayWhetherTheFileLostItsColoursOrIsGone) {
    const Palette palette = linked();
    const QString path = *palette.sourcePath;

    // The file is read off the main thread, as the program reads it.
    state->runOffMainThread = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work));
    };
    // Returns only when the import is over. Each turn sleeps until an event arrives, so the loop
    // does not spin while the other thread reads the file.
    const auto reload = [&] {
        PaletteRowMenu::reload(palette.id, *state);
        while (state->isImporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // One colour in place of two: the count below shows that the old swatches were replaced and
    // not added to.
    writeCss(QStringLiteral("brand.css"), ":root {\n  --brand: #0000ff;\n}\n");
    reload();
    EXPECT_EQ(library->palette(palette.id)->swatches.size(), 1);
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    struct Case {
        QByteArray contents; // empty: the file is removed
        QString informative;
    };
    const std::vector<Case> cases{
        {"body { margin: 0; }\n", "No colors were found in brand.css. The palette was left as it was."},
        {{},
         "The file is no longer at " + path +
             ". Move it back, or unlink the palette to keep the colors as they are."},
    };
    for (const Case& c : cases) {
        // Sounds and alerts from the round before would otherwise count in this one.
        Sounds::shared().played.clear();
        dialogs.alerts.clear();
        if (c.contents.isEmpty())
            QFile::remove(path);
        else
            writeCss(QStringLiteral("brand.css"), c.contents);
        // Taken before the reload and compared whole afterwards: a failed reload must leave the
        // palette exactly as it was, link included.
        const auto before = library->palette(palette.id);
        reload();
        EXPECT_EQ(library->palette(palette.id), before);
        EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::error});
        ASSERT_EQ(dialogs.alerts.size(), 1);
        EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Couldn’t reload “brand”"));
        EXPECT_EQ(dialogs.alerts[0].informativeText, c.informative);
    }
}

TEST_F(RowMenuTest, UnlinkIsOneUndoableStepAndTheFileItemsFollow) {
    const Palette palette = linked();
    PaletteRowMenu::unlink(palette.id, *state);
    const auto after = library->palette(palette.id);
    // Only the tie to the file goes; the colours stay.
    EXPECT_FALSE(after->sourcePath);
    EXPECT_EQ(after->swatches, palette.swatches);
    EXPECT_FALSE(titles(*after).contains(QStringLiteral("Reload from File")));
    testing::nextEventLoopPass();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Palette"));
    // One undo restores the link, and the file items come back with it.
    library->undoManager().undo();
    EXPECT_TRUE(titles(*library->palette(palette.id)).contains(QStringLiteral("Reload from File")));
}

TEST_F(RowMenuTest, NewSubPaletteIsDisabledWithTheReasonAtTheDeepestLevel) {
    QUuid deepest = library->addPalette(QStringLiteral("1")).id;
    // Starts at 2 because the top palette is level 1, so the last one added sits exactly at the
    // maximum depth.
    for (int level = 2; level <= maximumPaletteDepth; ++level)
        deepest = library->addPalette(QString::number(level), deepest).id;
    // Gives whether the item is enabled and its tool tip. The menu is built without a parent, so
    // the unique_ptr owns it.
    const auto subItem = [&](const QUuid& id) {
        std::unique_ptr<QMenu> menu(
            PaletteRowMenu::build(*library->palette(id), *state, *model, {}, nullptr));
        // Each action carries its item as a number. Separators are skipped first, because an
        // action without data reads as 0, which could be the number of a real item.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == int(Item::newSubPalette))
                return std::pair{action->isEnabled(), action->toolTip()};
        return std::pair{false, QStringLiteral("(missing)")};
    };
    const auto [enabled, reason] = subItem(deepest);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(reason, QStringLiteral("Palettes can be nested at most 64 levels deep."));
    EXPECT_TRUE(subItem(library->rootPalette(deepest)->id).first); // the top has room below
}

TEST_F(RowMenuTest, MenuActionsReachTheirTargets) {
    const Palette palette = linked();
    const Palette other = library->addPalette(QStringLiteral("Other"));
    // The dock starts switched off and holding another palette, so the checks below show that the
    // new one is added after it and that the dock is switched on.
    settings.setDockPaletteIDs({other.id});
    settings.setDockEnabled(false);
    state->setCurrentColor(ColorValue::sRGB8(12, 34, 56));
    std::optional<QUuid> renamed, subParent;
    PaletteRowMenu::Hooks hooks;
    // Renaming and adding a sub-palette are left to whoever shows the menu; the menu only passes
    // on the id. The variables are captured by reference and have to outlive the menu.
    hooks.rename = [&](const QUuid& id) { renamed = id; };
    hooks.newSubPalette = [&](const QUuid& id) { subParent = id; };
    std::unique_ptr<QMenu> menu(
        PaletteRowMenu::build(*library->palette(palette.id), *state, *model, hooks, nullptr));
    // Works on the one menu built above, though the palette changes between the triggers.
    const auto trigger = [&](Item item) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == int(item)) action->trigger();
        testing::nextEventLoopPass();
    };

    trigger(Item::rename);
    trigger(Item::newSubPalette);
    EXPECT_EQ(renamed, palette.id);
    EXPECT_EQ(subParent, palette.id);

    // The colour goes in at the end without a name, as a single undo step and without a sound.
    trigger(Item::addCurrentColor);
    const auto withColour = library->palette(palette.id);
    EXPECT_EQ(withColour->swatches.last().color, state->currentColor());
    EXPECT_TRUE(withColour->swatches.last().name.isEmpty());
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add Color"));
    EXPECT_TRUE(soundsPlayed().isEmpty());

    trigger(Item::showInFileManager);
    EXPECT_EQ(files.shown, QStringList{*palette.sourcePath});

    trigger(Item::showInDock);
    // Triggered a second time on purpose: the palette must neither be listed twice nor be taken
    // out again.
    trigger(Item::showInDock);
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{other.id, palette.id}));
    EXPECT_TRUE(settings.dockEnabled());

    // Nothing is written here; the item only leaves the palette in the model for the export to
    // pick up.
    trigger(Item::exportPalette);
    ASSERT_TRUE(model->exportPalette());
    EXPECT_EQ(model->exportPalette()->id, palette.id);
}

} // namespace
} // namespace tessik

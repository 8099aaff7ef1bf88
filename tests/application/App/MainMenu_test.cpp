// The shared menus: their titles, order and key equivalents, and what the
// items do through the central state's command functions.

#include "App/MainMenu.h"
#include "Palettes/FileStore.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Updates/UpdaterController.h"
#include "support/WaitUntil.h"

#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

// Each test runs against a library in a temporary folder, preferences kept in memory, and fakes
// for the workspace and the dialogs. Tests look items up by title, trigger them, and then read the
// effect from the counters, the fakes, the library or the settings. The state and the menu are
// built in SetUp and dropped in TearDown, so both live only while the fakes are installed.
class MainMenuTest : public ::testing::Test {
protected:
    // The order of these members matters: the store takes its path from the folder, the library
    // takes the store, and the settings take the defaults. C++ builds them top down and destroys
    // them in reverse, so each outlives what was built on it.
    QTemporaryDir dir;
    FileStore store{dir.path()};
    Library library{store, 200};
    UserDefaults defaults{std::make_shared<MemoryDefaultsStorage>(), QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    FakeWorkspace workspace;
    FakeDialogs dialogs;
    std::unique_ptr<AppState> state;
    int picks = 0;
    int imports = 0;
    QList<QUuid> renames;
    std::unique_ptr<MainMenu> menu;

    void SetUp() override {
        // The fakes go in before the state and the menu are built, so whatever these look up
        // through the shared pointers is a fake from the start.
        Workspace::setSharedForTesting(&workspace);
        Dialogs::setSharedForTesting(&dialogs);
        state = std::make_unique<AppState>(settings, library, defaults, workspace);
        MainMenu::Actions actions;
        // These three commands are passed in when the menu is built, unlike the ones that tests
        // set on the state later. Here they only record that they ran.
        actions.startPicking = [this] { ++picks; };
        actions.importPalettesFromPanel = [this] { ++imports; };
        actions.renamePalette = [this](const QUuid& id) { renames << id; };
        menu = std::make_unique<MainMenu>(*state, settings, library, std::move(actions));
    }
    void TearDown() override {
        // The menu was given a reference to the state, so it goes first. The shared pointers are
        // cleared last but still before the fakes, which are members of this fixture, are
        // destroyed.
        menu.reset();
        state.reset();
        Workspace::setSharedForTesting(nullptr);
        Dialogs::setSharedForTesting(nullptr);
    }

    // Titles are compared without their mnemonic, so "Cut" finds "Cu&t". The text is read at the
    // time of the call: an item that has been retitled is found only under its new title. An
    // unknown menu or title gives null.
    QAction* item(const QString& menuTitle, const QString& title) const {
        QMenu* m = menu->menuForTesting(menuTitle);
        if (!m) return nullptr;
        for (QAction* a : m->actions())
            if (MainMenu::withoutMnemonic(a->text()) == title) return a;
        return nullptr;
    }
    void fire(const QString& menuTitle, const QString& title) const {
        QAction* a = item(menuTitle, title);
        // A failed ASSERT returns from this helper only. The test is marked as failed but carries
        // on with its next line.
        ASSERT_NE(a, nullptr) << menuTitle.toStdString() << " / " << title.toStdString();
        a->trigger();
        tessik::testing::nextEventLoopPass(); // each choice is an event of its own
    }
};

// "-" stands for a separator; each item is "title|shortcut".
QStringList layout(const QMenu* m) {
    // The ampersands stay in, so a row also pins which letter is marked. PortableText spells the
    // keys the same on each platform and in each language. An item without a shortcut ends in a
    // bare bar, as in "&Zoom|".
    QStringList rows;
    for (const QAction* a : m->actions())
        rows << (a->isSeparator()
                     ? QStringLiteral("-")
                     : a->text() + QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText));
    return rows;
}

TEST_F(MainMenuTest, MenusAndItemsComeInOrderWithTheirKeys) {
    QStringList titles;
    for (const QMenu* m : menu->menusForTesting())
        titles << m->title();
    // Each with its Alt+letter, as menus on the Linux desktops have.
    EXPECT_EQ(titles.join(QLatin1Char(',')).toStdString(), "&Tessik,&File,&Edit,&View,&Window,&Help");

    const struct {
        const char* menu;
        QStringList rows;
    } expected[] = {
        {"Tessik",
         {"&About Tessik|", "Check for &Updates…|", "-", "&Settings…|Ctrl+,", "-", "&Quit Tessik|Ctrl+Q"}},
        {"File",
         {"&Pick Color|Ctrl+Shift+P", "&New Palette|Ctrl+N",
          "New Palette from Image, Camera or &Website…|Ctrl+Shift+N", "-", "&Import Palette…|Ctrl+Shift+I",
          "&Export Palette…|Ctrl+Shift+E", "-", "&Delete Palette…|Ctrl+Backspace", "-",
          "&Close Window|Ctrl+W"}},
        {"Edit",
         {"&Undo|Ctrl+Z", "&Redo|Ctrl+Shift+Z", "-", "Cu&t|Ctrl+X", "&Copy|Ctrl+C", "&Paste|Ctrl+V",
          "Select &All|Ctrl+A"}},
        {"View",
         {"&Library|Ctrl+1", "&Scale|Ctrl+2", "&Design System|Ctrl+3", "-", "&Toggle Color Dock|Ctrl+Shift+D",
          "-", "Zoom &In|Ctrl++", "Zoom &Out|Ctrl+-", "&Actual Size|Ctrl+0", "-", "&View As|"}},
        {"Window",
         {"&Minimize|Ctrl+M", "&Zoom|", "Enter &Full Screen|Meta+Ctrl+F", "-", "&Bring All to Front|"}},
        {"Help",
         {"Tessik &Help|Ctrl+?", "&Report a Problem…|", "-", "&Keyboard Shortcuts|",
          "Reveal &Library in File Manager|"}},
    };
    for (const auto& e : expected) {
        const QMenu* m = menu->menuForTesting(QString::fromUtf8(e.menu));
        ASSERT_NE(m, nullptr) << e.menu;
        // Comparing one joined text checks order, missing and extra items at once, and a failure
        // shows the whole menu line by line.
        EXPECT_EQ(layout(m).join(QLatin1Char('\n')).toStdString(),
                  e.rows.join(QLatin1Char('\n')).toStdString())
            << e.menu;
    }

    QStringList visions;
    for (const QAction* a : menu->viewAsMenuForTesting()->actions()) {
        visions << a->text();
        EXPECT_TRUE(a->isCheckable());
    }
    EXPECT_EQ(visions.join(QLatin1Char(',')).toStdString(),
              "&Normal vision,&Protanopia,&Deuteranopia,&Tritanopia,&Achromatopsia");
    // The submenu hangs on an ordinary item of the View menu, and it must be the very object the
    // accessor returns.
    EXPECT_EQ(item("View", "View As")->menu(), menu->viewAsMenuForTesting());
}

// Alt and a letter reach every menu and item: one marked letter each, never
// the same twice in one menu (Qt would cycle between the two and run neither),
// also once the Edit and Window menus retitled their items.
TEST_F(MainMenuTest, EveryMenuAndItemHasItsOwnLetter) {
    // Returns one line for each fault in a group of texts that share their letters, and an empty
    // list when there is none.
    const auto faults = [](const QString& where, const QStringList& texts) {
        QStringList found;
        QSet<QChar> letters;
        for (const QString& text : texts) {
            const qsizetype mark = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            // The second search starts behind the marked letter. In "Cu&t" the mark is at 2 and
            // the letter at 3, so the search goes on from 4. No mark or a second one is a fault,
            // and such a text adds no letter to the set.
            if (mark < 0 || text.indexOf(QRegularExpression(QStringLiteral("&[^&]")), mark + 2) >= 0) {
                found << where + QStringLiteral(": not one marked letter in ") + text;
                continue;
            }
            // Case does not tell mnemonics apart, so "&Scale" and "&scale" would clash.
            const QChar letter = text[mark + 1].toLower();
            if (!letter.isLetterOrNumber()) found << where + QStringLiteral(": marks no letter in ") + text;
            if (letters.contains(letter))
                found << where + QStringLiteral(": ") + letter + QStringLiteral(" twice");
            letters.insert(letter);
        }
        return found;
    };
    library.addPalette(QStringLiteral("Brand"));
    // The signals are emitted by hand because no menu is really opened here.
    emit menu->menuForTesting("Edit")->aboutToShow(); // "Undo New Palette"
    emit menu->menuForTesting("Window")->aboutToShow();
    QStringList found, titles;
    QList<QMenu*> menus = menu->menusForTesting();
    menus << menu->viewAsMenuForTesting();
    for (const QMenu* m : std::as_const(menus)) {
        // The View As menu is not in the menu bar, so its title does not compete with the titles
        // there. It is checked as an item of the View menu instead.
        if (m != menu->viewAsMenuForTesting()) titles << m->title();
        QStringList items;
        for (const QAction* a : m->actions())
            if (!a->isSeparator()) items << a->text();
        found << faults(MainMenu::withoutMnemonic(m->title()), items);
    }
    found << faults(QStringLiteral("menu bar"), titles);
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(item("Edit", "Undo New Palette")->text(), "&Undo New Palette");
    // A doubled ampersand stands for a literal one and must survive as one, while a single one is
    // only a mark and goes.
    EXPECT_EQ(MainMenu::withoutMnemonic(QStringLiteral("Fish && &Chips")), "Fish & Chips");
}

TEST_F(MainMenuTest, EveryTitledWindowGetsTheSameMenus) {
    QMenuBar first;
    QMenuBar second;
    menu->fill(&first);
    menu->fill(&second);
    ASSERT_EQ(first.actions().size(), 6);
    ASSERT_EQ(second.actions().size(), 6);
    // Both bars hold the same menu objects, so a changed title or check mark shows in every
    // window.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(first.actions()[i]->menu(), second.actions()[i]->menu());
}

// The first round needs only to find the items and survive the unset commands. The second would
// record nothing if an item had copied its command when the menu was built.
TEST_F(MainMenuTest, ItemsReadTheCommandWhenTheyFire) {
    // Unset commands make their items do nothing.
    for (const auto& [m, t] : {std::pair{"Tessik", "About Tessik"},
                               {"Tessik", "Settings…"},
                               {"File", "Export Palette…"},
                               {"File", "Delete Palette…"},
                               {"View", "Scale"},
                               {"View", "Zoom In"},
                               {"View", "Toggle Color Dock"},
                               {"Help", "Keyboard Shortcuts"}})
        fire(QString::fromUtf8(m), QString::fromUtf8(t));

    // Commands set after the menu was built are the ones that run.
    QList<std::optional<SettingsTab>> panes;
    QList<std::optional<MainWindowRoute>> routes;
    QList<int> zooms;
    QList<ExtractRequest> extracts;
    int exports = 0, deletes = 0, docks = 0;
    state->showSettings = [&](std::optional<SettingsTab> tab) { panes << tab; };
    state->showMainWindow = [&](std::optional<MainWindowRoute> route) { routes << route; };
    state->zoomSwatches = [&](int step) { zooms << step; };
    state->showExtract = [&](const ExtractRequest& request) { extracts << request; };
    state->exportCurrent = [&] { ++exports; };
    state->deleteCurrentPalette = [&] { ++deletes; };
    state->toggleDock = [&] { ++docks; };

    fire("Tessik", "About Tessik");
    fire("Tessik", "Settings…");
    fire("Help", "Keyboard Shortcuts");
    // Settings… names no tab, while the other two items open the same window at a tab of their
    // own.
    EXPECT_EQ(panes,
              (QList<std::optional<SettingsTab>>{SettingsTab::about, std::nullopt, SettingsTab::shortcuts}));

    fire("View", "Library");
    fire("View", "Scale");
    fire("View", "Design System");
    EXPECT_EQ(routes, (QList<std::optional<MainWindowRoute>>{
                          MainWindowRoute::history(), MainWindowRoute::scale(), MainWindowRoute::system()}));
    fire("View", "Zoom In");
    fire("View", "Zoom Out");
    fire("View", "Actual Size");
    EXPECT_EQ(zooms, (QList<int>{1, -1, 0}));

    fire("File", "New Palette from Image, Camera or Website…");
    fire("File", "New Palette from Image, Camera or Website…");
    ASSERT_EQ(extracts.size(), 2);
    EXPECT_EQ(extracts[0].source, ExtractRequest::Source::image);
    // The request comes with no picture, name or address. Two firings still differ by id, so the
    // second counts as a new request.
    EXPECT_FALSE(extracts[0].image || extracts[0].imageName || extracts[0].url);
    EXPECT_NE(extracts[0].id, extracts[1].id);

    fire("File", "Export Palette…");
    fire("File", "Delete Palette…");
    fire("View", "Toggle Color Dock");
    fire("File", "Pick Color");
    fire("File", "Import Palette…");
    // Export and Delete also fired in the first round, when they were unset. A count of one shows
    // that those firings were dropped and not kept for later.
    EXPECT_EQ((std::tuple{exports, deletes, docks, picks, imports}), (std::tuple{1, 1, 1, 1, 1}));
}

TEST_F(MainMenuTest, NewPaletteAddsATopLevelPaletteAndShowsIt) {
    // Added even with no window to show it.
    fire("File", "New Palette");
    ASSERT_EQ(library.palettes().size(), 1);
    EXPECT_EQ(library.palettes()[0].name, "New palette");

    std::optional<MainWindowRoute> shown;
    state->showMainWindow = [&](std::optional<MainWindowRoute> route) { shown = route; };
    fire("File", "New Palette");
    ASSERT_EQ(library.palettes().size(), 2);
    const Palette& second = library.palettes()[1];
    // The first palette already has the default name, so the second must be given another.
    EXPECT_NE(second.name, library.palettes()[0].name);
    EXPECT_EQ(shown, MainWindowRoute::palette(second.id));
    // Each new palette's row opens with its name field.
    EXPECT_EQ(renames, (QList<QUuid>{library.palettes()[0].id, second.id}));

    // One named undo step each, which the Edit menu offers and runs.
    emit menu->menuForTesting("Edit")->aboutToShow();
    EXPECT_EQ(item("Edit", "Undo New Palette")->isEnabled(), true);
    item("Edit", "Undo New Palette")->trigger();
    EXPECT_EQ(library.palettes().size(), 1);
    // Hiding the menu must leave Redo findable under its plain title. It must be enabled as well,
    // without another aboutToShow since the undo, because triggering a disabled action does
    // nothing.
    emit menu->menuForTesting("Edit")->aboutToHide();
    fire("Edit", "Redo");
    EXPECT_EQ(library.palettes().size(), 2);
}

TEST_F(MainMenuTest, ViewAsChecksTheCurrentVisionOnly) {
    settings.setVisionSimulation(ColorVision::deuteranopia);
    // The check marks are read only after this signal, as a user would see them on opening the
    // menu.
    emit menu->viewAsMenuForTesting()->aboutToShow();
    QStringList checked;
    for (const QAction* a : menu->viewAsMenuForTesting()->actions())
        if (a->isChecked()) checked << MainMenu::withoutMnemonic(a->text());
    EXPECT_EQ(checked, QStringList{"Deuteranopia"});

    menu->viewAsMenuForTesting()->actions()[0]->trigger();
    EXPECT_EQ(settings.visionSimulation(), ColorVision::normal);
    // The choice must also reach the stored defaults, where it is kept as text.
    EXPECT_EQ(defaults.string(QStringLiteral("visionSimulation")), QStringLiteral("normal"));
    emit menu->viewAsMenuForTesting()->aboutToShow();
    for (const QAction* a : menu->viewAsMenuForTesting()->actions())
        EXPECT_EQ(a->isChecked(), a->text() == "&Normal vision") << a->text().toStdString();
}

TEST_F(MainMenuTest, CheckForUpdatesNeedsTheController) {
    // The test depends on no controller being left over in this process, or the first firing would
    // prove nothing.
    ASSERT_EQ(UpdaterController::shared(), nullptr);
    fire("Tessik", "Check for Updates…");
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    // Constructing the controller is enough for the item to reach it. As a local it is destroyed
    // at the end of the test body, before TearDown and before the settings it uses.
    UpdaterController updater(settings, nullptr, QStringLiteral("1.0"));
    fire("Tessik", "Check for Updates…");
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Updates are not available in this build");
}

TEST_F(MainMenuTest, HelpOpensTheProductPagesAndTheLibraryFolder) {
    fire("Help", "Tessik Help");
    fire("Help", "Report a Problem…");
    fire("Help", "Reveal Library in File Manager");
    // The order of opening is the order of firing, and the count is asserted first because the
    // lines below index the list.
    ASSERT_EQ(workspace.opened.size(), 3);
    EXPECT_EQ(workspace.opened[0], Links::help());
    EXPECT_EQ(workspace.opened[0].path(), "/docs");
    EXPECT_EQ(workspace.opened[1].scheme(), "mailto");
    // The folder revealed is the one the store was opened on, passed as a file URL.
    EXPECT_EQ(workspace.opened[2], QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(Links::shortcuts().path(), "/docs/keyboard-shortcuts");
    EXPECT_EQ(Links::shortcuts().host(), Links::site().host());
}

} // namespace
} // namespace tessik

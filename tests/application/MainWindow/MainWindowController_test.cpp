// The library window on the virtual display with openbox: where it opens, its
// size limits, restoring it, the inspector column, Undo, drop and paste.

#include "MainWindow/InspectorPane.h"
#include "MainWindow/InspectorRules.h"
#include "MainWindow/Pages.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Toolbar.h"
#include "MainWindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QWindow>

namespace tessik::mainwindowtest {
namespace {

// Returns the full path of the written file. The QFile is local, so it is flushed and closed on
// return, before a caller hands the path to the window.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// Writes a small picture that really decodes, in contrast to a file that merely has an image's
// name.
QString writePNG(const QTemporaryDir& dir, const QString& name) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Plays a whole drop and returns true if both the enter and the drop were accepted. Empty
// arguments are left out of the data, so the target sees just the formats a test means to offer.
// The data dies on return, so a target that does its work later must have copied what it needs.
bool dropFiles(QWidget& target, const QList<QUrl>& urls, const QString& text = {}) {
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // Qt sends no drop to a widget that refused the enter, so the helper stops here as a real drag
    // would.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST_F(WindowTest, FirstShowFillsTheScreenAndTheNextStartRestoresTheSavedFrame) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    // The window manager places the window in its own time, so the geometry is waited for. The
    // frame is compared, not the content, because the title bar takes part of the screen too.
    EXPECT_TRUE(testing::waitUntil([this] { return near(window().frameGeometry(), available()); }))
        << window().frameGeometry().x() << "," << window().frameGeometry().y() << " "
        << window().frameGeometry().width() << "x" << window().frameGeometry().height();

    // A frame unlike the one a first showing gives, so that the second start cannot pass by
    // filling the screen again.
    ASSERT_TRUE(place(QRect(120, 90, 900, 600)));
    const QRect frame = window().geometry();
    // The frame has to be saved while the window still exists, since the next line destroys the
    // controller. The second controller then knows it from what was stored and from nothing else.
    controller->saveFrame();
    controller.reset();

    open().show();
    ASSERT_TRUE(shownAndExposed());
    EXPECT_TRUE(testing::waitUntil([&] { return near(window().geometry(), frame); }));
}

TEST_F(WindowTest, TheContentKeepsItsMinimumSize) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    // Below the minimum in both directions, so both limits are put to the test.
    window().resize(200, 150);
    QCoreApplication::processEvents();
    EXPECT_GE(window().width(), 640);
    EXPECT_GE(controller->viewForTesting()->height(), 400);
    // The minimum of 400 is for the content alone. With a toolbar 40 high, for example, the window
    // could not be lower than 440.
    EXPECT_GE(window().height(), 400 + window().findChild<QToolBar*>()->height());
}

TEST_F(WindowTest, ShowingAMinimisedWindowRestoresAndRaisesIt) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    window().showMinimized();
    // Minimising is up to the window manager, so the test waits for it; showing the window too
    // early would prove nothing.
    ASSERT_TRUE(testing::waitUntil([this] { return window().isMinimized(); }));
    // No route is asked for here: the call just has to bring the window back.
    controller->show(std::nullopt);
    // Both conditions count: a window can have lost its minimised state and still not be on the
    // screen.
    EXPECT_TRUE(testing::waitUntil(
        [this] { return !window().isMinimized() && window().windowHandle()->isExposed(); }));

    // Hidden (closed) comes back too, on the page asked for.
    window().close();
    ASSERT_FALSE(window().isVisible());
    // This time a route goes with the call, and it has to be applied to a window that was closed
    // and not minimised.
    controller->show(MainWindowRoute::scale());
    EXPECT_TRUE(shownAndExposed());
    EXPECT_EQ(model().route(), MainWindowRoute::scale());
}

TEST_F(WindowTest, TheInspectorColumnNeedsWidthARouteAndTheUsersWish) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    DetailColumn* detail = controller->viewForTesting()->detail();
    // The first showing fills the screen, so the window returns to its normal state before it is
    // given a size.
    window().showNormal();
    window().resize(1200, 700);
    // The sidebar takes part of the 1200, so it is the width of the detail column that is waited
    // for, not that of the window.
    ASSERT_TRUE(testing::waitUntil([&] { return detail->width() >= 900; }));
    EXPECT_TRUE(detail->inspectorVisibleForTesting());

    model().setRoute(MainWindowRoute::scale());
    // The scale page has no inspector, so the column goes and its button is disabled, while the
    // user's wish stays as it was.
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    EXPECT_FALSE(controller->toolbarForTesting()->inspectorButtonForTesting()->isEnabled());
    model().setRoute(std::nullopt);
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    EXPECT_FALSE(controller->toolbarForTesting()->layoutButtonForTesting()->isEnabled());
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    // The column comes back with the palette page without a press of the button, because the wish
    // for it was never withdrawn.
    model().setRoute(MainWindowRoute::palette(palette.id));
    EXPECT_TRUE(detail->inspectorVisibleForTesting());
    controller->toolbarForTesting()->inspectorButtonForTesting()->trigger();
    // The wish and the reported visibility change as soon as the button is pressed. The widget
    // itself stays visible until it has slid out, which is why the next check on it waits.
    EXPECT_FALSE(model().inspectorShown());
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    EXPECT_TRUE(
        testing::waitUntil([&] { return !detail->inspectorForTesting()->isVisible(); })); // after sliding out
    controller->toolbarForTesting()->inspectorButtonForTesting()->trigger();
    EXPECT_TRUE(detail->inspectorVisibleForTesting());
    EXPECT_TRUE(detail->inspectorForTesting()->isVisible());
    // It slides in over the page, which makes room for it once it is in.
    EXPECT_GT(detail->inspectorForTesting()->x(), detail->width() - 340);
    EXPECT_EQ(detail->pageForTesting()->width(), detail->width());
    EXPECT_TRUE(
        testing::waitUntil([&] { return detail->inspectorForTesting()->x() == detail->width() - 340; }));
    // With a detail column 900 wide, the inspector comes to rest at x = 560 with a width of 340,
    // and the page becomes 559 wide, one pixel short of it.
    EXPECT_TRUE(
        testing::waitUntil([&] { return detail->pageForTesting()->width() == detail->width() - 341; }));
    EXPECT_EQ(detail->inspectorForTesting()->width(), 340);

    // Narrowing hides the column without changing what the user asked for.
    window().resize(800, 700);
    ASSERT_TRUE(testing::waitUntil([&] { return detail->width() < 700; }));
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    // Lack of room and the user's wish are kept apart; if narrowing cleared the wish, widening
    // could not bring the column back.
    EXPECT_TRUE(model().inspectorShown());
    // There the button calls it over the page, which keeps its whole width,
    // and sends it away again; so does Escape in it, the keyboard going back
    // where it was.
    controller->toolbarForTesting()->inspectorButtonForTesting()->trigger();
    EXPECT_EQ(detail->inspectorPlacementForTesting(), InspectorRules::Placement::overPage);
    // The inspector comes to rest at the same place as before, but the page gives up no width for
    // it.
    EXPECT_TRUE(testing::waitUntil([&] {
        return detail->inspectorForTesting()->x() == detail->width() - 340 &&
               detail->pageForTesting()->width() == detail->width();
    }));
    controller->toolbarForTesting()->inspectorButtonForTesting()->trigger();
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    EXPECT_TRUE(testing::waitUntil([&] { return !detail->inspectorForTesting()->isVisible(); }));
    // In a narrow window the button opens and closes the overlay and leaves the wish alone,
    // whereas in a wide one the same button changes the wish.
    EXPECT_TRUE(model().inspectorShown());
    QWidget* sidebarList = controller->viewForTesting()->findChild<Sidebar*>()->listForTesting();
    // The focus starts on a known widget, so that the check after Escape can tell whether it went
    // back there.
    sidebarList->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarList->hasFocus(); }));
    controller->toolbarForTesting()->inspectorButtonForTesting()->trigger();
    ASSERT_TRUE(detail->inspectorForTesting()->isVisible());
    detail->inspectorForTesting()->setFocus();
    // The key goes to whatever widget has the focus by now, which may be one inside the inspector
    // and not the pane itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(detail->inspectorVisibleForTesting());
    EXPECT_TRUE(sidebarList->hasFocus());
    // Widening shows the column beside the page again.
    window().resize(1200, 700);
    EXPECT_TRUE(testing::waitUntil([&] { return detail->inspectorVisibleForTesting(); }));
    // With the width back the column takes its place next to the page, not over it, although its
    // last use was as an overlay.
    EXPECT_EQ(detail->inspectorPlacementForTesting(), InspectorRules::Placement::beside);
}

// Most launches never open the library window: it is built on its first showing.
TEST_F(WindowTest, TheWindowIsBuiltOnItsFirstShowing) {
    MainWindowController& windowController = open();
    // Opening makes the controller and its model but no window. Both accessors give null until
    // show() has run, so callers have to allow for that.
    EXPECT_EQ(windowController.libraryWindowForTesting(), nullptr);
    EXPECT_EQ(windowController.toolbarForTesting(), nullptr);
    windowController.show();
    ASSERT_NE(windowController.libraryWindowForTesting(), nullptr);
    EXPECT_TRUE(shownAndExposed());
}

// A palette's name field asked for before the window exists (the menu's
// "New Palette" with no library window yet) opens, focused, once it is built.
TEST_F(WindowTest, ANameFieldAskedForBeforeTheWindowIsBuiltOpensWithIt) {
    const Palette palette = library->addPalette(QStringLiteral("New palette"));
    MainWindowController& windowController = open();
    // The request is stored in the model while there is no sidebar to act on it; the sidebar finds
    // it there when show() builds the window.
    windowController.model().setRenameRequest(palette.id);
    windowController.show(MainWindowRoute::palette(palette.id));
    auto* sidebar = windowController.viewForTesting()->findChild<Sidebar*>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), palette.id);
    // Taking up the request clears it, so that a later refresh does not open the field a second
    // time.
    EXPECT_FALSE(windowController.model().renameRequest());
    // The field may be open before it has the focus, so the test waits for both and checks for
    // null first.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return sidebar->renameField() && QApplication::focusWidget() == sidebar->renameField(); }));
    // It keeps the focus once the window has settled.
    testing::nextEventLoopPass();
    // Checked again a turn later, since work still queued from the showing could take the focus
    // away.
    EXPECT_EQ(QApplication::focusWidget(), sidebar->renameField());
}

// The first frame goes out with the inspector column in place but empty; its
// content follows on the next turn, or at once when a change needs it.
TEST_F(WindowTest, TheInspectorsContentFollowsTheFirstFrameOrComesWhenNeeded) {
    open().show();
    InspectorPane* inspector = controller->viewForTesting()->detail()->inspectorForTesting();
    // No event has been processed since show(), so no frame can have gone out and the pane has to
    // be empty still.
    EXPECT_FALSE(inspector->contentBuiltForTesting());
    EXPECT_EQ(inspector->findChild<QWidget*>(QStringLiteral("inspector.empty")), nullptr);
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(testing::waitUntil([&] { return inspector->contentBuiltForTesting(); }));
    // No route has been chosen and nothing is selected, so the pane shows its empty state for the
    // history.
    EXPECT_EQ(inspector->shownForTesting().kind, InspectorRules::Content::Kind::noHistorySelection);
    auto* empty = inspector->findChild<QWidget*>(QStringLiteral("inspector.empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(testing::waitUntil([&] { return empty->isVisible(); }));
    screenshot(QStringLiteral("library-window-first-frame-settled.png"));

    // A selection made before the first frame is shown at once.
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    // Destroys the first window, and with it the pane that inspector points to. The pointer must
    // not be used again until it is assigned from the new controller below.
    controller.reset();
    open();
    model().setRoute(MainWindowRoute::palette(palette.id));
    controller->show();
    inspector = controller->viewForTesting()->detail()->inspectorForTesting();
    EXPECT_FALSE(inspector->contentBuiltForTesting());
    // The id matches no swatch in the library. Changing the selection is still enough to build the
    // content at once, but what it shows is the state for a palette with nothing selected.
    model().setSelectedSwatchIDs({QUuid::createUuid()});
    EXPECT_TRUE(inspector->contentBuiltForTesting());
    EXPECT_EQ(inspector->shownForTesting().kind, InspectorRules::Content::Kind::noPaletteSelection);
}

// A first launch maps the window before the launch sequence and builds its
// content into it: the first frame has all of it, and content built after a
// first frame (the library still being read) still gets the inspector's.
TEST_F(WindowTest, AnEarlyWindowIsTakenOverAndItsContentIsInItsFirstFrame) {
    // Works without a controller: it needs the stored defaults and nothing else, and the caller
    // owns the window until a controller adopts it.
    std::unique_ptr<LibraryWindow> early = MainWindowController::showEarly(state->defaults());
    ASSERT_TRUE(early->isVisible());
    EXPECT_EQ(early->windowTitle(), QStringLiteral("Tessik"));
    // Ownership moves to the controller, and early is empty from here on.
    open().adoptWindow(std::move(early));
    controller->show();
    // Shown before the event loop could paint: nothing waits for a later turn.
    EXPECT_TRUE(controller->viewForTesting()->isVisible());
    EXPECT_TRUE(controller->toolbarForTesting()->bar()->isVisible());
    ASSERT_TRUE(shownAndExposed());
    EXPECT_TRUE(testing::waitUntil([this] {
        return controller->viewForTesting()->detail()->inspectorForTesting()->contentBuiltForTesting();
    }));
    EXPECT_TRUE(testing::waitUntil([this] { return near(window().frameGeometry(), available()); }));
    screenshot(QStringLiteral("library-window-early-first-frame.png"));

    // Now the other order: the adopted window gets its first frame while it is still without
    // content.
    controller.reset();
    open().adoptWindow(MainWindowController::showEarly(state->defaults()));
    bool firstFrame = false;
    // Connected before events are processed, so the signal cannot slip past the test.
    QObject::connect(controller.get(), &MainWindowController::firstFrameShown, [&] { firstFrame = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return firstFrame; }));
    controller->show();
    // There is no first frame left to wait for, so the inspector's content has to be there as soon
    // as show() returns.
    EXPECT_TRUE(controller->viewForTesting()->detail()->inspectorForTesting()->contentBuiltForTesting());
}

TEST_F(WindowTest, TheLayoutButtonNamesTheLayoutItSwitchesTo) {
    // The toolbar is built with the window, on its first showing.
    open().show();
    QAction* layout = controller->toolbarForTesting()->layoutButtonForTesting();
    // The text names the layout a press leads to and not the current one: in the grid it offers
    // the list, and after the press the grid.
    EXPECT_EQ(layout->text(), QStringLiteral("View as list"));
    layout->trigger();
    EXPECT_EQ(model().swatchLayout(), SwatchLayout::list);
    EXPECT_EQ(layout->text(), QStringLiteral("View as grid"));
    EXPECT_EQ(layout->toolTip(), QStringLiteral("View as grid"));
    controller->toolbarForTesting()->sidebarButtonForTesting()->trigger();
    EXPECT_EQ(model().columns(), ColumnVisibility::detailOnly);
    // isVisibleTo asks whether the sidebar is hidden within its parent, so the answer does not
    // depend on whether the window itself is on the screen yet.
    EXPECT_FALSE(controller->viewForTesting()->sidebar()->isVisibleTo(controller->viewForTesting()));
}

TEST_F(WindowTest, CtrlZInTheWindowUndoesTheLastLibraryStep) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    library->addPalette(QStringLiteral("Brand"));
    ASSERT_EQ(library->undoManager().undoActionName(), QStringLiteral("New Palette"));
    // Shortcuts are matched in the active window, so a key sent before activation would do
    // nothing.
    window().activateWindow();
    ASSERT_TRUE(testing::waitUntil([this] { return QApplication::activeWindow() == &window(); }));
    // Undo takes the count of palettes from 1 to 0, and the same key with Shift redoes the step,
    // back to 1.
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(library->palettes().isEmpty());
    QTest::keyClick(&window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(library->palettes().size(), 1);
}

TEST_F(WindowTest, ADroppedImageAsksForExtractionAndOtherFilesAreImported) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    // A picture that can be decoded, so the drop leads to a request for extraction and not to an
    // import.
    const QString png = writePNG(dir, QStringLiteral("sunset.png"));
    EXPECT_TRUE(dropFiles(window(), {QUrl::fromLocalFile(png)}));
    EXPECT_FALSE(model().extractRequest()); // handled on a later turn, outside the drop
    ASSERT_TRUE(testing::waitUntil([this] { return model().extractRequest().has_value(); }));
    // The request carries the bare file name for display and, separately, the full path for the
    // sheet to read.
    EXPECT_EQ(model().extractRequest()->imageName, QStringLiteral("sunset.png"));
    EXPECT_EQ(model().extractRequest()->source, ExtractRequest::Source::image);
    // The picture is decoded by the sheet, off the main thread.
    EXPECT_EQ(model().extractRequest()->imageFile, png);
    ASSERT_TRUE(controller->extractSheetForTesting());
    // Closing the sheet has to clear the request, since a request still waiting would hold up the
    // next one.
    controller->extractSheetForTesting()->reject();
    EXPECT_FALSE(model().extractRequest());

    const QString css =
        writeFile(dir, QStringLiteral("brand.css"), ":root { --brand: #ff5500; --ink: #112233; }");
    EXPECT_TRUE(dropFiles(window(), {QUrl::fromLocalFile(css)}));
    // Importing shows the palette it made, so the route is checked as well as the count.
    ASSERT_TRUE(testing::waitUntil([this] { return library->palettes().size() == 1; }));
    EXPECT_EQ(model().route(), MainWindowRoute::palette(library->palettes().first().id));
    EXPECT_FALSE(model().extractRequest());

    // A broken image file goes to the import, whose alert says it failed.
    const QString broken = writeFile(dir, QStringLiteral("broken.png"), "not a picture");
    // The name ends in .png but the bytes are no picture, so the ending alone must not lead to
    // extraction.
    EXPECT_TRUE(dropFiles(window(), {QUrl::fromLocalFile(broken)}));
    EXPECT_TRUE(testing::waitUntil([this] { return dialogs.alerts.size() == 1; }));
    EXPECT_FALSE(model().extractRequest());

    // Text and web addresses are refused.
    EXPECT_FALSE(dropFiles(window(), {}, QStringLiteral("#ff0000")));
    // The address ends like an image, but it is not a local file, and that decides.
    EXPECT_FALSE(dropFiles(window(), {QUrl(QStringLiteral("https://example.com/a.png"))}));
    // Lets work queued by the refused drops run before the count is checked. The one palette is
    // from the style sheet.
    QCoreApplication::processEvents();
    EXPECT_EQ(library->palettes().size(), 1);
}

TEST_F(WindowTest, PastedImagesAskForExtractionButPaletteFilesDoNot) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard takes ownership of the data, so the objects made below are never deleted here
    // and must not be used after another paste has replaced them.
    const auto paste = [&](QMimeData* data) {
        clipboard->setMimeData(data);
        window().paste();
    };

    auto* css = new QMimeData;
    css->setUrls(
        {QUrl::fromLocalFile(writeFile(dir, QStringLiteral("brand.css"), ":root { --a: #ff0000; }"))});
    paste(css);
    // Pasting a palette file neither asks for extraction nor imports it, so the library stays
    // empty.
    EXPECT_FALSE(model().extractRequest());
    EXPECT_TRUE(library->palettes().isEmpty());

    auto* screenshot = new QMimeData;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Pixels with no file behind them, which is why the request below has a general name and not a
    // file's.
    screenshot->setImageData(image);
    paste(screenshot);
    ASSERT_TRUE(model().extractRequest());
    EXPECT_EQ(model().extractRequest()->imageName, QStringLiteral("Pasted image"));

    // While a request waits, a paste changes nothing.
    const QUuid pending = model().extractRequest()->id;
    auto* file = new QMimeData;
    file->setUrls({QUrl::fromLocalFile(writePNG(dir, QStringLiteral("logo.png")))});
    paste(file);
    // Comparing ids shows that it is still the same request and not a new one that looks alike.
    EXPECT_EQ(model().extractRequest()->id, pending);
    model().setExtractRequest(std::nullopt);
    // The clipboard still holds the file that was ignored a moment ago. With no request pending,
    // the same paste is now accepted.
    window().paste();
    ASSERT_TRUE(model().extractRequest());
    EXPECT_EQ(model().extractRequest()->imageName, QStringLiteral("logo.png"));
    model().setExtractRequest(std::nullopt);
    // The clipboard belongs to the application and not to this test, so it is emptied for those
    // that follow.
    clipboard->clear();
}

TEST_F(WindowTest, ADoubleClickOnTheToolbarBackgroundFollowsTheDesktop) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    // A size well short of the screen, so that zooming and restoring both show up in the geometry.
    ASSERT_TRUE(place(QRect(100, 100, 900, 600)));
    QToolBar* bar = window().findChild<QToolBar*>();
    const QPoint background(bar->width() / 2, bar->height() / 2);
    // A button at this point would take the double click itself, so the test makes sure that the
    // middle of the bar is bare.
    ASSERT_EQ(bar->childAt(background), nullptr);

    std::optional<QString> preference = QStringLiteral("None");
    // The window asks this function for the preference. It captures the variable by reference, so
    // each assignment below holds for the double clicks after it.
    window().doubleClickPreference = [&] { return preference; };
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, background);
    QCoreApplication::processEvents();
    // With the preference at None the double click changes nothing; events are processed first so
    // that a late change would be seen.
    EXPECT_EQ(window().geometry().size(), QSize(900, 600));

    preference = std::nullopt; // zooms to fill the screen, then back
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, background);
    EXPECT_TRUE(testing::waitUntil([this] { return near(window().frameGeometry(), available()); }));
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, background);
    // The second double click has to bring back the exact size from before the zoom.
    EXPECT_TRUE(testing::waitUntil([this] { return window().geometry().size() == QSize(900, 600); }));

    // A double click on a button only presses the button.
    const QAction* layout = controller->toolbarForTesting()->layoutButtonForTesting();
    model().setRoute(MainWindowRoute::history());
    // With this preference, a double click that got through the button to the bar would minimise
    // the window, so a leak could be seen.
    preference = QStringLiteral("Minimize");
    // widgetForAction takes a non-const pointer, hence the cast; the action itself is not changed
    // by the lookup.
    QTest::mouseDClick(bar->widgetForAction(const_cast<QAction*>(layout)), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window().isMinimized());

    // The same preference on the background does minimise, which shows that the button was what
    // held it back before.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, background);
    EXPECT_TRUE(testing::waitUntil([this] { return window().isMinimized(); }));
}

TEST_F(WindowTest, EveryRouteHasItsPage) {
    open().show();
    ASSERT_TRUE(shownAndExposed());
    window().showNormal();
    window().resize(1200, 760);
    Palette palette = library->addPalette(QStringLiteral("Brand"));
    library->addSwatch(ColorValue::sRGB8(200, 30, 30), QStringLiteral("Red"), palette.id);
    struct Case {
        std::optional<MainWindowRoute> route;
        QString page;
        QString title;
        QString file;
    };
    // No route at all shows the history page, and a palette id the library does not know gives a
    // page of its own. The titles differ for the two generators, while the others keep the
    // application's name.
    for (const Case& c :
         {Case{MainWindowRoute::history(), "page.history", "Tessik", "route-history.png"},
          Case{std::nullopt, "page.history", "Tessik", "route-none.png"},
          Case{MainWindowRoute::palette(palette.id), "page.palette", "Tessik", "route-palette.png"},
          Case{MainWindowRoute::palette(QUuid::createUuid()), "page.paletteNotFound", "Tessik",
               "route-palette-not-found.png"},
          Case{MainWindowRoute::scale(), "page.scale", "Scale", "route-scale.png"},
          Case{MainWindowRoute::system(), "page.system", "Design System", "route-system.png"}}) {
        model().setRoute(c.route);
        // Read without a wait: setting the route has to exchange the page before it returns.
        EXPECT_EQ(controller->viewForTesting()->detail()->pageForTesting()->objectName(), c.page);
        EXPECT_EQ(window().windowTitle(), c.title);
        screenshot(c.file);
    }
    // The page of a palette that goes away turns into "Palette not found".
    model().setRoute(MainWindowRoute::palette(palette.id));
    // The route still names the deleted palette. The page must notice by itself, since nobody sets
    // a route here.
    library->deletePalette(palette.id);
    EXPECT_EQ(controller->viewForTesting()->detail()->pageForTesting()->objectName(),
              QStringLiteral("page.paletteNotFound"));
}

} // namespace
} // namespace tessik::mainwindowtest

namespace tessik::mainwindowtest {
namespace {

TEST_F(WindowTest, ShowingLeavesNoFieldInEditingAndTheExtractSheetOpensWhatItMade) {
    MainWindowController& windowController = open();
    // Holds the callback that the fake sheet is given, so the test can report a new palette
    // whenever it likes. The sheet function captures it by reference, so it has to outlive that
    // function's use.
    std::function<void(const Palette&)> created;
    MainWindowController::Sheets sheets;
    // Stands in for the real sheet: it keeps onCreate and returns a plain dialog. The parent it is
    // given owns the dialog.
    sheets.extract = [&](const ExtractRequest&, std::function<void(const Palette&)> onCreate,
                         QWidget* parent) {
        created = std::move(onCreate);
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("fakeExtractSheet"));
        return dialog;
    };
    // Set before the window is built and before a request arrives, so the fake is what the
    // controller opens.
    windowController.setSheets(std::move(sheets));
    windowController.show();
    ASSERT_TRUE(shownAndExposed());

    // A field with the focus when the window closes is not being edited when it comes back.
    auto* field = new QLineEdit(controller->viewForTesting());
    // A widget added to a parent that is already visible stays hidden until it is shown, and a
    // hidden field could not take the focus.
    field->show();
    field->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return window().focusWidget() == field; }));
    window().close();
    controller->show();
    ASSERT_TRUE(shownAndExposed());
    // The window remembers its focus widget while closed, so showing it again has to move the
    // focus off the field.
    EXPECT_TRUE(testing::waitUntil([&] { return window().focusWidget() != field; }));
    delete field;

    const Palette made = library->addPalette(QStringLiteral("From photo"));
    // Leaves a selection behind that belongs to no swatch, so that clearing it can be checked
    // below.
    model().setSelectedSwatchIDs({QUuid::createUuid()});
    // Placing the request in the model is enough to open the sheet, and it is there as soon as the
    // call returns.
    model().setExtractRequest(ExtractRequest{});
    ASSERT_TRUE(controller->extractSheetForTesting());
    EXPECT_EQ(controller->extractSheetForTesting()->objectName(), QStringLiteral("fakeExtractSheet"));
    // Reports the palette as a sheet would after making one. The route must follow, and the old
    // selection must go, as its ids mean nothing on the new page.
    created(made);
    EXPECT_EQ(model().route(), MainWindowRoute::palette(made.id));
    EXPECT_TRUE(model().selectedSwatchIDs().isEmpty());
    // The sheet is still open after its report, so it is closed here, and that clears the request.
    controller->extractSheetForTesting()->reject();
    EXPECT_FALSE(model().extractRequest());
}

TEST_F(WindowTest, ThePickButtonOnTheScalePageSetsTheBaseColour) {
    // The toolbar is built with the window, on its first showing.
    open().show();
    // The pick is answered by the sampler of the fixture, which hands back whatever next holds, so
    // no real screen is read.
    settings.setPickerMode(PickerMode::system);
    const ColorValue picked = ColorValue::sRGB8(12, 200, 90);
    sampler.next = picked;
    model().setRoute(MainWindowRoute::scale());
    EXPECT_EQ(controller->toolbarForTesting()->pickButtonForTesting()->toolTip(),
              QStringLiteral("Pick the base color from the screen"));
    controller->toolbarForTesting()->pickButtonForTesting()->trigger();
    EXPECT_TRUE(testing::waitUntil([&] { return model().generatorBase() == picked; }));
    // 0CC85A is the picked color in hex: 12 is 0C, 200 is C8 and 90 is 5A. A pick for the base
    // color must not reach the clipboard.
    EXPECT_FALSE(pasteboard.contents.contains(QStringLiteral("0CC85A"), Qt::CaseInsensitive));

    // Elsewhere a pick is an ordinary pick that copies.
    model().setRoute(MainWindowRoute::history());
    EXPECT_EQ(controller->toolbarForTesting()->pickButtonForTesting()->toolTip(),
              QStringLiteral("Pick a color from the screen"));
    // A second color, different from the first, so the last check can show that an ordinary pick
    // leaves the generator's base alone.
    sampler.next = ColorValue::sRGB8(1, 2, 3);
    controller->toolbarForTesting()->pickButtonForTesting()->trigger();
    // The pick arrives later than the press, so the write to the clipboard is waited for.
    EXPECT_TRUE(testing::waitUntil([&] { return pasteboard.writes > 0; }));
    EXPECT_EQ(model().generatorBase(), picked);
}

} // namespace
} // namespace tessik::mainwindowtest

/*
 * Builds six menus once and ties each item to a small handler, so that choosing an item or
 * pressing its shortcut ends in the same call. The constructor runs the build functions in bar
 * order, and each of them appends its menu to a shared list that fill() later hands to every
 * window's bar. Handlers hold pointers to the state, settings, library and hooks rather than
 * copies, and look up the active window or focused widget when they fire. Titles, check marks and
 * enabled states that can change are recomputed as the menu holding them opens.
 */
#include "MainMenu.h"

#include "Foundation/Links.h"

#include "Palettes/FileStore.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Updates/UpdaterController.h"
#include "Vision/ColorVision.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tessik {

// An empty key sequence gives an item without a shortcut. The handler runs from triggered, which
// Qt emits for a click and for the shortcut alike.
ActionItem::ActionItem(const QString& title, const QKeySequence& key, std::function<void()> handler_,
                       QObject* parent)
    : QAction(title, parent), handler(std::move(handler_)) {
    setShortcut(key);
    connect(this, &QAction::triggered, this, [this] { fire(); });
}

// Qt flips the mark of a checkable action before it emits triggered, so choosing the item already
// on would clear its mark. That lasts until validate() runs at the next opening and sets the mark
// from isOn again.
CheckedItem::CheckedItem(const QString& title, std::function<bool()> isOn_, std::function<void()> handler_,
                         QObject* parent)
    : QAction(title, parent), isOn(std::move(isOn_)), handler(std::move(handler_)) {
    setCheckable(true);
    connect(this, &QAction::triggered, this, [this] { fire(); });
}

// Without isOn the item shows unchecked. setChecked emits toggled but not triggered, so bringing
// the mark up to date never runs the handler.
void CheckedItem::validate() {
    setChecked(isOn && isOn());
}

namespace {

// The menu made by install(), or null. One constructed directly is not recorded here, and the
// destructor clears this only for the recorded one.
MainMenu* installedMenu = nullptr;

// Standard editing commands go to the widget with the keyboard focus, or the
// nearest of its parents that answers them, the way a responder chain would.
bool sendToFocusChain(const char* slotSignature, const char* slotName) {
    // indexOfMethod needs the full signature, such as "copy()", while invokeMethod takes the bare
    // name, so callers pass both and the two must match. The window itself is still asked before
    // the loop stops at it, so a command never passes from a dialog to the window that owns it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->metaObject()->indexOfMethod(slotSignature) >= 0) return QMetaObject::invokeMethod(w, slotName);
        if (w->isWindow()) break;
    }
    return false;
}

// Text fields keep their own undo history while they have the focus.
QWidget* focusedTextWidget() {
    // With no focused widget each cast of null gives null, so the result is null too and the
    // caller turns to the library's history.
    QWidget* w = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return w;
    return nullptr;
}

// The line edit answers for itself, while the two text editors are asked through their documents.
bool textCanUndo(QWidget* w, bool redo) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable();
    return false;
}

void textUndo(QWidget* w, bool redo) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        redo ? line->redo() : line->undo();
    else if (auto* text = qobject_cast<QTextEdit*>(w))
        redo ? text->redo() : text->undo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        redo ? plain->redo() : plain->undo();
}

// Null while no window of this application is active, which is why callers test it.
QWidget* activeWindow() {
    return QApplication::activeWindow();
}

// "Undo Rename Palette" keeps its Alt+U whatever the step is called; an
// ampersand of the step's own is shown as one.
QString withLeadingMnemonic(QString title) {
    // The doubling has to come before the mark is put in front, or the mark would be doubled as
    // well. "Undo Rename R&D" becomes "Undo Rename R&&D", then "&Undo Rename R&&D".
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QLatin1Char('&') + title;
}

// Each colour vision by its first letter, which differ.
QString viewAsTitle(ColorVision vision) {
    return withLeadingMnemonic(displayName(vision));
}

} // namespace

// Arguments of a later call are ignored: the menus stay bound to the objects of the first. The
// application object is the parent and so owns the result.
MainMenu& MainMenu::install(AppState& state, AppSettings& settings, Library& library, Actions actions) {
    if (!installedMenu) installedMenu = new MainMenu(state, settings, library, std::move(actions), qApp);
    return *installedMenu;
}

// The order of these calls is the order of the menus in every bar, as each appends to menuList.
MainMenu::MainMenu(AppState& state_, AppSettings& settings_, Library& library_, Actions actions_,
                   QObject* parent)
    : QObject(parent), state(state_), settings(settings_), library(library_), actions(std::move(actions_)) {
    buildApplicationMenu();
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildWindowMenu();
    buildHelpMenu();
}

// The View As menu is deleted by itself because it is not in menuList, and adding it to the View
// menu did not hand over ownership. The items go with their menus, which are their parents.
MainMenu::~MainMenu() {
    if (installedMenu == this) installedMenu = nullptr;
    delete viewAs;
    qDeleteAll(menuList);
}

// The list is what owns the menu: the destructor deletes what is in it, so a menu made elsewhere
// needs its own delete.
QMenu* MainMenu::addMenu(const QString& title) {
    // Menus have no parent widget: every window's menu bar shows the same ones.
    auto* menu = new QMenu(title);
    menuList.append(menu);
    return menu;
}

// The menu becomes the item's parent and deletes it. Callers keep the returned pointer when the
// title or enabled state changes later.
ActionItem* MainMenu::add(QMenu* menu, const QString& title, const QKeySequence& key,
                          std::function<void()> handler) {
    auto* item = new ActionItem(title, key, std::move(handler), menu);
    menu->addAction(item);
    return item;
}

// Searches the top-level menus alone, so "View As" is not found here. The match is exact, and null
// means no such title.
QMenu* MainMenu::menuForTesting(const QString& title) const {
    for (QMenu* m : menuList)
        if (withoutMnemonic(m->title()) == title) return m;
    return nullptr;
}

QString MainMenu::withoutMnemonic(const QString& title) {
    QString plain;
    plain.reserve(title.size());
    // The step inside the condition skips the mark, and the character after it is copied whatever
    // it is. "&File" gives "File", "R&&D" gives "R&D", and a lone ampersand at the end is dropped.
    for (qsizetype i = 0; i < title.size(); ++i) {
        // "&&" stands for an ampersand; a single one marks the next letter.
        if (title[i] == QLatin1Char('&') && ++i == title.size()) break;
        plain += title[i];
    }
    return plain;
}

// A menu bar does not take ownership of a menu added this way, so a window can close without
// taking the shared menus along.
void MainMenu::fill(QMenuBar* bar) const {
    for (QMenu* m : menuList)
        bar->addMenu(m);
}

void MainMenu::buildApplicationMenu() {
    QMenu* m = addMenu(QStringLiteral("&Tessik"));
    AppState* s = &state;
    add(m, QStringLiteral("&About Tessik"), {}, [s] {
        if (s->showSettings) s->showSettings(SettingsTab::about);
    });
    add(m, QStringLiteral("Check for &Updates…"), {}, [] {
        if (UpdaterController* updater = UpdaterController::shared()) updater->checkForUpdates();
    });
    m->addSeparator();
    add(m, QStringLiteral("&Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [s] {
        if (s->showSettings) s->showSettings(std::nullopt);
    });
    m->addSeparator();
    // Unlike the other items, this one works with its command unset: it then ends the event loop
    // directly.
    add(m, QStringLiteral("&Quit Tessik"), QKeySequence(Qt::CTRL | Qt::Key_Q), [s] {
        if (s->quit)
            s->quit();
        else
            QCoreApplication::quit();
    });
}

void MainMenu::buildFileMenu() {
    QMenu* m = addMenu(QStringLiteral("&File"));
    AppState* s = &state;
    Library* lib = &library;
    // Points at the member, not at the constructor's parameter, which has been moved from. The
    // handlers keep this pointer as long as the menu lives.
    const Actions* hooks = &actions;
    add(m, QStringLiteral("&Pick Color"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [hooks] {
        if (hooks->startPicking) hooks->startPicking();
    });
    // The window is shown before the rename is asked for, since the name field is in its sidebar.
    // A null id still shows the window but starts no rename.
    add(m, QStringLiteral("&New Palette"), QKeySequence(Qt::CTRL | Qt::Key_N), [s, lib, hooks] {
        const Palette palette = lib->addPalette(QStringLiteral("New palette"));
        if (s->showMainWindow) s->showMainWindow(MainWindowRoute::palette(palette.id));
        // The new row opens with its name field, like the sidebar's own "New Palette".
        if (hooks->renamePalette && !palette.id.isNull()) hooks->renamePalette(palette.id);
    });
    add(m, QStringLiteral("New Palette from Image, Camera or &Website…"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [s] {
            if (s->showExtract) s->showExtract(ExtractRequest{});
        });
    m->addSeparator();
    add(m, QStringLiteral("&Import Palette…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), [hooks] {
        if (hooks->importPalettesFromPanel) hooks->importPalettesFromPanel();
    });
    add(m, QStringLiteral("&Export Palette…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [s] {
        if (s->exportCurrent) s->exportCurrent();
    });
    m->addSeparator();
    add(m, QStringLiteral("&Delete Palette…"), QKeySequence(Qt::CTRL | Qt::Key_Backspace), [s] {
        if (s->deleteCurrentPalette) s->deleteCurrentPalette();
    });
    m->addSeparator();
    add(m, QStringLiteral("&Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* w = activeWindow()) w->close();
    });
}

void MainMenu::buildEditMenu() {
    QMenu* m = addMenu(QStringLiteral("&Edit"));
    Library* lib = &library;
    // A focused text field takes the command even when it has nothing to undo, so the key never
    // reaches past it to change the library.
    undoItem = add(m, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [lib] {
        if (QWidget* text = focusedTextWidget())
            textUndo(text, false);
        else
            lib->undoManager().undo();
    });
    redoItem = add(m, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [lib] {
        if (QWidget* text = focusedTextWidget())
            textUndo(text, true);
        else
            lib->undoManager().redo();
    });
    m->addSeparator();
    add(m, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
        [] { sendToFocusChain("cut()", "cut"); });
    add(m, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
        [] { sendToFocusChain("copy()", "copy"); });
    add(m, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
        [] { sendToFocusChain("paste()", "paste"); });
    add(m, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [] { sendToFocusChain("selectAll()", "selectAll"); });
    // Refreshing may disable the two items, and Qt does not fire the shortcut of a disabled
    // action. Hence the pair of connections: state is set on opening and lifted on closing.
    connect(m, &QMenu::aboutToShow, this, &MainMenu::refreshEditMenu);
    // Outside the open menu the keys must always reach the handlers, which
    // do nothing when there is nothing to undo.
    connect(m, &QMenu::aboutToHide, this, [this] {
        undoItem->setEnabled(true);
        redoItem->setEnabled(true);
    });
}

void MainMenu::refreshEditMenu() {
    if (QWidget* text = focusedTextWidget()) {
        // The plain titles replace a step name, such as "Undo Rename Palette", that an earlier
        // opening may have left.
        undoItem->setText(QStringLiteral("&Undo"));
        redoItem->setText(QStringLiteral("&Redo"));
        undoItem->setEnabled(textCanUndo(text, false));
        redoItem->setEnabled(textCanUndo(text, true));
        return;
    }
    const UndoManager& undo = library.undoManager();
    undoItem->setText(withLeadingMnemonic(undo.undoMenuItemTitle()));
    redoItem->setText(withLeadingMnemonic(undo.redoMenuItemTitle()));
    undoItem->setEnabled(undo.canUndo());
    redoItem->setEnabled(undo.canRedo());
}

void MainMenu::buildViewMenu() {
    QMenu* m = addMenu(QStringLiteral("&View"));
    AppState* s = &state;
    // Makes a handler that keeps its own copy of the route and the state pointer, so it outlives
    // this function.
    const auto show = [s](MainWindowRoute route) {
        return [s, route] {
            if (s->showMainWindow) s->showMainWindow(route);
        };
    };
    // Steps of 1 and -1 zoom in and out, and 0 stands for the actual size.
    const auto zoom = [s](int step) {
        return [s, step] {
            if (s->zoomSwatches) s->zoomSwatches(step);
        };
    };
    add(m, QStringLiteral("&Library"), QKeySequence(Qt::CTRL | Qt::Key_1), show(MainWindowRoute::history()));
    add(m, QStringLiteral("&Scale"), QKeySequence(Qt::CTRL | Qt::Key_2), show(MainWindowRoute::scale()));
    add(m, QStringLiteral("&Design System"), QKeySequence(Qt::CTRL | Qt::Key_3),
        show(MainWindowRoute::system()));
    m->addSeparator();
    add(m, QStringLiteral("&Toggle Color Dock"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [s] {
        if (s->toggleDock) s->toggleDock();
    });
    m->addSeparator();
    add(m, QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus), zoom(1));
    add(m, QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), zoom(-1));
    add(m, QStringLiteral("&Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0), zoom(0));
    m->addSeparator();

    // Made without a parent and kept in a member, because the destructor has to delete it.
    viewAs = new QMenu(QStringLiteral("&View As"));
    AppSettings* prefs = &settings;
    for (const ColorVision vision : allColorVisions()) {
        viewAs->addAction(new CheckedItem(
            viewAsTitle(vision), [prefs, vision] { return prefs->visionSimulation() == vision; },
            [prefs, vision] { prefs->setVisionSimulation(vision); }, viewAs));
    }
    connect(viewAs, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : viewAs->actions())
            if (auto* item = qobject_cast<CheckedItem*>(a)) item->validate();
    });
    m->addMenu(viewAs);
}

void MainMenu::buildWindowMenu() {
    QMenu* m = addMenu(QStringLiteral("&Window"));
    add(m, QStringLiteral("&Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {
        if (QWidget* w = activeWindow()) w->showMinimized();
    });
    add(m, QStringLiteral("&Zoom"), {}, [] {
        if (QWidget* w = activeWindow()) w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    // The handler asks the window for its state rather than reading the title, so the shortcut
    // toggles correctly even if the menu was never opened and the title is out of date.
    fullScreenItem =
        add(m, QStringLiteral("Enter &Full Screen"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F), [] {
            if (QWidget* w = activeWindow()) w->isFullScreen() ? w->showNormal() : w->showFullScreen();
        });
    m->addSeparator();
    add(m, QStringLiteral("&Bring All to Front"), {}, [] {
        QWidget* active = activeWindow();
        // The type test keeps dialogs, tool windows and popups out, and hidden or minimized
        // windows are left as they are.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w != active && w->windowType() == Qt::Window)
                w->raise();
        // The window in use stays on top of the others.
        if (active) active->raise();
    });
    connect(m, &QMenu::aboutToShow, this, &MainMenu::refreshWindowMenu);
}

// With no active window the title falls back to "Enter".
void MainMenu::refreshWindowMenu() {
    const QWidget* w = activeWindow();
    fullScreenItem->setText(w && w->isFullScreen() ? QStringLiteral("Exit &Full Screen")
                                                   : QStringLiteral("Enter &Full Screen"));
}

void MainMenu::buildHelpMenu() {
    QMenu* m = addMenu(QStringLiteral("&Help"));
    AppState* s = &state;
    Library* lib = &library;
    add(m, QStringLiteral("Tessik &Help"), QKeySequence(Qt::CTRL | Qt::Key_Question),
        [] { openURLOrExplain(Workspace::shared(), Links::help()); });
    add(m, QStringLiteral("&Report a Problem…"), {},
        [] { openURLOrExplain(Workspace::shared(), Links::support()); });
    m->addSeparator();
    add(m, QStringLiteral("&Keyboard Shortcuts"), {}, [s] {
        if (s->showSettings) s->showSettings(SettingsTab::shortcuts);
    });
    // The folder is asked for when the item fires, and its local path is turned into a file URL
    // for the opener.
    add(m, QStringLiteral("Reveal &Library in File Manager"), {},
        [lib] { openURLOrExplain(Workspace::shared(), QUrl::fromLocalFile(lib->store().baseURL())); });
}

} // namespace tessik

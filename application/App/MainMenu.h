#pragma once

#include "Foundation/Links.h"

// The application's menus. X11 has no global menu bar, so the menus are one
// shared set of actions, made once at launch, that each titled window (the
// library and the settings window) shows in its own menu bar. Items run the
// command functions of AppState, read when the item fires, so the menu never
// holds a window controller. Key equivalents: command is Ctrl, option Alt,
// control Super.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>

class QMenu;
class QMenuBar;
class QWidget;

namespace tessik {

class AppSettings;
class AppState;
class Library;

// A menu item that runs its own handler; always enabled.
class ActionItem final : public QAction {
    Q_OBJECT
public:
    ActionItem(const QString& title, const QKeySequence& key, std::function<void()> handler,
               QObject* parent = nullptr);
    void fire() const {
        if (handler) handler();
    }

private:
    std::function<void()> handler;
};

// A menu item with a check mark that shows what isOn answers each time its
// menu opens, so nothing has to refresh it when the value changes elsewhere.
class CheckedItem final : public QAction {
    Q_OBJECT
public:
    CheckedItem(const QString& title, std::function<bool()> isOn, std::function<void()> handler,
                QObject* parent = nullptr);
    // Sets the check mark from isOn.
    void validate();
    void fire() const {
        if (handler) handler();
    }

private:
    std::function<bool()> isOn;
    std::function<void()> handler;
};

class MainMenu final : public QObject {
    Q_OBJECT
public:
    // Operations of the central state the menu runs, filled by the caller.
    // Unset ones make their items do nothing.
    struct Actions {
        std::function<void()> startPicking;            // with the picker mode of the preferences
        std::function<void()> importPalettesFromPanel; // the open panel and the import
        // Opens the palette's name field in the library window's sidebar, so
        // the name typed next names it.
        std::function<void(const QUuid& id)> renamePalette;
    };

    // Builds the menus once; later calls return the menus already built.
    // Everything passed must live for the whole run.
    static MainMenu& install(AppState& state, AppSettings& settings, Library& library, Actions actions);

    // Menus made over the given objects, for a window of its own and for tests.
    MainMenu(AppState& state, AppSettings& settings, Library& library, Actions actions,
             QObject* parent = nullptr);
    ~MainMenu() override;

    // Puts the six menus, in order, into a window's menu bar.
    void fill(QMenuBar* bar) const;

    // "Tessik", "File", "Edit", "View", "Window", "Help", each with its
    // Alt+letter ("&File"), as every item of them has.
    const QList<QMenu*>& menusForTesting() const { return menuList; }
    // The menu titled so, Alt+letter mark left out ("File").
    QMenu* menuForTesting(const QString& title) const;
    // A title as shown, its Alt+letter mark left out: "&File" is "File".
    static QString withoutMnemonic(const QString& title);
    QMenu* viewAsMenuForTesting() const { return viewAs; }

private:
    QMenu* addMenu(const QString& title);
    ActionItem* add(QMenu* menu, const QString& title, const QKeySequence& key,
                    std::function<void()> handler);
    void buildApplicationMenu();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildWindowMenu();
    void buildHelpMenu();
    void refreshEditMenu();
    void refreshWindowMenu();

    AppState& state;
    AppSettings& settings;
    Library& library;
    Actions actions;
    QList<QMenu*> menuList;
    QMenu* viewAs = nullptr;
    QAction* undoItem = nullptr;
    QAction* redoItem = nullptr;
    QAction* fullScreenItem = nullptr;
};

} // namespace tessik

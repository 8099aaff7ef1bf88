#pragma once

// The library's undo manager: two stacks of named groups of handlers.
// Running a group's handlers undoes it; whatever the handlers register while
// undoing forms the matching redo group (and while redoing, the undo group),
// so undo and redo alternate for as long as the handlers re-register their
// inverse. Everything registered during one pass of the event loop (outside
// an undo or redo) is one group, so a command that makes several changes is
// undone in one step. The pass's group closes when the event loop next runs
// (or at the next undo or redo). A new registration that is neither an undo
// nor a redo drops the redo stack. Levels are unlimited. Main thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace tessik {

class UndoManager final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);

    void registerUndo(Handler handler);
    // Names the group being formed: the one collecting an undo or redo, or
    // else the group on top of the undo stack.
    void setActionName(const QString& name);

    bool canUndo() const { return !undoStack.isEmpty() && mode == Mode::idle; }
    bool canRedo() const { return !redoStack.isEmpty() && mode == Mode::idle; }
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo " and the action name, or "Undo" alone for a group without name.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    qsizetype undoCountForTesting() const { return undoStack.size(); }
    qsizetype redoCountForTesting() const { return redoStack.size(); }

    // Do nothing when there is nothing to undo or redo, and from inside a
    // running undo or redo.
    void undo();
    void redo();
    bool isUndoing() const { return mode == Mode::undoing; }
    bool isRedoing() const { return mode == Mode::redoing; }

    void removeAllActions();

signals:
    // The stacks or a name changed: menus refresh their undo and redo items.
    void changed();

private:
    struct Group {
        QString name;
        QList<Handler> handlers;
    };
    enum class Mode { idle, undoing, redoing };

    void run(QList<Group>& from, QList<Group>& to, Mode as);
    // Files a registration into the pass's group when one is open, else as a
    // new group that stays open until the event loop runs again.
    void file(Handler handler);
    void closePass() { passOpen = false; }

    QList<Group> undoStack;
    QList<Group> redoStack;
    Group collecting; // inverse group being formed while undoing or redoing
    Mode mode = Mode::idle;
    bool passOpen = false; // the top undo group still takes this pass's registrations
};

} // namespace tessik

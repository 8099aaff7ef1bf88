#include "UndoManager.h"

#include <QTimer>

#include <utility>

namespace tessik {

namespace {

QString title(const QString& verb, const QString& name) {
    return name.isEmpty() ? verb : verb + QLatin1Char(' ') + name;
}

} // namespace

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

void UndoManager::registerUndo(Handler handler) {
    if (mode != Mode::idle) {
        collecting.handlers.append(std::move(handler));
        return;
    }
    redoStack.clear();
    file(std::move(handler));
}

void UndoManager::file(Handler handler) {
    if (passOpen && !undoStack.isEmpty()) {
        undoStack.last().handlers.append(std::move(handler));
    } else {
        undoStack.append(Group{QString(), {std::move(handler)}});
        passOpen = true;
        QTimer::singleShot(0, this, &UndoManager::closePass);
    }
    emit changed();
}

void UndoManager::setActionName(const QString& name) {
    if (mode != Mode::idle) {
        collecting.name = name;
    } else if (!undoStack.isEmpty()) {
        undoStack.last().name = name;
        emit changed();
    }
}

QString UndoManager::undoActionName() const {
    return undoStack.isEmpty() ? QString() : undoStack.last().name;
}

QString UndoManager::redoActionName() const {
    return redoStack.isEmpty() ? QString() : redoStack.last().name;
}

QString UndoManager::undoMenuItemTitle() const {
    return title(QStringLiteral("Undo"), undoActionName());
}

QString UndoManager::redoMenuItemTitle() const {
    return title(QStringLiteral("Redo"), redoActionName());
}

void UndoManager::undo() {
    closePass();
    if (canUndo()) run(undoStack, redoStack, Mode::undoing);
}

void UndoManager::redo() {
    closePass();
    if (canRedo()) run(redoStack, undoStack, Mode::redoing);
}

void UndoManager::run(QList<Group>& from, QList<Group>& to, Mode as) {
    Group group = from.takeLast();
    mode = as;
    // The inverse keeps the name unless a handler names it anew.
    collecting = Group{group.name, {}};
    // Restores the idle state and files the inverse even when a handler throws.
    struct Finish {
        UndoManager& manager;
        QList<Group>& to;
        ~Finish() {
            manager.mode = Mode::idle;
            Group inverse = std::exchange(manager.collecting, Group{});
            if (!inverse.handlers.isEmpty()) to.append(std::move(inverse));
            emit manager.changed();
        }
    } finish{*this, to};
    // Handlers run last-registered first, as the changes they undo were made.
    for (auto it = group.handlers.crbegin(); it != group.handlers.crend(); ++it)
        (*it)();
}

void UndoManager::removeAllActions() {
    closePass();
    undoStack.clear();
    redoStack.clear();
    emit changed();
}

} // namespace tessik

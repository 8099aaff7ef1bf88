#pragma once

// A sheet's own dialogs (the save panel, an open panel, an alert) run their
// own event loop, and whatever that loop delivers may close the sheet and
// ask for its deletion. Done there, the deletion would pull the sheet out
// from under the code still waiting for the dialog to answer. While a guard
// lives, the sheet's deferred deletion waits; it goes through once the last
// guard is gone. A sheet deleted outright (its window destroyed with it) is
// seen through alive(): the caller then touches nothing of it.

#include <QPointer>

class QObject;

namespace tessik {

class DialogGuard {
public:
    explicit DialogGuard(QObject* sheet);
    ~DialogGuard();
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;

    // The sheet still exists.
    bool alive() const { return !m_sheet.isNull(); }

private:
    QPointer<QObject> m_sheet;
    QPointer<QObject> m_hold; // the event filter, a child of the sheet
};

} // namespace tessik

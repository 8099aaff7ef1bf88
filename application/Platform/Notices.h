#pragma once

// Messages that tell the user about something that happened in the
// background and wait for no answer: a window over the others that does not
// take the focus, so typing elsewhere goes on, and that the user closes when
// read. A notice shown under the key of one still open takes its place, so a
// matter has at most one window. Tests install the double, which records
// what would have been shown.

#include "Platform/Dialogs.h"

#include <QList>
#include <QString>
#include <utility>

namespace tessik {

class Notices {
public:
    virtual ~Notices() = default;
    // Shows the alert's message, informative text and buttons (the buttons
    // only close it); returns at once.
    virtual void show(const QString& key, const Alert& notice) = 0;

    static Notices& shared();
    static void setSharedForTesting(Notices* override);
};

} // namespace tessik

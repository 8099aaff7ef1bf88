#pragma once

// The save panel: asks where to write a new file. Tests install a double
// that answers without a modal loop and records what it was asked.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tessik {

struct SaveFileRequest {
    QString title;           // the window's title
    QString proposedName;    // the name field's text
    QStringList nameFilters; // e.g. "JSON (*.json)"; the first one is chosen
    QString defaultSuffix;   // added when the typed name has none, e.g. "json"
};

class SaveFilePanel {
public:
    virtual ~SaveFilePanel() = default;
    // Runs the panel modally; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> run(const SaveFileRequest& request) = 0;

    static SaveFilePanel& shared();
    static void setSharedForTesting(SaveFilePanel* override); // nullptr restores the desktop's
};

} // namespace tessik

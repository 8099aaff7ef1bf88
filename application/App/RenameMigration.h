#pragma once

#include <QString>
#include <QStringList>

namespace tessik {

class UserDefaults;

// Carries the library folder and the preferences of the product's earlier
// bundle identifiers over to the current one, once per user. Runs first at
// launch, before anything reads the preferences or the library.
namespace RenameMigration {

// The earlier identifiers, in the order they are tried.
const QStringList& legacyBundleIDs();

// Where the library folders live.
struct Folders {
    // The folder holding one library folder per bundle identifier
    // (~/.local/share).
    QString support;
    // The current library folder: the data directory.
    QString current;

    // $XDG_DATA_HOME (~/.local/share) and the data directory of the running
    // application (TESSIK_DATA_DIR when set and not empty, else
    // <support>/<bundleID>).
    static Folders standard(const QString& bundleID);
};

// Sets "migratedBundleID" in defaults first, so it never runs twice. Then,
// for the first earlier identifier that left a folder or preferences: moves
// its library folder into the current one when the current one is missing or
// truly empty (a current folder that cannot be read counts as holding data
// and is never touched), and copies every legacy preference the current
// domain lacks. Failures are ignored.
void run(const QString& newBundleID, UserDefaults& defaults, const Folders& folders);
// As above with the standard folders.
void run(const QString& newBundleID, UserDefaults& defaults);
// Whether run has already happened for these preferences (it then does nothing).
bool isDone(UserDefaults& defaults);

} // namespace RenameMigration
} // namespace tessik

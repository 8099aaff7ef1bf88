#pragma once

// Showing a file in the desktop's file manager. Tests install a double that
// records the paths instead.

#include <QString>
#include <QStringList>

namespace tessik {

class FileManager {
public:
    virtual ~FileManager() = default;
    // Asks the file manager to open the file's folder with the file selected;
    // when no file manager answers, opens the folder in the desktop's program
    // for folders. Returns at once: the answer arrives later.
    virtual void showItem(const QString& path) = 0;

    static FileManager& shared();
    static void setSharedForTesting(FileManager* override); // nullptr restores the desktop's
};

} // namespace tessik

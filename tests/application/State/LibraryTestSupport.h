#pragma once

// A library over a temporary data folder, with a manual clock and save timer,
// so tests move time by hand and count the delayed saves; what a delayed
// save writes is on disk when the clock call returns.

#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"
#include "support/SettledSaveTimer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tessik::testing {

class LibraryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<FileStore> store = std::make_unique<FileStore>(dir.path());
    ManualClock clock;
    SettledSaveTimer* timer = nullptr; // owned by the library
    std::unique_ptr<Library> library;

    // A new library over the folder (the previous one, if any, goes first).
    // `contentsFollow`: the contents come later through adopt(), as when they are read ahead at launch.
    Library& open(int historyLimit = 200, Library::StarterFlag flag = {}, bool contentsFollow = false) {
        library.reset();
        Library::Services services = settledServices(clock, library, &timer);
        services.contentsFollow = contentsFollow;
        services.starterFlag = std::move(flag);
        library = std::make_unique<Library>(*store, historyLimit, std::move(services));
        return *library;
    }

    // A library whose contents come later and are taken in over turns the
    // test runs itself: each turn the library asks for lands in `slices`.
    Library& openInSlices(std::deque<std::function<void()>>& slices) {
        library.reset();
        Library::Services services = settledServices(clock, library, &timer);
        services.contentsFollow = true;
        services.nextSlice = [&slices](std::function<void()> slice) { slices.push_back(std::move(slice)); };
        library = std::make_unique<Library>(*store, 200, std::move(services));
        return *library;
    }

    QString fileOf(const QUuid& id) const { return store->palettePath(id); }
    bool hasFile(const QUuid& id) const { return QFileInfo::exists(fileOf(id)); }
    // Removes a palette's file so that a later write of it shows.
    void forget(const QUuid& id) const { QFile::remove(fileOf(id)); }
    int flushes() const { return timer->fireCount(); }

    static QString data(const QString& name) {
        return QStringLiteral(TESSIK_TEST_DATA_DIR "/library/") + name;
    }
    // A copy of a fixture in the temporary folder (for tests that change or
    // delete the source file).
    QString copyOf(const QString& name, const QString& as = QString()) const {
        const QString target = dir.filePath(as.isEmpty() ? name : as);
        QFile::remove(target);
        QFile::copy(data(name), target);
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }
    // The top-level palette with that id as the library has it now.
    Palette top(const QUuid& id) const { return *library->rootPalette(id); }
};

inline ColorValue rgb(int r, int g, int b) {
    return ColorValue::sRGB8(r, g, b);
}

} // namespace tessik::testing

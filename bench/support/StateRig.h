#pragma once

// What a benchmark of a window or panel over the app's state stands on:
// preferences in memory, a data folder of its own, and a clock that never
// moves, so a save held by it never fires. The benchmark makes the library
// (with the services it measures) and the state over it.
#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Palettes/FileStore.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QTemporaryDir>
#include <memory>

namespace tessik::bench {

struct StateRig {
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    QTemporaryDir dir;
    FileStore store{dir.path()};
    ManualClock heldClock;
    std::unique_ptr<Library> library;
    FakeWorkspace workspace;
    std::unique_ptr<AppState> state;
};

} // namespace tessik::bench

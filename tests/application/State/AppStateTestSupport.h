#pragma once

// The central state over doubles: preferences in memory, a library in a
// temporary folder, a scripted desktop, clipboard, colour sampler, capture
// permission and dialogs. The shared heads-up panel and sound engine record
// what they showed and played; the fixture clears both.

#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Palettes/FileStore.h"
#include "Picker/HUDPanel.h"
#include "Picker/Sounds.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeColorSampler.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakePickDesktop.h"
#include "Platform/FakeScreenCaptureAccess.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/Pasteboard.h"
#include "Platform/PickDesktop.h"
#include "Platform/ScreenCaptureAccess.h"
#include "Platform/ScreenCaptureDouble.h"
#include "Platform/SystemColorSampler.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "support/SettledSaveTimer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {

// Reaches the running loupe session, which the state keeps to itself.
class AppStateTestAccess {
public:
    static PickerSession* session(AppState& state) { return state.m_session.get(); }
};

namespace appstatetest {

inline const RunningApplication figma{QStringLiteral("com.figma.Desktop"), 0x100, 11};
inline const RunningApplication editor{QStringLiteral("org.gnome.TextEditor"), 0x200, 22};
inline const RunningApplication ourselves{ownBundleID(), 0x300, 33};

class AppStateTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    QTemporaryDir dir; // files for the test to hand over
    std::unique_ptr<QTemporaryDir> dataDir;
    std::unique_ptr<FileStore> store;
    ManualClock clock;
    std::unique_ptr<Library> library;

    FakeWorkspace workspace;
    MemoryPasteboard pasteboard;
    FakeColorSampler sampler;
    FakeScreenCaptureAccess access;
    FakeDialogs dialogs;
    // The loupe cannot read this screen unless a test says otherwise, so a
    // loupe pick falls back to the system sampler.
    ScreenCaptureDouble capture;
    FakePickDesktop pickDesktop;
    std::unique_ptr<AppState> state;

    void SetUp() override {
        Pasteboard::setSharedForTesting(&pasteboard);
        SystemColorSampler::setSharedForTesting(&sampler);
        ScreenCaptureAccess::setSharedForTesting(&access);
        Dialogs::setSharedForTesting(&dialogs);
        capture.contentError = QStringLiteral("no screen capture in tests");
        ScreenCapture::setSharedForTesting(&capture);
        PickDesktop::setSharedForTesting(&pickDesktop);
        Sounds::shared().played.clear();
        HUDPanel::shared().lastShown.reset();
        HUDPanel::shared().showCount = 0;
        openLibrary();
    }

    void TearDown() override {
        state.reset();
        library.reset();
        Pasteboard::setSharedForTesting(nullptr);
        SystemColorSampler::setSharedForTesting(nullptr);
        ScreenCaptureAccess::setSharedForTesting(nullptr);
        Dialogs::setSharedForTesting(nullptr);
        ScreenCapture::setSharedForTesting(nullptr);
        PickDesktop::setSharedForTesting(nullptr);
    }

    // A new, empty library in a data folder of its own.
    Library& openLibrary() {
        state.reset();
        library.reset();
        store.reset();
        dataDir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<FileStore>(dataDir->path());
        Library::Services services = testing::settledServices(clock, library);
        library = std::make_unique<Library>(*store, 200, std::move(services));
        return *library;
    }

    AppState& makeState() {
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        return *state;
    }

    // A top-level palette holding one named swatch, for token matching.
    void addPalette(const QString& paletteName, const QString& swatchName, const ColorValue& color) {
        const QDateTime at = clock.now();
        const Swatch swatch(QUuid::createUuid(), color, swatchName, QString(), at);
        library->insert(Palette(QUuid::createUuid(), paletteName, QString(), {swatch}, {}, at, at),
                        QStringLiteral("Add"));
    }

    static QList<Sounds::Event> soundsPlayed() {
        QList<Sounds::Event> events;
        for (const auto& [event, pack] : Sounds::shared().played)
            events.append(event);
        return events;
    }
    static int hudShows() { return HUDPanel::shared().showCount; }
    static const std::optional<HUDPanel::Content>& hud() { return HUDPanel::shared().lastShown; }
};

inline ColorValue srgb8(int r, int g, int b) {
    return ColorValue::sRGB8(r, g, b);
}

} // namespace appstatetest
} // namespace tessik

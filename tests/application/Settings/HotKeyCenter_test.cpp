/*
 * Checks how HotKeyCenter gives out ids, probes combinations and delivers presses, using a backend
 * double that holds one combination as taken. A press travels from the double to the center, which
 * calls the handler only in a later turn of the event loop. Tests therefore run processEvents
 * before they expect a call, and can change registrations between the press and its delivery.
 */
#include "Platform/HotKeyBackendDouble.h"
#include "Settings/HotKeyCenter.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace tessik {
namespace {

const KeyCombo pickKey{8, KeyCombo::option | KeyCombo::command};
const KeyCombo dockKey{2, KeyCombo::option | KeyCombo::command};
const KeyCombo takenKey{3, KeyCombo::command};

struct HotKeyCenterTest : ::testing::Test {
    HotKeyCenterTest() {
        auto made = std::make_unique<HotKeyBackendDouble>();
        // Take the pointer before the move: the center owns the double from then on, so backend is
        // valid only as long as center lives.
        backend = made.get();
        backend->taken.insert(takenKey);
        center = std::make_unique<HotKeyCenter>(std::move(made));
    }
    HotKeyBackendDouble* backend;
    std::unique_ptr<HotKeyCenter> center;
};

TEST_F(HotKeyCenterTest, ARefusedRegistrationUsesUpItsId) {
    EXPECT_EQ(center->registerHotKey(pickKey, [] {}), 1u);
    EXPECT_EQ(center->registerHotKey(takenKey, [] {}), std::nullopt);
    EXPECT_FALSE(center->isRegisteredForTesting(2));
    // The refusal used up id 2, so this success gets 3, while the backend holds just two grabs.
    EXPECT_EQ(center->registerHotKey(dockKey, [] {}), 3u);
    EXPECT_EQ(backend->grabbed.size(), 2);
}

TEST_F(HotKeyCenterTest, AvailabilityProbeTakesNoIdAndLeavesNothing) {
    EXPECT_TRUE(center->isAvailable(pickKey));
    EXPECT_FALSE(center->isAvailable(takenKey));
    EXPECT_EQ(center->nextIDForTesting(), 1u);
    EXPECT_TRUE(backend->grabbed.isEmpty());
}

TEST_F(HotKeyCenterTest, HandlerRunsOnTheMainThreadInALaterTurn) {
    int calls = 0;
    QThread* thread = nullptr;
    const auto id = center->registerHotKey(pickKey, [&] {
        ++calls;
        thread = QThread::currentThread();
    });
    ASSERT_TRUE(id);
    backend->press(*id);
    EXPECT_EQ(calls, 0) << "called from inside the backend's event handling";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(HotKeyCenterTest, KeyUnregisteredBeforeDispatchIsNotCalled) {
    int pickCalls = 0, dockCalls = 0;
    const auto pick = center->registerHotKey(pickKey, [&] { ++pickCalls; });
    const auto dock = center->registerHotKey(dockKey, [&] { ++dockCalls; });
    backend->press(*pick);
    backend->press(*dock);
    // Both presses are waiting by now, so this must drop the first call and leave the second
    // alone.
    center->unregisterHotKey(pick);
    QCoreApplication::processEvents();
    EXPECT_EQ(pickCalls, 0);
    EXPECT_EQ(dockCalls, 1);
    EXPECT_FALSE(backend->grabbed.contains(*pick));
}

TEST_F(HotKeyCenterTest, UnregisteringNothingOrAnUnknownIdChangesNothing) {
    const auto id = center->registerHotKey(pickKey, [] {});
    center->unregisterHotKey(std::nullopt);
    center->unregisterHotKey(99);
    EXPECT_TRUE(center->isRegisteredForTesting(*id));
    EXPECT_EQ(backend->grabbed.size(), 1);
    center->unregisterHotKey(id);
    // This id is already gone; repeating the call must do as little as the unknown 99 did.
    center->unregisterHotKey(id);
    EXPECT_FALSE(center->isRegisteredForTesting(*id));
    EXPECT_TRUE(backend->grabbed.isEmpty());
    // A press of an id without a handler is ignored.
    backend->press(*id);
    QCoreApplication::processEvents();
}

} // namespace
} // namespace tessik

// The library keeps the order palettes were made in, though the clock is set
// back (by hand, by the network) between them.

#include "Foundation/Clock.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tessik::testing {
namespace {

// A clock the test sets, backwards too.
class SettableClock final : public Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

QStringList names(const Library& library) {
    QStringList out;
    for (const Palette& palette : library.palettes())
        out.append(palette.name);
    return out;
}

TEST(LibraryOrder, PalettesComeBackInTheOrderMadeThoughTheClockWasSetBack) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    SettableClock clock;
    clock.at = QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0, 900), Qt::UTC);
    const auto open = [&] {
        Library::Services services;
        services.clock = &clock;
        return std::make_unique<Library>(store, 200, std::move(services));
    };
    {
        const auto first = open();
        first->addPalette("A");
        clock.at = clock.at.addMSecs(-600); // within A's second
        first->addPalette("B");
        clock.at = clock.at.addMSecs(-600); // into the second before
        first->addPalette("C");
        EXPECT_EQ(names(*first), (QStringList{"A", "B", "C"}));
    }                                   // written as it goes
    clock.at = clock.at.addSecs(-3600); // between launches
    {
        const auto second = open();
        EXPECT_EQ(names(*second), (QStringList{"A", "B", "C"}));
        second->addPalette("D");
    }
    EXPECT_EQ(names(*open()), (QStringList{"A", "B", "C", "D"}));
}

} // namespace
} // namespace tessik::testing

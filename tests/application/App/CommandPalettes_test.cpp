// Which URL commands the listener for later launches refuses for the
// palette they name.
#include "App/CommandPalettes.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

// Four ids with different fates: held is a palette at the top level, child a palette inside it,
// leftOut has a file that could not be read, and unknown appears nowhere in the library.
const QString held = QStringLiteral("6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B");
const QString child = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString leftOut = QStringLiteral("22222222-3333-4444-8555-666666666666");
const QString unknown = QStringLiteral("33333333-4444-4555-8666-777777777777");

// Hands over the palettes together with the files that could not be read, each as a path and a
// reason. The id of a left-out palette is found in its file's name. notes.json has no id in its
// name and so stands for a file that no link can point to.
void fill(CommandPalettes& palettes) {
    const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    const Palette inner(QUuid::fromString(child), QStringLiteral("Inner"), QString(), {}, {}, at, at);
    const Palette outer(QUuid::fromString(held), QStringLiteral("Outer"), QString(), {}, {inner}, at, at);
    palettes.set({outer}, {{QStringLiteral("/data/palettes/") + leftOut + QStringLiteral(".json"),
                            QString::fromLocal8Bit(std::strerror(EACCES))},
                           {QStringLiteral("/data/palettes/notes.json"), QStringLiteral("not JSON")}});
}

} // namespace

TEST(CommandPalettes, CommandsNamingAPaletteNotHeldAreRefusedWithWhy) {
    CommandPalettes palettes;
    fill(palettes);
    const struct {
        QString url;
        const char* refusal; // nullptr: taken
    } cases[] = {
        {"tessik://color/%23ff8800?palette=" + held, nullptr},
        {"tessik://color/%23ff8800?palette=" + child, nullptr},
        {"tessik://pick?palette=" + held.toLower(), nullptr},
        {"tessik://palette/" + held, nullptr},
        {"tessik://color/%23ff8800", nullptr},
        {"tessik://settings/library", nullptr},
        {"tessik://palette", nullptr},
        {"tessik://color/%23ff8800?palette=" + unknown,
         "the library holds no palette 33333333-4444-4555-8666-777777777777"},
        {"tessik://pick?palette=" + unknown,
         "the library holds no palette 33333333-4444-4555-8666-777777777777"},
        {"tessik://palette/" + unknown, "the library holds no palette 33333333-4444-4555-8666-777777777777"},
        {"tessik://color/%23ff8800?palette=" + leftOut,
         "the library holds no palette 22222222-3333-4444-8555-666666666666: its file "
         "22222222-3333-4444-8555-666666666666.json could not be read at launch (no permission to read it)"},
        {"tessik://color/%23ff8800?palette={" + held + "}", "the palette named is not a palette id"},
        {"tessik://color/%23ff8800?palette=" + QString(5000, u'x'), "the palette named is not a palette id"},
        {"tessik://color/%23ff8800?palette=", "the palette named is not a palette id"},
    };
    for (const auto& c : cases) {
        // The raw link goes in and either nothing or the reason comes out.
        const std::optional<QString> refusal = palettes.refusal(c.url);
        // value_or() lets a link taken by mistake show up as "(taken)" in the failure. Links are
        // cut to 100 characters there, because one of them carries 5000.
        if (c.refusal)
            EXPECT_EQ(refusal.value_or("(taken)"), QString::fromUtf8(c.refusal))
                << c.url.left(100).toStdString();
        else
            EXPECT_FALSE(refusal) << c.url.left(100).toStdString() << ": " << refusal->toStdString();
    }
}

// While the library is read nothing is known of its palettes: only what is
// no palette id at all is refused.
TEST(CommandPalettes, BeforeTheLibraryIsInOnlyWhatIsNoIdIsRefused) {
    // set() is not called on this object, so even the unknown id passes here, though the test
    // above refuses it.
    const CommandPalettes palettes;
    EXPECT_FALSE(palettes.refusal("tessik://color/%23ff8800?palette=" + unknown));
    EXPECT_EQ(palettes.refusal("tessik://color/%23ff8800?palette=brand"),
              std::optional<QString>("the palette named is not a palette id"));
}

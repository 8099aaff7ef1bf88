// Picks an earlier run could not save come back at launch; the newest pick
// of the history they join is the current colour then.
#include "AppStateTestSupport.h"
#include "Palettes/JSONCoding.h"
#include "State/LibraryRecovery.h"

#include <QFile>

using namespace tessik;
using namespace tessik::appstatetest;

namespace {
class AppStateRecoveryTest : public AppStateTest {
protected:
    QTemporaryDir preferences;
};
} // namespace

TEST_F(AppStateRecoveryTest, TheNewestPickThatCameBackIsCurrent) {
    for (bool contentsFollow : {false, true}) {
        SCOPED_TRACE(contentsFollow ? "the library read after the launch" : "the library read at the launch");
        openLibrary();
        const ColorValue saved = srgb8(10, 20, 30);
        const ColorValue recovered = srgb8(200, 100, 50);
        library->recordPick(saved);
        library->flush();
        // What the earlier run could not save: a pick made after the saved one.
        FileStore::Backup unsaved;
        unsaved.history = History({Swatch(QUuid::createUuid(), recovered, QString(), QString(),
                                          QDateTime::currentDateTimeUtc().addSecs(60))},
                                  200);
        QFile file(store->baseURL() + "/recovery.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(store->encode(unsaved));
        file.close();

        state.reset();
        library.reset();
        Library::Services services = tessik::testing::settledServices(clock, library);
        services.contentsFollow = contentsFollow;
        library = std::make_unique<Library>(*store, 200, std::move(services));
        makeState(); // as the launch: the state first, the recovery after it
        LibraryRecovery recovery(*library, preferences.path());
        library->whenLoaded([&] { recovery.restore(); });
        if (contentsFollow) library->adoptForTesting(store->loadContents());
        ASSERT_EQ(library->history().entries.first().color, recovered);
        EXPECT_EQ(state->currentColor(), recovered);
    }
}

// The library, colour and hidden-palette routes through a real socket.

#include "BridgeTestSupport.h"

#include "Color/CSSColorParser.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Palettes/JSONCoding.h"
#include "support/FrozenFolder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <condition_variable>
#include <mutex>

namespace tessik::testing {
namespace {

// Drives the bridge's routes as an HTTP client and checks both ends: the status and JSON that come
// back, and the state left in the library, its undo stack, the palette files and the stored
// defaults. Small builders make swatches, palette trees, request paths and request bodies. A test
// usually puts palettes straight into the fixture's library, sends requests with call, and
// compares the parsed Response with what the library now holds. Tests that look at files or open
// the folder again flush the library first.
Swatch swatch(const char* css, const QString& name = QString()) {
    // The parse result is dereferenced unchecked, so css must be a colour the parser accepts.
    return Swatch(QUuid::createUuid(), *CSSColorParser::parse(QString::fromLatin1(css)), name, QString(),
                  QDateTime::currentDateTimeUtc());
}
// Each call draws a fresh id, so two trees with the same name are still different palettes.
// Children are finished palettes, so a nested tree is built from the inside out.
Palette tree(const QString& name, QList<Swatch> swatches = {}, QList<Palette> children = {}) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, QString(), swatches, children, now, now);
}
// The suffix is appended as it is and must bring its own slash.
QByteArray idPath(const QUuid& id, const QByteArray& suffix = {}) {
    return "/palettes/" + JSONCoding::uuidText(id).toLatin1() + suffix;
}

// The name goes in untouched, so tests can vary its spaces and case. The single valid swatch is
// why the answers below report a count of 1.
QJsonObject brandRequest(const QString& name) {
    return {{"name", name}, {"swatches", QJsonArray{QJsonObject{{"hex", "#3366ff"}, {"name", "Blue"}}}}};
}

TEST_F(BridgeTest, DispatchPingAndUnknownRoutes) {
    const Response ping = call("GET", "/ping/anything");
    EXPECT_EQ(ping.status, 200);
    EXPECT_EQ(ping.object(), (QJsonObject{{"app", "Tessik"}, {"version", TESSIK_VERSION}, {"bridge", 1}}));
    // A known path with the wrong method gets the same 404 as a path nobody serves. Only the first
    // entry spells out std::pair; the braced ones after it take its type.
    for (auto [method, path] : {std::pair{"GET", "/"},
                                {"GET", "/colors"},
                                {"PUT", "/palettes"},
                                {"POST", "/current"},
                                {"PATCH", "/ping"}}) {
        const Response r = call(method, path);
        EXPECT_EQ(r.status, 404) << method << ' ' << path;
        EXPECT_EQ(r.object(), (QJsonObject{{"error", "unknown route"}}));
    }
    // OPTIONS succeeds even where no route exists, since browsers send it as a preflight before
    // some cross-origin requests.
    EXPECT_EQ(call("OPTIONS", "/nowhere").status, 204);
}

TEST_F(BridgeTest, ListAndReadPalettes) {
    const Palette nested = tree("Inner", {swatch("red")});
    const Palette outer = tree("Outer", {swatch("white")}, {nested});
    library->insert(outer, "Test");
    library->insert(tree("Second", {swatch("black")}), "Test");

    for (const char* path : {"/palettes", "/palettes/"}) {
        const QJsonArray list = call("GET", path).array();
        // Three palettes exist, but Inner is reached through Outer and gets no entry of its own.
        ASSERT_EQ(list.size(), 2) << path;
        const QJsonObject first = list.at(0).toObject();
        EXPECT_EQ(first.value("name"), "Outer");
        // The count takes in nested swatches: one white in Outer plus one red in Inner makes 2.
        // The preview holds just the nested red, not Outer's own white.
        EXPECT_EQ(first.value("count").toInteger(), 2);
        EXPECT_EQ(first.value("groups").toInteger(), 1);
        EXPECT_EQ(first.value("preview").toArray(), QJsonArray{"#ff0000"});
    }
    // Reading ignores path segments after the id; deleting does not, as DeleteIsOneUndoStep
    // checks.
    EXPECT_EQ(call("GET", idPath(outer.id, "/more")).object().value("name"), "Outer");
    // An id matches whatever its case, and a nested palette can be read directly. The answer gives
    // the id in its usual form, not as it was asked for.
    const Response inner = call("GET", idPath(nested.id).toLower());
    EXPECT_EQ(inner.status, 200);
    EXPECT_EQ(inner.object().value("id"), JSONCoding::uuidText(nested.id));
    for (const QByteArray& path :
         {QByteArray("/palettes/not-a-uuid"), idPath(QUuid::createUuid()),
          "/palettes/" + nested.id.toString().toLatin1()}) { // braces are no UUID text
        const Response r = call("GET", path);
        EXPECT_EQ(r.status, 404) << path.toStdString();
        EXPECT_EQ(r.error(), "no such palette");
    }
}

// The list is written once and sent again until the library changes, by
// whatever route: the bridge itself, an undo, or another library.
TEST_F(BridgeTest, PaletteListIsKeptUntilTheLibraryChanges) {
    library->insert(tree("First", {swatch("red")}), "Test");
    // Every call of this helper is a real request, so it can itself cause the list to be built and
    // counts towards the numbers compared below.
    auto names = [&] {
        QStringList out;
        for (const QJsonValue& entry : call("GET", "/palettes").array())
            out.append(entry.toObject().value("name").toString());
        return out;
    };
    const QByteArray first = call("GET", "/palettes").body;
    // Taken after the first request has built the list, so an equal value after the next request
    // shows that the kept bytes were sent.
    const qint64 builds = bridge->paletteListBuildsForTesting();
    EXPECT_EQ(call("GET", "/palettes").body, first);
    EXPECT_EQ(bridge->paletteListBuildsForTesting(), builds);

    ASSERT_EQ(call("POST", "/palettes", brandRequest("Brand")).status, 200);
    EXPECT_EQ(names(), (QStringList{"First", "Brand"}));
    library->undoManager().undo();
    EXPECT_EQ(names(), QStringList{"First"});
    EXPECT_EQ(call("GET", "/palettes").body, first);
    // Two builds for three requests: one after the post and one after the undo. The last request
    // finds the library unchanged since names() and adds none.
    EXPECT_EQ(bridge->paletteListBuildsForTesting(), builds + 2);

    // Without the flush, the second library might not find First on disk and there would be
    // nothing to delete.
    library->flush();
    Library& again = openLibrary(); // a new library over the same folder
    again.deletePalette(again.palettes().front().id);
    EXPECT_EQ(names(), QStringList{});
}

// A delete the disk refuses (the palettes folder read-only) answers an
// error, and the palette stays listed and on disk.
TEST_F(BridgeTest, ADeleteTheDiskRefusesAnswersAnErrorAndKeepsThePalette) {
    const Palette kept = tree("Kept", {swatch("red")});
    library->insert(kept, "Test");
    library->flush();
    // Declared outside the block so that the checks run after the frozen folder has gone out of
    // scope; the delete at the end needs a writable folder again.
    Response refused;
    {
        FrozenFolder frozen(library->store().palettesFolder());
        // Some accounts, such as root, write to read-only folders anyway, and then the refusal
        // cannot be provoked.
        if (!frozen.isFrozen()) GTEST_SKIP() << "the palettes folder cannot be made read-only here";
        refused = call("DELETE", idPath(kept.id));
    }
    EXPECT_EQ(refused.status, 500);
    EXPECT_TRUE(refused.error().startsWith("could not delete the palette: "))
        << refused.error().toStdString();
    EXPECT_TRUE(library->palette(kept.id));
    EXPECT_TRUE(call("GET", "/palettes").body.contains("\"Kept\""));
    EXPECT_TRUE(QFileInfo::exists(library->store().palettePath(kept.id)));
    EXPECT_EQ(call("DELETE", idPath(kept.id)).status, 200);
}

// A delete handed to the writer behind a save still being written (a large
// palette's) is answered once its file is gone; meanwhile the program goes on
// answering.
TEST_F(BridgeTest, ADeleteBehindASaveUnderWayIsAnsweredLaterWithoutHoldingTheProgram) {
    // The bridge lets go of the library before it is destroyed, so it never points at a dead one.
    // The replacement differs in its flush timer, which runs on the test's clock: saves start when
    // the test says so.
    bridge->library = nullptr;
    library.reset();
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(clock);
    library = std::make_unique<Library>(*store, 200, std::move(services));
    bridge->library = library.get();
    const Palette slow = tree("Slow", {swatch("red")});
    const Palette gone = tree("Gone", {swatch("blue")});
    library->insert(slow, "Test");
    library->insert(gone, "Test");
    // Both files must be on disk before the writer is held, or the later check that Gone's file
    // still exists would prove nothing.
    library->flush();

    // The mutex guards both flags. The writer sets holding once it is inside the save; the test
    // sets released to let it go on. Waiting on the flags rather than on the bare signal means a
    // wake-up that comes early is not lost.
    std::mutex mutex;
    std::condition_variable wake;
    bool holding = false;
    bool released = false;
    // Stops the writer in the middle of placing a file. The wait gives up the mutex while it
    // sleeps, so release can take it and set the flag.
    store->setPlacingSeamsForTesting({false, [&](const QString&) {
                                          std::unique_lock lock(mutex);
                                          holding = true;
                                          wake.notify_all();
                                          wake.wait(lock, [&] { return released; });
                                      }});
    const auto release = [&] {
        const std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    };
    library->updatePalette(slow.id, "Rename", std::nullopt,
                           [](Palette& palette) { palette.name = "Slower"; });
    clock.advance(Library::flushDeadlineMilliseconds); // the save goes to the writer, which holds it
    {
        // Until the writer is known to be inside the save, a delete might find it idle and be
        // answered straight away.
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return holding; });
    }

    // A raw client sends without waiting for the answer. Waiting here would never end, because the
    // answer needs release, which this same test calls further down.
    RawClient deleting(port());
    ASSERT_TRUE(deleting.connected);
    deleting.send(requestBytes("DELETE", idPath(gone.id), host()));
    // The palette leaves the library at once, while its file stays until the held writer gets to
    // it. The ping in between shows that the bridge is still serving.
    EXPECT_TRUE(waitUntil([&] { return !library->palette(gone.id); }));
    const Response ping = call("GET", "/ping");
    EXPECT_EQ(ping.status, 200);
    EXPECT_TRUE(QFileInfo::exists(library->store().palettePath(gone.id)));

    // Must come before the read, which waits for an answer that the held writer is blocking.
    release();
    const Response removed = Response::from(deleting.readToEnd().bytes);
    EXPECT_EQ(removed.object(), (QJsonObject{{"ok", true}, {"name", "Gone"}}));
    EXPECT_FALSE(QFileInfo::exists(library->store().palettePath(gone.id)));
    // The callback refers to locals of this test, so it is taken out of the store before they go.
    store->setPlacingSeamsForTesting({});
}

TEST_F(BridgeTest, DeleteIsOneUndoStep) {
    const Palette nested = tree("Inner", {swatch("red")});
    const Palette outer = tree("Outer", {swatch("white")}, {nested});
    library->insert(outer, "Test");

    // Neither a path without an id nor an id with something after it deletes anything, so a
    // mistyped path cannot remove a palette.
    for (const QByteArray& path : {QByteArray("/palettes"), idPath(nested.id, "/x")})
        EXPECT_EQ(call("DELETE", path).error(), "no such palette") << path.toStdString();
    const Response removed = call("DELETE", idPath(nested.id));
    EXPECT_EQ(removed.object(), (QJsonObject{{"ok", true}, {"name", "Inner"}}));
    EXPECT_FALSE(library->palette(nested.id));
    EXPECT_TRUE(library->palette(outer.id));
    EXPECT_EQ(call("DELETE", idPath(nested.id)).status, 404);

    EXPECT_EQ(call("DELETE", idPath(outer.id)).status, 200);
    EXPECT_TRUE(library->palettes().isEmpty());
    EXPECT_EQ(library->undoManager().undoActionName(), "Delete Palette");
    // Undoing the second delete brings Outer back as it was at that moment, already without Inner.
    library->undoManager().undo();
    ASSERT_TRUE(library->palette(outer.id));
    EXPECT_FALSE(library->palette(nested.id)); // the earlier delete is its own step
}

TEST_F(BridgeTest, ColorsAndCurrent) {
    // The sequence number is compared with this earlier reading, so the test does not depend on
    // where counting starts.
    const Response before = call("GET", "/current");
    EXPECT_EQ(call("POST", "/colors", QJsonObject{{"hex", "rebeccapurple"}}).object(),
              (QJsonObject{{"ok", true}}));
    EXPECT_EQ(call("POST", "/colors", QJsonObject{{"hex", "#00ff00"}, {"name", ""}}).status, 200);
    EXPECT_EQ(call("POST", "/colors", QJsonObject{{"hex", "#0000ff"}, {"name", " Brand "}}).status, 200);
    // Stops the test here on a wrong size, since the lines below index three entries.
    ASSERT_EQ(colorsSent.size(), 3);
    EXPECT_EQ(colorsSent[0].first, *CSSColorParser::parse("rebeccapurple"));
    // A missing name and an empty one both arrive as no name.
    EXPECT_FALSE(colorsSent[0].second);
    EXPECT_FALSE(colorsSent[1].second);
    EXPECT_EQ(colorsSent[2].second, " Brand "); // not trimmed

    // In turn: text that is no colour, a number in place of text, an array in place of an object,
    // and an undefined value.
    for (const QJsonValue& body :
         {QJsonValue(QJsonObject{{"hex", "nope"}}), QJsonValue(QJsonObject{{"hex", 255}}),
          QJsonValue(QJsonArray{"#fff"}), QJsonValue(QJsonValue::Undefined)}) {
        const Response r = call("POST", "/colors", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.error(), "expected { hex: \"#rrggbb\", name?: string }");
    }
    EXPECT_EQ(colorsSent.size(), 3);

    const Response after = call("GET", "/current");
    EXPECT_EQ(after.object().value("hex"), "#0000ff");
    EXPECT_EQ(after.object().value("alpha").toDouble(), 1.0);
    // The number rises by one for each accepted colour: three were accepted and four refused, so
    // it is 3 higher, not 7.
    EXPECT_EQ(after.object().value("seq").toInteger(), before.object().value("seq").toInteger() + 3);
    EXPECT_EQ(after.object().value("launch"), before.object().value("launch"));
    EXPECT_EQ(after.object().value("launch"), BridgeServer::launchID());
    EXPECT_TRUE(JSONCoding::uuidFromText(BridgeServer::launchID()));
    EXPECT_EQ(BridgeServer::launchID(), BridgeServer::launchID().toUpper());
}

TEST_F(BridgeTest, PostPalettesMakesUniqueNamesInOneUndoStep) {
    QStringList names;
    for (const char* name : {"Brand", " Brand ", "BRAND"}) {
        const Response r = call("POST", "/palettes", brandRequest(name));
        ASSERT_EQ(r.status, 200);
        names.append(r.object().value("name").toString());
        EXPECT_EQ(r.object().value("count").toInteger(), 1);
        EXPECT_EQ(r.object().value("ok"), true);
        const auto id = JSONCoding::uuidFromText(r.object().value("id").toString());
        ASSERT_TRUE(id);
        EXPECT_EQ(r.object().value("id").toString(), r.object().value("id").toString().toUpper());
        EXPECT_EQ(library->palettes().last().id, *id);
    }
    // Names are trimmed and compared without regard to case, but keep the case they came in. "
    // Brand " becomes "Brand", which is taken, so "Brand 2"; "BRAND" clashes with the first, and 2
    // is taken as well, so "BRAND 3".
    EXPECT_EQ(names, (QStringList{"Brand", "Brand 2", "BRAND 3"}));
    EXPECT_EQ(library->undoManager().undoActionName(), "Add Palette");
    // One undo takes back one whole post, leaving two of the three palettes.
    library->undoManager().undo();
    EXPECT_EQ(library->palettes().size(), 2);

    // A single unreadable swatch refuses the whole palette; so do missing swatches and a body that
    // is an array.
    for (const QJsonValue& body :
         {QJsonValue(QJsonObject{{"name", "Bad"}, {"swatches", QJsonArray{QJsonObject{{"hex", "nope"}}}}}),
          QJsonValue(QJsonObject{{"name", "Bad"}}), QJsonValue(QJsonArray{brandRequest("A")})}) {
        const Response r = call("POST", "/palettes", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.error(), "expected { name, swatches: [{ hex, name? }] }");
    }
    EXPECT_EQ(library->palettes().size(), 2);
}

// A lone surrogate in what a plug-in sends (the JSON escape "\ud83c" on its
// own) and line breaks in names are held to the library's rule: what the
// bridge answers, what it serves and what the library writes hold U+FFFD
// and one line, and strict readers (jq) take every one of them.
TEST_F(BridgeTest, APaletteNamedWithALoneSurrogateIsStoredAndServedValid) {
    // The raw literal keeps the backslashes, so the escapes reach the server as JSON escapes: a
    // high surrogate on its own in the palette name, a low one followed by a line break in the
    // swatch name.
    const QByteArray body =
        R"({"name":"Half \ud83c end","swatches":[{"hex":"#3366ff","name":"Blue\udc00\nsky"}]})";
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const auto raw = [&](const QByteArray& method, const QByteArray& path, const QByteArray& bytes = {}) {
        return Response::from(exchange(requestBytes(method, path, host(), bytes)).bytes);
    };
    const Response added = raw("POST", "/palettes", body);
    ASSERT_EQ(added.status, 200);
    EXPECT_EQ(added.object().value("name").toString(), "Half " + fffd + " end");
    const auto id = JSONCoding::uuidFromText(added.object().value("id").toString());
    ASSERT_TRUE(id);
    const Palette stored = *library->palette(*id);
    EXPECT_EQ(stored.name, "Half " + fffd + " end");
    // Two replacements in one name: the lone surrogate becomes U+FFFD and the line break a space.
    EXPECT_EQ(stored.swatches.first().name, "Blue" + fffd + " sky");

    const Response served = raw("GET", idPath(*id));
    ASSERT_EQ(served.status, 200);
    library->flush();
    QFile file(library->store().palettePath(*id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The surrogates must not survive as escapes, in either case of hex digits, and the
    // replacement must be there as its UTF-8 bytes, EF BF BD.
    for (const QByteArray& text : {added.body, served.body, raw("GET", "/palettes").body, written}) {
        EXPECT_FALSE(text.toLower().contains("\\ud83c")) << text.left(300).toStdString();
        EXPECT_FALSE(text.toLower().contains("\\udc00")) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains("Half \xef\xbf\xbd end")) << text.left(300).toStdString();
    }
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    // The skip comes after the checks above, so those still count on a machine without jq.
    if (jq.isEmpty()) GTEST_SKIP() << "jq is not installed (scripts/install-deps --tests)";
    for (const QByteArray& text : {added.body, served.body, written}) {
        QProcess process;
        // With -e the exit code also reflects the result: output of null or false would count as a
        // failure.
        process.start(jq, {QStringLiteral("-e"), QStringLiteral(".")});
        process.write(text);
        // jq reads to the end of its input; with the channel left open it would not finish.
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
}

TEST_F(BridgeTest, HiddenPalettes) {
    const Palette shown = tree("Top", {swatch("red")}, {tree("Nested", {swatch("blue")})});
    library->insert(shown, "Test");
    const QString top = JSONCoding::uuidText(shown.id);
    const QString nested = JSONCoding::uuidText(shown.children[0].id);
    // An id that belongs to no palette, in lower case: it is accepted all the same and listed
    // exactly as it was sent.
    const QString lower = JSONCoding::uuidText(QUuid::createUuid()).toLower();

    for (const QString& id : {top, nested, lower}) {
        const Response r = call("PUT", "/figma-hidden", QJsonObject{{"id", id}, {"hidden", true}});
        ASSERT_EQ(r.status, 200);
        EXPECT_TRUE(r.object().value("ids").toArray().contains(id));
    }
    // Hiding what is already hidden adds no second entry, so the list stays at three.
    EXPECT_EQ(call("PUT", "/figma-hidden", QJsonObject{{"id", top}, {"hidden", true}})
                  .object()
                  .value("ids")
                  .toArray()
                  .size(),
              3);
    // Reading gives just the ids of top-level palettes in the library. The nested and the unknown
    // id are left out here but remain stored, as the next line shows.
    EXPECT_EQ(call("GET", "/figma-hidden").object(), (QJsonObject{{"ids", QJsonArray{top}}}));
    EXPECT_EQ(defaults.stringArray("figmaHiddenPalettes")->size(), 3);

    // Counted before the bad bodies, to show that a refused request writes nothing to storage.
    const qsizetype writes = storage->writes.size();
    // In turn: hidden missing, an id that is no UUID, a UUID in braces, and 0 where a boolean is
    // needed.
    for (const QJsonObject& body :
         {QJsonObject{{"id", top}}, QJsonObject{{"id", "not-a-uuid"}, {"hidden", true}},
          QJsonObject{{"id", "{" + top + "}"}, {"hidden", false}}, QJsonObject{{"id", top}, {"hidden", 0}}}) {
        const Response r = call("PUT", "/figma-hidden", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.error(), "expected { id, hidden }");
    }
    EXPECT_EQ(storage->writes.size(), writes);

    const Response shownAgain = call("PUT", "/figma-hidden", QJsonObject{{"id", top}, {"hidden", false}});
    EXPECT_FALSE(shownAgain.object().value("ids").toArray().contains(top));
    EXPECT_EQ(call("GET", "/figma-hidden").object().value("ids").toArray(), QJsonArray{});
}

TEST_F(BridgeTest, TheHiddenListKeepsTheNewest10000Ids) {
    QStringList stored;
    for (int i = 0; i < 10'000; ++i)
        stored.append(JSONCoding::uuidText(QUuid::createUuid()));
    // Fills the list to its limit directly in the defaults, so the one request below is the
    // 10,001st id.
    defaults.setStringArray("figmaHiddenPalettes", stored);

    const QString newest = JSONCoding::uuidText(QUuid::createUuid());
    const Response r = call("PUT", "/figma-hidden", QJsonObject{{"id", newest}, {"hidden", true}});
    ASSERT_EQ(r.status, 200);
    const QStringList kept = defaults.stringArray("figmaHiddenPalettes").value_or(QStringList());
    ASSERT_EQ(kept.size(), 10'000);
    EXPECT_EQ(kept.first(), stored[1]); // the oldest went out
    EXPECT_EQ(kept.last(), newest);
    EXPECT_EQ(r.object().value("ids").toArray().size(), 10'000);
}

// Nesting so deep that a palette file could no longer be read back is refused.
TEST_F(BridgeTest, ADeepPaletteIsRefusedAndTheLibraryStillLoads) {
    library->insert(tree("Kept", {swatch("teal")}), "Test");
    // Two ways to be too deep: 1000 levels do not even parse as JSON, while one level over the
    // limit parses and has to be refused by the depth check.
    for (int levels : {1000, maximumPaletteDepth + 1}) {
        QJsonObject node = brandRequest("Leaf");
        // The leaf is level 1, so the loop wraps it levels - 1 times; for 3 levels that is the
        // leaf and two groups around it.
        for (int i = 1; i < levels; ++i)
            node = QJsonObject{{"name", QString::number(i)}, {"groups", QJsonArray{node}}};
        QByteArray body = QJsonDocument(node).toJson(QJsonDocument::Compact);
        if (levels == 1000) { // beyond what Qt's writer nests: spell it out
            body = QByteArray(R"({"name":"Leaf","swatches":[{"hex":"#3366ff"}]})");
            for (int i = 1; i < levels; ++i)
                body = R"({"name":"n","groups":[)" + body + "]}";
        }
        for (const char* route : {"/palettes", "/dark", "/export"}) {
            const Response r =
                callRaw("POST", route,
                        route == QByteArray("/export") ? R"({"kind":"json","palette":)" + body + "}" : body);
            // /export reads a palette only from a body that parses; 1000 levels do not.
            const bool exportOfParsedBody = route == QByteArray("/export") && levels < 1000;
            // At 1000 levels all three routes answer 400. At one level over the limit /palettes
            // and /dark still answer 400, but /export answers 404.
            EXPECT_EQ(r.status, exportOfParsedBody ? 404 : 400) << route << ' ' << levels;
        }
    }
    library->flush();
    EXPECT_EQ(library->palettes().size(), 1);
    // Reading the folder afresh shows that no refused palette left a file behind and that the kept
    // one still loads.
    openLibrary();
    ASSERT_EQ(library->palettes().size(), 1);
    EXPECT_EQ(library->palettes()[0].name, "Kept");
}

} // namespace
} // namespace tessik::testing

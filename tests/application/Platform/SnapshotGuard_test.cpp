// The snapshot guard's proof that the page came through the guarding proxy:
// once a document or a redirect of the page is known to have come without
// it, nothing more of the page is allowed, in the interceptor or the proxy;
// a page that came through it is never stopped by a navigation under way.

#include "Platform/SystemSnapshot/SnapshotGuard.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

using Kind = SnapshotGuard::Kind;

// Literal addresses resolve to themselves; a name to a public address.
QList<QHostAddress> resolve(const QString& host) {
    const QHostAddress literal(host);
    return {literal.isNull() ? QHostAddress(QStringLiteral("93.184.216.34")) : literal};
}

const QUrl page(QStringLiteral("http://127.0.0.1:8000/"));
const QUrl pageOrigin(QStringLiteral("http://127.0.0.1:8000"));

TEST(SnapshotGuardTest, APageKnownToHaveComePastTheProxyIsAllowedNothingMore) {
    const struct {
        const char* name;
        QUrl target;
        Kind kind;
        QUrl initiator;
    } evidence[] = {
        {"its document asks for a stylesheet", QUrl("http://127.0.0.1:8000/own.css"), Kind::other,
         pageOrigin},
        {"its document posts a form in the main frame", QUrl("http://127.0.0.1:8000/post"), Kind::mainFrame,
         pageOrigin},
        {"its document opens a frame elsewhere", QUrl("http://public.example/"), Kind::subFrame, pageOrigin},
        {"its response redirects the main frame",
         QUrl("http://127.0.0.1:8001/"),
         Kind::mainFrameRedirect,
         {}},
    };
    for (const auto& c : evidence) {
        SCOPED_TRACE(c.name);
        SnapshotGuard guard(9, {}, &resolve);
        ASSERT_TRUE(guard.allows(page, Kind::mainFrame, {}));
        EXPECT_FALSE(guard.allows(c.target, c.kind, c.initiator));
        EXPECT_TRUE(guard.wentPastProxy());
        // From then on nothing, whoever asks and however it goes.
        EXPECT_TRUE(guard.connectable(QStringLiteral("127.0.0.1"), 8000).isEmpty());
        EXPECT_FALSE(guard.allows(QUrl("http://public.example/"), Kind::mainFrame, {}));
        EXPECT_FALSE(guard.allows(QUrl("http://127.0.0.1:8000/late.css"), Kind::other, pageOrigin));
        EXPECT_FALSE(guard.mainFrameCameThroughProxy());
    }
}

// The route proof's address (a name that resolves nowhere) is allowed only
// as the main frame's document while the proof lasts, and nothing else is,
// the page included; when the proxy did not see it, nothing is allowed after
// it either. The page comes as the proof's redirect hop once it was seen.
TEST(SnapshotGuardTest, TheRouteProofComesFirstAndDecides) {
    const QUrl proof(QStringLiteral("http://route-proof-0123abcd.invalid/4567cdef"));
    const auto nowhere = [](const QString& host) {
        return host.endsWith(QLatin1String(".invalid")) ? QList<QHostAddress>{} : resolve(host);
    };
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen" : "not seen");
        SnapshotGuard guard(9, {}, nowhere);
        guard.expectRouteProof(proof);
        EXPECT_FALSE(guard.allows(proof, Kind::other, {}));
        EXPECT_FALSE(guard.allows(proof, Kind::subFrame, {}));
        EXPECT_FALSE(guard.allows(page, Kind::mainFrame, {}));
        EXPECT_FALSE(guard.allows(QUrl("http://127.0.0.1:8000/own.css"), Kind::other, {}));
        EXPECT_TRUE(guard.allows(proof, Kind::mainFrame, {}));
        guard.endRouteProof(seen);
        EXPECT_FALSE(guard.allows(proof, Kind::mainFrame, {}));
        EXPECT_EQ(guard.wentPastProxy(), !seen);
        EXPECT_EQ(guard.connectable(QStringLiteral("127.0.0.1"), 8000).isEmpty(), !seen);
        EXPECT_EQ(guard.allows(page, Kind::mainFrameRedirect, {}), seen);
        EXPECT_EQ(guard.mainFrameCameThroughProxy(), seen);
        EXPECT_EQ(guard.allows(QUrl("http://127.0.0.1:8000/own.css"), Kind::other, pageOrigin), seen);
    }
}

// A redirect from the proof before the proxy saw it was written by
// something else on the engine's way: the engine went past the proxy, and
// nothing is allowed, the proof's own way on included.
TEST(SnapshotGuardTest, ARedirectFromAnUnseenRouteProofMeansTheEngineWentPastTheProxy) {
    const QUrl proof(QStringLiteral("http://route-proof-0123abcd.invalid/4567cdef"));
    SnapshotGuard guard(9, {}, &resolve);
    guard.expectRouteProof(proof);
    ASSERT_TRUE(guard.allows(proof, Kind::mainFrame, {}));
    EXPECT_FALSE(guard.allows(page, Kind::mainFrameRedirect, {}));
    EXPECT_TRUE(guard.wentPastProxy());
    guard.endRouteProof(true);
    EXPECT_FALSE(guard.allows(page, Kind::mainFrameRedirect, {}));
    EXPECT_TRUE(guard.connectable(QStringLiteral("127.0.0.1"), 8000).isEmpty());
}

TEST(SnapshotGuardTest, APageThatCameThroughTheProxyNavigatesAsItLikes) {
    SnapshotGuard guard(9, {}, &resolve);
    ASSERT_TRUE(guard.allows(page, Kind::mainFrame, {}));
    EXPECT_FALSE(guard.connectable(QStringLiteral("127.0.0.1"), 8000).isEmpty());
    EXPECT_TRUE(guard.allows(QUrl("http://127.0.0.1:8000/own.css"), Kind::other, pageOrigin));
    // Two navigations in a row: the second starts before the first has
    // reached the proxy, and neither is taken for a way past it.
    EXPECT_TRUE(guard.allows(QUrl("http://127.0.0.1:8001/"), Kind::mainFrame, pageOrigin));
    EXPECT_TRUE(guard.allows(QUrl("http://127.0.0.1:8002/"), Kind::mainFrame, pageOrigin));
    EXPECT_FALSE(guard.connectable(QStringLiteral("127.0.0.1"), 8002).isEmpty());
    EXPECT_TRUE(guard.allows(QUrl("http://127.0.0.1:8003/"), Kind::mainFrameRedirect, pageOrigin));
    EXPECT_FALSE(guard.connectable(QStringLiteral("127.0.0.1"), 8003).isEmpty());
    EXPECT_TRUE(guard.mainFrameCameThroughProxy());
    EXPECT_TRUE(
        guard.allows(QUrl("http://127.0.0.1:8003/own.css"), Kind::other, QUrl("http://127.0.0.1:8003")));
}

TEST(SnapshotGuardTest, APageRefusedBeforeItWentAnywhereDidNotGoPastTheProxy) {
    SnapshotGuard guard(9, {}, &resolve);
    EXPECT_FALSE(guard.allows(QUrl("http://127.0.0.1:9/"), Kind::mainFrame, {}));
    EXPECT_FALSE(guard.wentPastProxy());
}

} // namespace

// The request parser, the incremental reader, the trust rule and the answer
// bytes, without a socket.

#include "Bridge/BridgeAnswer.h"
#include "Bridge/BridgeTrust.h"
#include "Bridge/HTTPRequest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tessik {
namespace {

// The text is taken up to its first NUL byte, so a sample cannot hold one. An empty result means
// that the bytes do not amount to one whole request.
std::optional<HTTPRequest> parse(const char* text) {
    return HTTPRequest::parseForTesting(QByteArray(text));
}

TEST(HTTPRequestParse, RequestLineMethodAndPath) {
    struct Case {
        const char* bytes;
        std::optional<const char*> method;
        const char* path;
    } cases[] = {
        {"GET /palettes?x=1 HTTP/1.1\r\n\r\n", "GET", "/palettes"},
        {"post /colors HTTP/1.1\r\n\r\n", "POST", "/colors"},
        {"GET   /ping\r\n\r\n", "GET", "/ping"}, // repeated spaces, no version
        {"GET ?only=query HTTP/1.1\r\n\r\n", "GET", "only=query"},
        {"GET ?? HTTP/1.1\r\n\r\n", "GET", "/"},
        {"GET\r\n\r\n", std::nullopt, ""}, // the single word GET
        {"\r\n\r\n", std::nullopt, ""},
        {"GET /ping HTTP/1.1\r\n", std::nullopt, ""}, // head not finished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto request = parse(c.bytes);
        // Presence is compared first, and a mismatch ends the test here. Past the next line both
        // the request and the expected method exist, so both can be dereferenced.
        ASSERT_EQ(request.has_value(), c.method.has_value());
        if (!request) continue;
        EXPECT_EQ(request->method, QString::fromLatin1(*c.method));
        EXPECT_EQ(request->path, QString::fromLatin1(c.path));
    }
}

// Names are trimmed and lower-cased, values are trimmed, and when a name comes twice the later
// line wins.
TEST(HTTPRequestParse, HeaderLines) {
    const auto request = parse("GET / HTTP/1.1\r\n"
                               "  Host :\t localhost:48123 \r\n"
                               "::X-Colons:a:b\r\n" // leading colons skipped, later ones kept in the value
                               "Empty:\r\n"         // nothing after the colon: ignored
                               "no colon here\r\n"
                               ":\r\n"
                               "X-Twice: 1\r\n"
                               "x-twice: 2\r\n"
                               "Origin:   \r\n" // only spaces: the origin ""
                               "\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->headers.value("host"), "localhost:48123");
    EXPECT_EQ(request->headers.value("x-colons"), "a:b");
    EXPECT_FALSE(request->headers.contains("empty"));
    EXPECT_EQ(request->headers.value("x-twice"), "2");
    // Presence needs its own check, because value() returns an empty string for a missing key too
    // and would compare equal to "".
    ASSERT_TRUE(request->headers.contains("origin"));
    EXPECT_EQ(request->headers.value("origin"), "");
    // Eight header lines leave four entries: host, x-colons, x-twice and origin. The count also
    // shows that the line without a colon and the line of a lone colon added nothing.
    EXPECT_EQ(request->headers.size(), 4);
}

// A value that is not a whole non-negative decimal number, with an optional plus sign, counts as 0
// and does not fail the request.
TEST(HTTPRequestParse, ContentLengthRule) {
    struct Case {
        const char* value;
        qint64 length;
    } cases[] = {
        {"12", 12},
        {"+3", 3},
        {"abc", 0},
        {"-5", 0},
        {"", 0},
        {"1 2", 0},
        {"0x10", 0},
        {"+", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0}, // one past the largest: unreadable, never wrapped
        {"99999999999999999999999", 0},
        {"\xd9\xa3", 0}, // a non-ASCII digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Decoding as UTF-8 turns the two bytes of the last case into one digit character. Read as
        // Latin-1 they would be two other characters, and the case would not test a foreign digit.
        EXPECT_EQ(HTTPRequest::contentLength(QString::fromUtf8(c.value)), c.length);
    }
    // abc, -5 and a missing header all give an empty body; bytes beyond the body are ignored.
    for (const char* bytes :
         {"POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n{}",
          "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n{}", "POST /x HTTP/1.1\r\n\r\n{}"}) {
        // The two bytes "{}" follow the head in each sample, but the length comes out as 0, so the
        // request is complete with an empty body.
        const auto request = parse(bytes);
        ASSERT_TRUE(request);
        EXPECT_TRUE(request->body.isEmpty());
    }
    // Only the two announced bytes belong to the body; the second request behind them is left out.
    const auto request = parse("POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}GET /second HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body, "{}");
    // Three bytes are announced and two are there, so the request is unfinished and nothing is
    // returned, not a shortened body.
    EXPECT_FALSE(parse("POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\n{}"));
}

// A lone string or number is valid JSON but is refused like broken text, so a caller that gets a
// document has an object or an array in it.
TEST(HTTPRequestParse, JSONBodyIsObjectOrArrayOnly) {
    HTTPRequest request;
    EXPECT_FALSE(request.json());
    request.body = "[1]";
    EXPECT_TRUE(request.json() && request.json()->isArray());
    request.body = "{\"a\":1}";
    EXPECT_TRUE(request.json() && request.json()->isObject());
    for (const char* body : {"\"text\"", "12", "{", "nul"}) {
        request.body = body;
        EXPECT_FALSE(request.json()) << body;
    }
}

// The reader, fed any split of the bytes, answers exactly as parsing the whole.
TEST(RequestReader, MatchesWholeParseForAnySplit) {
    const QByteArray samples[] = {
        "POST /palettes HTTP/1.1\r\nHost: localhost:48123\r\nContent-Length: 7\r\n\r\n{\"a\":1}trailing",
        "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET\r\n\r\nGET /ping HTTP/1.1\r\n\r\n", // malformed first head: never a request
        "GET /a HTTP/1.1\r\nContent-Length: 100\r\n\r\nshort",
        "GET /a\r\r\n\r\r\n\n\r\n\r\n",
    };
    // The fixed seed makes the random splits the same on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const QByteArray& bytes : samples) {
        SCOPED_TRACE(bytes.toStdString());
        const auto whole = HTTPRequest::parseForTesting(bytes);
        for (int round = 0; round < 50; ++round) {
            RequestReader reader;
            qsizetype at = 0;
            // Feeding stops once the reader has decided. With the first sample, the bytes of
            // "trailing" that were not in the deciding piece are never handed over.
            while (at < bytes.size() && reader.statusForTesting() == RequestReader::Status::waiting) {
                // Round 0 feeds single bytes, which splits every line end and the blank line.
                // Later rounds take a random piece: bounded(k) gives 0 to k - 1, so with k bytes
                // left n runs from 1 to k and never passes the end.
                const qsizetype n = round == 0 ? 1 : 1 + random.bounded(int(bytes.size() - at));
                reader.append(QByteArrayView(bytes).sliced(at, n));
                at += n;
            }
            // This covers the samples that are no request as well: after all their bytes the
            // reader must still not be ready.
            ASSERT_EQ(reader.statusForTesting() == RequestReader::Status::ready, whole.has_value());
            if (!whole) continue;
            EXPECT_EQ(reader.request()->method, whole->method);
            EXPECT_EQ(reader.request()->path, whole->path);
            EXPECT_EQ(reader.request()->headers, whole->headers);
            EXPECT_EQ(reader.request()->body, whole->body);
        }
    }
}

// A request is at most 1,000,000 bytes, head and body. Past that the reader
// says which part is too long, a body as soon as its head announces it; the
// bytes after a malformed head are no request at all.
TEST(RequestReader, ARequestPastTheLimitIsTooLargeInItsHeadOrBody) {
    const qsizetype limit = RequestReader::maximumSize;
    const QByteArray head = "POST /x HTTP/1.1\r\nContent-Length: ";
    const auto withBody = [&](qsizetype length) {
        const QByteArray start = head + QByteArray::number(length) + "\r\n\r\n";
        return std::pair{start, start.size() + length};
    };
    // The 10 stands for the six digits of the length and the four bytes that end the head. The
    // fixed start is 34 bytes, so the body is 999,956 long and 34 + 6 + 4 + 999,956 makes
    // 1,000,000. The assertion below fails if the number of digits ever changes.
    const auto [fits, fitsSize] = withBody(limit - head.size() - 10);
    ASSERT_EQ(fitsSize, limit);
    const auto [over, overSize] = withBody(limit - head.size() - 9);
    ASSERT_EQ(overSize, limit + 1);
    using S = RequestReader::Status;
    const struct {
        const char* what;
        QList<QByteArray> pieces;
        S after;
    } cases[] = {
        {"no head end in the limit", {QByteArray(limit, 'a')}, S::waiting},
        {"no head end past the limit", {QByteArray(limit, 'a'), "a"}, S::headTooLarge},
        {"a head end past the limit", {QByteArray(limit - 2, 'a'), "\r\n\r\n"}, S::headTooLarge},
        {"a body that fits exactly", {fits, QByteArray(fitsSize - fits.size(), 'b')}, S::ready},
        {"a body one past, told at its head", {over}, S::bodyTooLarge},
        {"bytes after a malformed head", {"GET\r\n\r\n", QByteArray(limit, 'c')}, S::tooLarge},
    };
    for (const auto& c : cases) {
        RequestReader reader;
        S status = S::waiting;
        // Only the status after the last piece is kept, so the earlier pieces of a case just set
        // the scene. For example, limit - 2 bytes and then the four of a head end come to limit +
        // 2.
        for (const QByteArray& piece : c.pieces)
            status = reader.append(piece);
        // The casts let a failure print the statuses as plain numbers.
        EXPECT_EQ(int(status), int(c.after)) << c.what;
    }
}

// The host must be a loopback name or address together with the expected port, in upper or lower
// case. An origin may be absent or exactly "null"; an empty one is refused, and so is the bridge's
// own address.
TEST(BridgeTrust, HostAndOriginRules) {
    struct Case {
        std::optional<const char*> host;
        std::optional<const char*> origin;
        bool trusted;
    } cases[] = {
        {"localhost:48123", std::nullopt, true},
        {"LOCALHOST:48123", std::nullopt, true},
        {"127.0.0.1:48123", std::nullopt, true},
        {"[::1]:48123", std::nullopt, true},
        {"localhost", std::nullopt, false},
        {"localhost:48124", std::nullopt, false},
        {"evil.example:48123", std::nullopt, false},
        {"localhost.evil.example:48123", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
        {"localhost:48123", "null", true},
        {"localhost:48123", "NULL", false},
        {"localhost:48123", "", false},
        {"localhost:48123", "https://www.example.com", false},
        {"localhost:48123", "http://localhost:48123", false},
    };
    for (const Case& c : cases) {
        HTTPRequest request;
        // A header goes in only if the case has one, which keeps a missing origin (accepted) apart
        // from an empty origin (refused).
        if (c.host) request.headers.insert("host", QString::fromLatin1(*c.host));
        if (c.origin) request.headers.insert("origin", QString::fromLatin1(*c.origin));
        EXPECT_EQ(BridgeTrust::isTrusted(request), c.trusted)
            << (c.host ? *c.host : "(no host)") << " " << (c.origin ? *c.origin : "(no origin)");
    }
    HTTPRequest other;
    other.headers.insert("host", "127.0.0.1:5000");
    // The port argument replaces the default one. The same host fails without it, since 5000 is
    // not the default port.
    EXPECT_TRUE(BridgeTrust::isTrusted(other, 5000));
    EXPECT_FALSE(BridgeTrust::isTrusted(other));
}

// The whole answer is compared byte for byte, so the order of the header lines is part of what is
// fixed here.
TEST(BridgeAnswer, HeadAndCompactSortedBody) {
    const QByteArray fixed = "Access-Control-Allow-Origin: *\r\n"
                             "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
                             "Access-Control-Allow-Headers: Content-Type\r\n"
                             "Connection: close\r\n"
                             "Cache-Control: no-store\r\n";
    // Without a body there is no Content-Type line, but the length is still given as 0.
    EXPECT_EQ(BridgeAnswer({204, std::nullopt}).bytes(),
              "HTTP/1.1 204 No Content\r\n" + fixed + "Content-Length: 0\r\n\r\n");

    // The keys are given out of order on purpose: they come out as alpha, mid, zeta, with no
    // spaces and with the slash in "a/b" not escaped.
    const BridgeAnswer answer{200,
                              QJsonObject{{"zeta", 1}, {"alpha", QJsonArray{"a/b", 0.5}}, {"mid", true}}};
    const QByteArray body = R"({"alpha":["a/b",0.5],"mid":true,"zeta":1})";
    EXPECT_EQ(answer.bytes(), "HTTP/1.1 200 OK\r\n" + fixed +
                                  "Content-Type: application/json; charset=utf-8\r\n" +
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);

    for (auto [status, phrase] : {std::pair{400, "Bad Request"},
                                  {403, "Forbidden"},
                                  {404, "Not Found"},
                                  {413, "Payload Too Large"},
                                  {431, "Request Header Fields Too Large"},
                                  {500, "Error"}})
        EXPECT_EQ(BridgeAnswer::reasonPhrase(status), phrase);

    // A number JSON cannot carry empties the body but keeps the Content-Type line.
    const QByteArray unwritable = BridgeAnswer{200, QJsonObject{{"x", QJsonArray{std::nan("")}}}}.bytes();
    // The match runs to the end of the answer, so it also shows that no byte follows the blank
    // line and that the length agrees with the empty body.
    EXPECT_TRUE(
        unwritable.endsWith("Content-Type: application/json; charset=utf-8\r\nContent-Length: 0\r\n\r\n"));
}

} // namespace
} // namespace tessik

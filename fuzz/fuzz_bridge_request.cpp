// The bridge's request reader, trust rule and answer writer on arbitrary
// bytes: the reader fed in pieces must agree with parsing the whole buffer,
// and whatever is parsed must make a well-formed answer.

#include "Bridge/BridgeAnswer.h"
#include "Bridge/BridgeTrust.h"
#include "Bridge/HTTPRequest.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses how the rest is cut into reads.
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto whole = HTTPRequest::parseForTesting(bytes);
    RequestReader reader;
    for (qsizetype at = 0; at < bytes.size() && reader.statusForTesting() == RequestReader::Status::waiting;
         at += piece)
        reader.append(bytes.sliced(at, qMin(piece, bytes.size() - at)));
    const bool ready = reader.statusForTesting() == RequestReader::Status::ready;
    if (ready != whole.has_value()) std::abort();
    if (!whole) return 0;
    const HTTPRequest& request = *reader.request();
    if (request.method != whole->method || request.path != whole->path || request.headers != whole->headers ||
        request.body != whole->body)
        std::abort();

    const bool trusted = BridgeTrust::isTrusted(request);
    BridgeAnswer answer{trusted ? 200 : 403, QJsonObject{{QStringLiteral("path"), request.path}}};
    if (const auto json = request.json()) answer.body = *json;
    const QByteArray out = answer.bytes();
    if (!out.startsWith("HTTP/1.1 ") || !out.contains("\r\n\r\n")) std::abort();
    return 0;
}

#include "FetchFraming.h"

#include <QtEndian>
#include <limits>

namespace tessik::FetchFraming {
namespace {

constexpr char magic[4] = {'T', 'K', 'F', 'X'};
constexpr quint16 version = 2;
constexpr char requestKind = 'Q';
constexpr char answerKind = 'A';
constexpr char sessionRequestKind = 'q';
constexpr char sessionAnswerKind = 'a';
constexpr qsizetype headerBytes = frameHeaderBytes;
constexpr quint32 maximumHeaders = 256;

class Writer {
public:
    void u8(quint8 value) { bytes.append(char(value)); }
    void u32(quint32 value) {
        char raw[4];
        qToBigEndian(value, raw);
        bytes.append(raw, 4);
    }
    void i64(qint64 value) {
        char raw[8];
        qToBigEndian(value, raw);
        bytes.append(raw, 8);
    }
    void blob(const QByteArray& value) {
        u32(quint32(value.size()));
        bytes.append(value);
    }

    QByteArray bytes;
};

// Reads what is there and nothing more: every read checks the bytes left.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool u8(quint8& value) {
        if (!has(1)) return false;
        value = quint8(m_bytes[m_at++]);
        return true;
    }
    bool u32(quint32& value) {
        if (!has(4)) return false;
        value = qFromBigEndian<quint32>(m_bytes.data() + m_at);
        m_at += 4;
        return true;
    }
    bool i64(qint64& value) {
        if (!has(8)) return false;
        value = qFromBigEndian<qint64>(m_bytes.data() + m_at);
        m_at += 8;
        return true;
    }
    bool blob(QByteArray& value, qint64 ceiling) {
        quint32 length = 0;
        if (!u32(length) || length > ceiling || !has(length)) return false;
        value = m_bytes.sliced(m_at, length).toByteArray();
        m_at += length;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    bool has(qint64 count) const { return count <= m_bytes.size() - m_at; }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

QByteArray frame(char kind, const QByteArray& payload) {
    QByteArray out(magic, 4);
    char raw[4];
    qToBigEndian(version, raw);
    out.append(raw, 2);
    out.append(kind);
    qToBigEndian(quint32(payload.size()), raw);
    out.append(raw, 4);
    return out + payload;
}

// The payload of a well-formed frame of `kind`, else empty with `error` set.
std::optional<QByteArrayView> payload(const QByteArray& bytes, char kind, qint64 ceiling, QString* error) {
    const auto fail = [error](const char* why) {
        if (error) *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (bytes.size() > ceiling) return fail("the frame is too large");
    if (bytes.size() < headerBytes) return fail("the frame is cut short");
    if (!frameSize(bytes, error)) return std::nullopt;
    if (bytes[6] != kind) return fail("the frame is of the wrong kind");
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + 7);
    if (length > bytes.size() - headerBytes) return fail("the frame is cut short");
    if (length < bytes.size() - headerBytes) return fail("the frame has bytes after its end");
    return QByteArrayView(bytes).sliced(headerBytes);
}

} // namespace

qint64 answerBodyLimit(const HTTPClient::Request& request) {
    return request.maximumAnswerSize > 0 ? qMin(request.maximumAnswerSize, maximumAnswerBody)
                                         : maximumAnswerBody;
}

qint64 answerFrameLimit(const HTTPClient::Request& request) {
    return answerBodyLimit(request) + answerOverhead;
}

namespace {

void writeRequest(Writer& out, const HTTPClient::Request& request) {
    out.blob(request.method);
    out.blob(request.url.toEncoded());
    out.u32(quint32(request.headers.size()));
    for (const auto& [name, value] : request.headers) {
        out.blob(name);
        out.blob(value);
    }
    out.blob(request.body);
    out.i64(request.maximumAnswerSize);
    out.i64(request.timeoutMilliseconds);
    out.u8(request.truncateOverLimit ? 1 : 0);
    out.u32(quint32(qint32(request.maximumRedirects)));
    out.u8(quint8(request.localAddresses));
    out.u32(request.refusedLoopbackPort);
}

std::optional<HTTPClient::Request> readRequest(Reader& in, QString* error) {
    HTTPClient::Request request;
    QByteArray url;
    quint32 headers = 0;
    bool ok = in.blob(request.method, maximumRequestFrame) && !request.method.isEmpty() &&
              in.blob(url, maximumRequestFrame) && in.u32(headers) && headers <= maximumHeaders;
    for (quint32 i = 0; ok && i < headers; ++i) {
        std::pair<QByteArray, QByteArray> header;
        ok = in.blob(header.first, maximumRequestFrame) && in.blob(header.second, maximumRequestFrame);
        request.headers.append(header);
    }
    qint64 timeout = 0;
    quint8 truncate = 0;
    quint32 redirects = 0;
    quint8 local = 0;
    quint32 refusedPort = 0;
    ok = ok && in.blob(request.body, maximumRequestFrame) && in.i64(request.maximumAnswerSize) &&
         request.maximumAnswerSize >= 0 && in.i64(timeout) && timeout >= 0 &&
         timeout <= std::numeric_limits<int>::max() && in.u8(truncate) && truncate <= 1 &&
         in.u32(redirects) && qint32(redirects) >= -1 && in.u8(local) &&
         local <= quint8(HTTPClient::Request::LocalAddresses::refused) && in.u32(refusedPort) &&
         refusedPort <= 65535 && in.atEnd();
    if (ok) {
        request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
        ok = request.url.isValid();
    }
    if (!ok) {
        if (error) *error = QStringLiteral("the request's fields are malformed");
        return std::nullopt;
    }
    request.timeoutMilliseconds = int(timeout);
    request.truncateOverLimit = truncate != 0;
    request.maximumRedirects = qint32(redirects);
    request.localAddresses = HTTPClient::Request::LocalAddresses(local);
    request.refusedLoopbackPort = quint16(refusedPort);
    return request;
}

void writeAnswer(Writer& out, const HTTPClient::Answer& answer, qint64 bodyLimit) {
    out.u8(quint8(answer.failure));
    out.u32(quint32(qint32(answer.status)));
    out.blob(answer.error.toUtf8().left(maximumErrorBytes));
    out.blob(answer.body.left(bodyLimit));
    out.u8(quint8((answer.statusError ? 1 : 0) | (answer.truncated ? 2 : 0) | (answer.local ? 4 : 0) |
                  (answer.readOtherwise ? 8 : 0)));
    const QByteArray url = answer.url.toEncoded();
    out.blob(url.size() <= maximumURLBytes ? url : QByteArray());
    out.blob(answer.contentType.size() <= maximumContentTypeBytes ? answer.contentType : QByteArray());
    out.u8(quint8(answer.unanswered));
}

std::optional<HTTPClient::Answer> readAnswer(Reader& in, QString* error) {
    HTTPClient::Answer answer;
    quint8 failure = 0;
    quint32 status = 0;
    QByteArray text;
    quint8 flags = 0;
    QByteArray url;
    quint8 unanswered = 0;
    const bool ok = in.u8(failure) && failure <= quint8(HTTPClient::Failure::error) && in.u32(status) &&
                    qint32(status) >= 0 && qint32(status) <= 999 && in.blob(text, maximumErrorBytes) &&
                    in.blob(answer.body, maximumAnswerBody) && in.u8(flags) && flags <= 15 &&
                    in.blob(url, maximumURLBytes) && in.blob(answer.contentType, maximumContentTypeBytes) &&
                    in.u8(unanswered) &&
                    unanswered <= quint8(HTTPClient::Answer::Unanswered::refusedAddress) && in.atEnd();
    if (!ok) {
        if (error) *error = QStringLiteral("the answer's fields are malformed");
        return std::nullopt;
    }
    answer.failure = HTTPClient::Failure(failure);
    answer.status = int(status);
    answer.error = QString::fromUtf8(text);
    answer.statusError = flags & 1;
    answer.truncated = flags & 2;
    answer.local = flags & 4;
    answer.readOtherwise = flags & 8;
    answer.url = QUrl::fromEncoded(url, QUrl::StrictMode);
    answer.unanswered = HTTPClient::Answer::Unanswered(unanswered);
    return answer;
}

} // namespace

std::optional<qint64> frameSize(QByteArrayView header, QString* error) {
    const auto fail = [error](const char* why) {
        if (error) *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (header.size() < headerBytes) return fail("the frame is cut short");
    if (!header.startsWith(QByteArrayView(magic, 4))) return fail("the frame has no valid header");
    if (qFromBigEndian<quint16>(header.data() + 4) != version)
        return fail("the frame has an unknown version");
    return headerBytes + qint64(qFromBigEndian<quint32>(header.data() + 7));
}

QByteArray encodeRequest(const HTTPClient::Request& request) {
    Writer out;
    writeRequest(out, request);
    return frame(requestKind, out.bytes);
}

std::optional<HTTPClient::Request> decodeRequest(const QByteArray& bytes, QString* error) {
    const auto body = payload(bytes, requestKind, maximumRequestFrame, error);
    if (!body) return std::nullopt;
    Reader in(*body);
    return readRequest(in, error);
}

QByteArray encodeAnswer(const HTTPClient::Answer& answer, qint64 bodyLimit) {
    Writer out;
    writeAnswer(out, answer, bodyLimit);
    return frame(answerKind, out.bytes);
}

std::optional<HTTPClient::Answer> decodeAnswer(const QByteArray& bytes, QString* error) {
    const auto body = payload(bytes, answerKind, maximumAnswerBody + answerOverhead, error);
    if (!body) return std::nullopt;
    Reader in(*body);
    return readAnswer(in, error);
}

QByteArray encodeSessionRequest(quint32 id, const HTTPClient::Request& request) {
    Writer out;
    out.u32(id);
    writeRequest(out, request);
    return frame(sessionRequestKind, out.bytes);
}

std::optional<HTTPClient::Request> decodeSessionRequest(const QByteArray& bytes, quint32* id,
                                                        QString* error) {
    const auto body = payload(bytes, sessionRequestKind, maximumRequestFrame + 4, error);
    if (!body) return std::nullopt;
    Reader in(*body);
    if (!in.u32(*id)) {
        if (error) *error = QStringLiteral("the request's fields are malformed");
        return std::nullopt;
    }
    return readRequest(in, error);
}

QByteArray encodeSessionAnswer(quint32 id, const HTTPClient::Answer& answer, qint64 bodyLimit) {
    Writer out;
    out.u32(id);
    writeAnswer(out, answer, bodyLimit);
    return frame(sessionAnswerKind, out.bytes);
}

std::optional<HTTPClient::Answer> decodeSessionAnswer(const QByteArray& bytes, quint32* id, QString* error) {
    const auto body = payload(bytes, sessionAnswerKind, maximumAnswerBody + answerOverhead + 4, error);
    if (!body) return std::nullopt;
    Reader in(*body);
    if (!in.u32(*id)) {
        if (error) *error = QStringLiteral("the answer's fields are malformed");
        return std::nullopt;
    }
    return readAnswer(in, error);
}

std::optional<quint32> sessionAnswerId(QByteArrayView start) {
    if (start.size() < headerBytes + 4 || start[6] != sessionAnswerKind) return std::nullopt;
    return qFromBigEndian<quint32>(start.data() + headerBytes);
}

} // namespace tessik::FetchFraming

#include "ResponseMeter.h"

#include "Platform/SystemNetwork/Inflater.h"

#include <cctype>
#include <utility>

namespace tessik {
namespace {

// The values of every header named `name` (lower case), in order.
QList<QByteArray> valuesOf(const QList<QByteArray>& head, const QByteArray& name) {
    QList<QByteArray> values;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray& line = head[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            values << line.mid(colon + 1).trimmed();
    }
    return values;
}

// The smaller of two bounds, 0 standing for none.
qint64 tighter(qint64 a, qint64 b) {
    if (a <= 0) return b;
    if (b <= 0) return a;
    return qMin(a, b);
}

bool hasToken(const QList<QByteArray>& values, const QByteArray& token) {
    for (const QByteArray& value : values)
        for (const QByteArray& part : value.split(','))
            if (part.trimmed().toLower() == token) return true;
    return false;
}

} // namespace

// Undoes chunked framing as the bytes pass, keeping only the current line.
class ResponseMeter::Dechunker {
public:
    // Appends the data in `bytes` to `data`; false once the framing is broken.
    bool take(QByteArrayView bytes, QByteArray& data) {
        qsizetype i = 0;
        while (i < bytes.size()) {
            if (m_state == State::done) return true;
            if (m_state == State::data) {
                const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size() - i));
                data.append(bytes.sliced(i, n));
                i += n;
                m_left -= n;
                if (m_left == 0) m_state = State::dataEnd;
                continue;
            }
            const char c = bytes[i++];
            if (c != '\n') {
                if (m_line.size() >= maximumLine) return false;
                m_line += c;
                continue;
            }
            const QByteArray line = std::exchange(m_line, {}).trimmed();
            if (m_state == State::size) {
                const QByteArray digits = line.split(';').first().trimmed();
                bool ok = !digits.isEmpty() && digits.size() <= 15;
                for (char d : digits)
                    ok = ok && std::isxdigit(static_cast<unsigned char>(d));
                if (!ok) return false;
                m_left = digits.toLongLong(nullptr, 16);
                m_state = m_left > 0 ? State::data : State::trailer;
            } else if (m_state == State::dataEnd) {
                if (!line.isEmpty()) return false;
                m_state = State::size;
            } else if (line.isEmpty()) {
                m_state = State::done;
            }
        }
        return true;
    }

private:
    static constexpr qsizetype maximumLine = 4096;
    enum class State { size, data, dataEnd, trailer, done };
    State m_state = State::size;
    qint64 m_left = 0;
    QByteArray m_line;
};

ResponseMeter::ResponseMeter(const QList<QByteArray>& head, qint64 maximumPageBytes,
                             qint64 maximumSheetBytes) {
    // The engine takes the last of two types, the proxy might take the
    // first: judged by the smaller bound, the body holds to either.
    const QList<QByteArray> types = valuesOf(head, "content-type");
    if (types.isEmpty()) m_bound = maximumPageBytes;
    for (const QByteArray& type : types)
        m_bound =
            tighter(m_bound, type.toLower().startsWith("text/css") ? maximumSheetBytes : maximumPageBytes);
    if (m_bound <= 0) return;

    const QList<QByteArray> lengths = valuesOf(head, "content-length");
    if (!lengths.isEmpty() && lengths.first().toLongLong() > m_bound) m_acceptable = false;

    const QList<QByteArray> codings = valuesOf(head, "content-encoding");
    if (const auto decodings = Inflater::decodingsOf(codings.join(','))) {
        m_inflater = std::make_unique<Inflater>(*decodings);
    } else {
        // A coding the proxy cannot undo may still be one the engine undoes.
        for (const QByteArray& value : codings)
            for (const QByteArray& part : value.split(','))
                if (const QByteArray name = part.trimmed().toLower(); !name.isEmpty() && name != "identity")
                    m_acceptable = false;
    }
    // The engine reads chunks from HTTP/1.1 on; the framing is undone before
    // the body is inflated.
    const bool http10 = head.value(0).startsWith("HTTP/1.0") || head.value(0).startsWith("HTTP/0.");
    if (m_inflater && !http10 && hasToken(valuesOf(head, "transfer-encoding"), "chunked"))
        m_dechunker = std::make_unique<Dechunker>();
}

ResponseMeter::~ResponseMeter() = default;

bool ResponseMeter::pass(QByteArrayView bytes) {
    if (!m_acceptable) return false;
    if (m_bound <= 0) return true;
    m_wireBytes += bytes.size();
    if (m_wireBytes > m_bound) return false;
    if (!m_inflater) return true;
    QByteArray data;
    if (m_dechunker) {
        if (!m_dechunker->take(bytes, data)) return false;
        bytes = data;
    }
    // One byte past the bound is enough to know.
    if (!m_inflater->count(bytes, m_decodedBytes, m_bound - m_decodedBytes + 1)) return false;
    return m_decodedBytes <= m_bound;
}

qsizetype ResponseMeter::endOfHead(const QByteArray& bytes) {
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
    }
    return -1;
}

} // namespace tessik

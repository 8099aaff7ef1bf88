#include "ResponseMeter.h"

#include "Platform/SystemNetwork/Inflater.h"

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

} // namespace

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
    if (const auto decodings = Inflater::decodingsOf(codings.join(',')))
        m_inflater = std::make_unique<Inflater>(*decodings);
    // A coding the proxy cannot undo may still be one the engine undoes.
    else if (!codingsUndone(codings))
        m_acceptable = false;
}

bool ResponseMeter::codingsUndone(const QList<QByteArray>& contentEncodings) {
    if (Inflater::decodingsOf(contentEncodings.join(','))) return true;
    for (const QByteArray& value : contentEncodings)
        for (const QByteArray& part : value.split(','))
            if (const QByteArray name = part.trimmed().toLower(); !name.isEmpty() && name != "identity")
                return false;
    return true;
}

ResponseMeter::~ResponseMeter() = default;

bool ResponseMeter::pass(qint64 wireBytes, QByteArrayView data) {
    if (!m_acceptable) return false;
    if (m_bound <= 0) return true;
    m_wireBytes += wireBytes;
    if (m_wireBytes > m_bound) return false;
    if (!m_inflater) return true;
    // One byte past the bound is enough to know.
    if (!m_inflater->count(data, m_decodedBytes, m_bound - m_decodedBytes + 1)) return false;
    return m_decodedBytes <= m_bound;
}

} // namespace tessik

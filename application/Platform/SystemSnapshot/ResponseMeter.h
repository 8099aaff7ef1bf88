#pragma once

// Counts a plain http response's body on its way through the snapshot's
// proxy as the web engine will have it: its chunks undone (by the proxy) and
// then any content coding, for the engine inflates what it receives with no
// bound of its own. A body whose bytes on the wire or whose inflated bytes
// pass the bound of its kind (a stylesheet, anything else as a page) is
// ended before those bytes reach the engine, and so is one compressed in a
// way that cannot be counted.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>

namespace tessik {

class Inflater;

class ResponseMeter {
public:
    // `head`: the final head's lines, its status line first. Each bound 0 for none.
    ResponseMeter(const QList<QByteArray>& head, qint64 maximumPageBytes, qint64 maximumSheetBytes);
    ~ResponseMeter();
    ResponseMeter(const ResponseMeter&) = delete;
    ResponseMeter& operator=(const ResponseMeter&) = delete;

    // Whether the proxy can undo (and so count) every content coding these
    // Content-Encoding values name; identity is none.
    static bool codingsUndone(const QList<QByteArray>& contentEncodings);

    // False when the head alone shows the body cannot be held to its bound:
    // its declared length is over it, or its coding cannot be counted.
    bool acceptable() const { return m_acceptable; }

    // Counts the next `wireBytes` of the body as they came, which hold
    // `data` once their framing is undone; false once the body with them is
    // over its bound or can no longer be counted: they must not reach the
    // engine.
    bool pass(qint64 wireBytes, QByteArrayView data);

private:
    qint64 m_bound = 0;
    qint64 m_wireBytes = 0;
    qint64 m_decodedBytes = 0;
    bool m_acceptable = true;
    std::unique_ptr<Inflater> m_inflater;
};

} // namespace tessik

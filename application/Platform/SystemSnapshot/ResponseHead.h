#pragma once

// A response head as the snapshot's proxy reads it: strictly, for a head
// read one way here and another by the web engine would take a response
// past its bound (a coding or a length the proxy never saw). The status line
// is `HTTP/1.0` or `HTTP/1.1`, one space and three digits at its first byte,
// then the end of the line or a space and a reason; every line ends with a
// line feed, a carriage return before it or none; a carriage return
// anywhere else, a line that begins with white space (a folded line), a
// field that is not a name, a colon and a value, and control characters are
// malformed. The engine never sees the server's head: the proxy writes one
// of its own from what it read here, with only the framing it chose.
//
// Also how the body of a response is framed, as the proxy decides it and
// tells the engine: none, a length, chunks, or until the server closes. A
// head whose framing is not one of these without doubt (lengths that differ
// or are not numbers, a transfer coding other than chunked) has none that
// both sides would read alike.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <utility>

namespace tessik {

class ResponseHead {
public:
    enum class Reading { incomplete, malformed, complete };

    int status = 0;
    bool http10 = false;
    QByteArray reason;
    QList<std::pair<QByteArray, QByteArray>> fields; // names in lower case, values trimmed

    QList<QByteArray> values(const QByteArray& name) const;
    // The status line and then each field as "name: value".
    QList<QByteArray> lines() const;

    // The head passed to the engine: the status line, the fields but those
    // of this one connection and of the framing, `framing`'s fields, and
    // "Connection: close" (or, for a switch of protocols, the switch).
    QByteArray written(const QByteArray& framing) const;

    // Whether the proxy would pass, as it is, the final answer a lenient
    // reader (Qt's) made of a head: `status` and its `fields` as that
    // reader kept them (repeated fields joined by commas, Set-Cookie by line
    // feeds). It would not when
    // the head is not one this strict reading takes (names that are not
    // tokens, control characters in values), when it is no answer at all
    // (an interim or unasked switching head, which the lenient reader took
    // for the answer), when its framing is in doubt (a transfer coding
    // besides chunked, lengths that differ) or when it names a content
    // coding the proxy cannot undo (which ends the response at its head).
    // What the lenient reader dropped it never saw.
    static bool passesAsRead(int status, const QList<std::pair<QByteArray, QByteArray>>& fields);
};

// Reads one head as its bytes arrive, each byte once: a byte that makes it
// malformed is found as soon as it comes.
class ResponseHeadReader {
public:
    // Takes the next bytes; `used` is how many belong to the head (on
    // `complete`, those after its empty line do not).
    ResponseHead::Reading take(QByteArrayView bytes, qsizetype& used);
    const ResponseHead& head() const { return m_head; }
    // The head's bytes so far.
    qsizetype size() const { return m_bytes.size(); }

private:
    bool line(QByteArrayView line, bool first);

    QByteArray m_bytes;
    qsizetype m_lineStart = 0;
    ResponseHead m_head;
};

class ResponseBody {
public:
    enum class Kind { none, length, chunked, untilClose };

    // How the body after `head` is framed; none when no framing is certain.
    // `headRequest`: the request was HEAD, which has no body in answer.
    static std::optional<ResponseBody> of(const ResponseHead& head, bool headRequest);

    Kind kind() const { return m_kind; }
    // The framing's field for the written head ("" when it has none).
    QByteArray framing() const;

    // Takes the body's next bytes as they came, appending its data to
    // `data`; how many bytes it used (those after the body's end are not),
    // or -1 once the framing is broken.
    qsizetype take(QByteArrayView bytes, QByteArray& data);
    bool ended() const { return m_kind == Kind::none || (m_kind == Kind::length && m_left == 0) || m_done; }

    // `data` framed for the engine as the written head says, and the end of
    // a chunked body.
    QByteArray framed(const QByteArray& data) const;
    QByteArray ending() const;

private:
    enum class State { size, data, dataEnd, trailer };
    qsizetype takeChunked(QByteArrayView bytes, QByteArray& data);

    Kind m_kind = Kind::none;
    qint64 m_left = 0; // of the length, or of the current chunk
    State m_state = State::size;
    QByteArray m_line;
    qint64 m_trailerBytes = 0;
    bool m_done = false;
};

} // namespace tessik

#pragma once

// Inflates an HTTP body sent with Content-Encoding gzip or deflate as its
// bytes arrive, never past the room it is given: the fetch helper's size
// limits then hold for what the body inflates to, so a body over its limit
// is cut or refused as a plain one is, however far it would inflate. The
// snapshot helper's proxy counts with it what the web engine will inflate.
//
// It reads a body as a browser does: a list of codings is undone in turn
// (`gzip, gzip`: twice), every member of a gzip stream is read, and a body
// whose only fault is a wrong check value at its end keeps what inflated.
// Every stage of a list passes on at most one piece at a time, so what a
// body inflates to in between is bounded as well as what comes out.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

namespace tessik {

class Inflater {
public:
    enum class Encoding { gzip, deflate };

    // The codings a Content-Encoding value names, in the order they are
    // undone (the last applied first); identity is left out. None when the
    // value names no coding to undo, or one that is not known (the body is
    // then passed on as it came).
    static std::optional<QList<Encoding>> decodingsOf(const QByteArray& contentEncoding);

    // Undoes `decodings` in order. A list longer than any server needs can
    // not be read (each stage holds its own window).
    explicit Inflater(const QList<Encoding>& decodings);
    explicit Inflater(Encoding encoding) : Inflater(QList<Encoding>{encoding}) {}
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates `input` onto `output`, appending at most `room` bytes; once the
    // room is used up the rest of the input is left. False once the data
    // cannot be inflated. Input after the end of the compressed data is ignored.
    bool feed(QByteArrayView input, QByteArray& output, qint64 room);

    // As feed, but only counts what `input` inflates to onto `counted`,
    // keeping none of it.
    bool count(QByteArrayView input, qint64& counted, qint64 room);

private:
    struct Stage;
    struct Sink;
    bool run(QByteArrayView input, Sink& sink);
    bool pump(qsizetype index, QByteArrayView input, Sink& sink);

    std::vector<std::unique_ptr<Stage>> m_stages;
    bool m_failed = false;
};

} // namespace tessik

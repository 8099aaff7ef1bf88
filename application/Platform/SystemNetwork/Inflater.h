#pragma once

// Inflates an HTTP body sent with Content-Encoding gzip or deflate as its
// bytes arrive, never past the room it is given: the fetch helper's size
// limits then hold for what the body inflates to, so a body over its limit
// is cut or refused as a plain one is, however far it would inflate.

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

namespace tessik {

class Inflater {
public:
    enum class Encoding { gzip, deflate };

    // The encoding a Content-Encoding value names, or none (identity, or an
    // encoding that is passed on as it came).
    static std::optional<Encoding> encodingOf(const QByteArray& contentEncoding);

    explicit Inflater(Encoding encoding);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates `input` onto `output`, appending at most `room` bytes; once the
    // room is used up the rest of the input is left. False once the data
    // cannot be inflated. Input after the end of the compressed data is ignored.
    bool feed(QByteArrayView input, QByteArray& output, qint64 room);

private:
    struct Stream;
    bool start(bool raw);

    std::unique_ptr<Stream> m_stream;
    Encoding m_encoding;
    bool m_producedOutput = false;
    bool m_triedRaw = false;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace tessik

#include "Inflater.h"

#include <zlib.h>

namespace tessik {

struct Inflater::Stream {
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open) inflateEnd(&z);
    }
};

std::optional<Inflater::Encoding> Inflater::encodingOf(const QByteArray& contentEncoding) {
    const QByteArray name = contentEncoding.trimmed().toLower();
    if (name == "gzip" || name == "x-gzip") return Encoding::gzip;
    if (name == "deflate") return Encoding::deflate;
    return std::nullopt;
}

Inflater::Inflater(Encoding encoding) : m_encoding(encoding) { m_failed = !start(false); }

Inflater::~Inflater() = default;

bool Inflater::start(bool raw) {
    m_stream = std::make_unique<Stream>();
    // Zlib or gzip framing, whichever the data has; raw deflate on request.
    m_stream->open = inflateInit2(&m_stream->z, raw ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK;
    return m_stream->open;
}

bool Inflater::feed(QByteArrayView input, QByteArray& output, qint64 room) {
    if (m_failed) return false;
    if (m_ended) return true;
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = uInt(input.size());
    constexpr qint64 piece = 64 * 1024;
    while (room > 0) {
        const qint64 size = qMin(piece, room);
        const qsizetype at = output.size();
        output.resize(at + size);
        z.next_out = reinterpret_cast<Bytef*>(output.data() + at);
        z.avail_out = uInt(size);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 made = size - z.avail_out;
        output.resize(at + made);
        room -= made;
        if (made > 0) m_producedOutput = true;
        if (result == Z_STREAM_END) {
            m_ended = true;
            return true;
        }
        if (result == Z_DATA_ERROR && m_encoding == Encoding::deflate && !m_producedOutput && !m_triedRaw) {
            // Some servers send "deflate" without the zlib framing it names.
            m_triedRaw = true;
            if (!start(true)) return !(m_failed = true);
            return feed(input, output, room);
        }
        if (result == Z_BUF_ERROR) return true; // nothing more until more input arrives
        if (result != Z_OK) return !(m_failed = true);
        // All input taken and room left over: nothing is pending.
        if (z.avail_in == 0 && z.avail_out > 0) return true;
    }
    return true;
}

} // namespace tessik

#include "Inflater.h"

#include <zlib.h>

#include <cstring>

namespace tessik {
namespace {

// What one stage inflates before the next stage reads it.
constexpr qint64 piece = 64 * 1024;

// More codings than any server applies; each stage costs its window and a piece.
constexpr qsizetype maximumStages = 4;

} // namespace

struct Inflater::Stage {
    Encoding encoding;
    z_stream z{};
    bool open = false;
    bool triedRaw = false;
    bool producedOutput = false; // by the member being read
    bool laterMember = false;    // a member after the first is being read
    bool betweenMembers = false; // a gzip member has ended; another may follow
    bool ended = false;          // what follows is ignored
    QByteArray out;              // the piece handed to the next stage

    explicit Stage(Encoding e) : encoding(e) { start(false); }
    ~Stage() {
        if (open) inflateEnd(&z);
    }
    bool start(bool raw) {
        if (open) inflateEnd(&z);
        z = z_stream{};
        // Zlib or gzip framing, whichever the data has; raw deflate on request.
        open = inflateInit2(&z, raw ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK;
        return open;
    }
};

// Where the last stage's bytes go: appended to `keep`, or only counted.
struct Inflater::Sink {
    QByteArray* keep = nullptr;
    qint64 room = 0;
    qint64 made = 0;
    QByteArray scratch;
};

std::optional<QList<Inflater::Encoding>> Inflater::decodingsOf(const QByteArray& contentEncoding) {
    QList<Encoding> applied;
    for (const QByteArray& part : contentEncoding.split(',')) {
        const QByteArray name = part.trimmed().toLower();
        if (name.isEmpty() || name == "identity") continue;
        if (name == "gzip" || name == "x-gzip")
            applied << Encoding::gzip;
        else if (name == "deflate")
            applied << Encoding::deflate;
        else
            return std::nullopt;
    }
    if (applied.isEmpty()) return std::nullopt;
    // The coding applied last is undone first.
    return QList<Encoding>(applied.crbegin(), applied.crend());
}

Inflater::Inflater(const QList<Encoding>& decodings) {
    m_failed = decodings.isEmpty() || decodings.size() > maximumStages;
    if (m_failed) return;
    for (Encoding encoding : decodings) {
        m_stages.push_back(std::make_unique<Stage>(encoding));
        if (!m_stages.back()->open) m_failed = true;
    }
}

Inflater::~Inflater() = default;

bool Inflater::feed(QByteArrayView input, QByteArray& output, qint64 room) {
    Sink sink;
    sink.keep = &output;
    sink.room = room;
    return run(input, sink);
}

bool Inflater::count(QByteArrayView input, qint64& counted, qint64 room) {
    Sink sink;
    sink.room = room;
    const bool ok = run(input, sink);
    counted += sink.made;
    return ok;
}

bool Inflater::run(QByteArrayView input, Sink& sink) {
    if (m_failed) return false;
    if (!pump(0, input, sink)) m_failed = true;
    return !m_failed;
}

// Inflates `input` through stage `index` and hands what comes out to the
// next stage, or to the sink after the last, one piece at a time.
bool Inflater::pump(qsizetype index, QByteArrayView input, Sink& sink) {
    Stage& stage = *m_stages[size_t(index)];
    const bool last = index + 1 == qsizetype(m_stages.size());
    qsizetype taken = 0;
    while (!stage.ended && sink.room > 0) {
        if (stage.betweenMembers) {
            if (taken >= input.size()) return true;
            // Another member begins with the gzip magic; other bytes after the
            // end are ignored, as browsers ignore them.
            if (quint8(input[taken]) != 0x1f) {
                stage.ended = true;
                return true;
            }
            inflateReset(&stage.z);
            stage.betweenMembers = false;
            stage.laterMember = true;
            stage.producedOutput = false;
        }
        z_stream& z = stage.z;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + taken));
        z.avail_in = uInt(input.size() - taken);
        const qint64 size = last ? qMin(piece, sink.room) : piece;
        QByteArray& buffer = !last ? stage.out : sink.keep ? *sink.keep : sink.scratch;
        const qsizetype at = last && sink.keep ? buffer.size() : 0;
        buffer.resize(at + size);
        z.next_out = reinterpret_cast<Bytef*>(buffer.data() + at);
        z.avail_out = uInt(size);
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 made = size - z.avail_out;
        taken = input.size() - z.avail_in;
        buffer.resize(at + made);
        if (made > 0) {
            stage.producedOutput = true;
            if (last) {
                sink.room -= made;
                sink.made += made;
            } else if (!pump(index + 1, QByteArrayView(buffer.constData(), made), sink)) {
                return false;
            }
        }
        if (result == Z_STREAM_END) {
            if (stage.encoding == Encoding::gzip)
                stage.betweenMembers = true;
            else
                stage.ended = true;
            continue;
        }
        if (result == Z_DATA_ERROR) {
            if (stage.encoding == Encoding::deflate && !stage.producedOutput && !stage.triedRaw) {
                // Some servers send "deflate" without the zlib framing it names.
                stage.triedRaw = true;
                if (!stage.start(true)) return false;
                taken = 0;
                continue;
            }
            // Only the check value or length at the end is wrong: the data
            // itself inflated whole, and a browser shows it.
            const bool trailer = z.msg && (std::strcmp(z.msg, "incorrect data check") == 0 ||
                                           std::strcmp(z.msg, "incorrect length check") == 0);
            // Bytes after a member that only begin like another one.
            const bool trailing = stage.laterMember && !stage.producedOutput;
            if (trailer || trailing) {
                stage.ended = true;
                return true;
            }
            return false;
        }
        if (result == Z_BUF_ERROR) return true; // nothing more until more input arrives
        if (result != Z_OK) return false;
        // All input taken and room left over: nothing is pending.
        if (z.avail_in == 0 && z.avail_out > 0) return true;
    }
    return true;
}

} // namespace tessik

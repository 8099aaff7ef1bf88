// The colour census over stylesheet text grown from a few fragments to
// 64 KiB, where a step that reads the text again for each piece of it
// shows: such an input runs long, and scripts/fuzz runs this target with a
// short -timeout and -report_slow_units, so it is reported.
//
// An input is one or more fragments separated by NUL bytes; each is
// repeated to fill its share of 64 KiB, in order: "--x: a;" NUL "a" NUL ";"
// is a property declared some 3,000 times, then once more with a value of
// 21,000 letters. (A stylesheet holds no NUL: the crawl refuses such bytes.)

#include "Tokens/CSSColorCensus.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr qsizetype textSize = 64 * 1024;

QString grown(const uint8_t* bytes, std::size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    const char* const end = data + size;
    QList<QString> fragments;
    for (const char* at = data;;) {
        const char* nul = static_cast<const char*>(std::memchr(at, 0, std::size_t(end - at)));
        fragments.append(QString::fromUtf8(at, (nul ? nul : end) - at));
        if (!nul) break;
        at = nul + 1;
    }
    const qsizetype share = textSize / fragments.size();
    QString text;
    text.reserve(textSize);
    for (const QString& fragment : fragments)
        if (!fragment.isEmpty()) text += fragment.repeated(share / fragment.size() + 1).left(share);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = grown(data, size);
    for (const auto& entry : tessik::CSSColorCensus::census(text))
        if (entry.count <= 0) __builtin_trap();
    return 0;
}

// Reads arbitrary bytes as each of the library's files: a palette file, the
// history and the custom formats. A record that reads must be written back
// (no non-finite number, no tree too deep) and read again.

#include "Formats/ColorFormat.h"
#include "Palettes/History.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/Palette.h"

#include <QByteArray>
#include <QJsonArray>
#include <cstddef>
#include <cstdint>

namespace {

template <typename Record> void roundTrip(const QJsonValue& json) {
    const auto record = Record::fromJSON(json);
    if (!record) return;
    QByteArray written;
    try {
        written = tessik::JSONCoding::encode(record->toJSON());
    } catch (const tessik::JSONEncodingError&) {
        __builtin_trap();
    }
    const auto reread = tessik::JSONCoding::decode(written);
    if (!reread || !Record::fromJSON(*reread)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto json = tessik::JSONCoding::decode(bytes);
    if (!json) return 0;
    roundTrip<tessik::Palette>(*json);
    roundTrip<tessik::History>(*json);
    if (json->isArray())
        for (const QJsonValue& element : json->toArray())
            roundTrip<tessik::ColorFormat>(element);
    return 0;
}

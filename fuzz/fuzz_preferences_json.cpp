// Reads arbitrary bytes as a preferences file. Whatever reads must write back
// and read again to the same values, kinds included.

#include "Platform/UserDefaultsJson.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int skipped = 0;
    const auto values = tessik::UserDefaultsJson::decodeDomain(bytes, &skipped);
    if (!values) return 0;
    const QByteArray written = tessik::UserDefaultsJson::encodeDomain(*values);
    int skippedAgain = 0;
    const auto again = tessik::UserDefaultsJson::decodeDomain(written, &skippedAgain);
    if (!again || skippedAgain != 0 || again->keys() != values->keys()) __builtin_trap();
    if (tessik::UserDefaultsJson::encodeDomain(*again) != written) __builtin_trap();
    return 0;
}

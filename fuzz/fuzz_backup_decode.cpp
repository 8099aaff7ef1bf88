// Decodes arbitrary bytes as a library backup. A backup that reads must
// encode (no number JSON cannot hold, no tree too deep to read back), and what
// is written must read again and write the same bytes.

#include "Palettes/FileStoreBackup.h"
#include "Palettes/JSONCoding.h"

#include <QByteArray>
#include <QDir>
#include <cstddef>
#include <cstdint>

namespace {
// decodeBackup and encode touch no file; the store only needs a folder to exist.
const tessik::FileStore& store() {
    static const tessik::FileStore shared(QDir::tempPath() + QStringLiteral("/tessik-fuzz-backup"));
    return shared;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tessik::FileStore::Backup backup;
    try {
        backup = store().decodeBackup(bytes);
    } catch (const tessik::BackupDecodingError&) {
        return 0;
    }
    QByteArray written;
    try {
        written = store().encode(backup);
    } catch (const tessik::JSONEncodingError&) {
        __builtin_trap(); // read, but could never be saved again
    }
    try {
        if (store().encode(store().decodeBackup(written)) != written) __builtin_trap();
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}

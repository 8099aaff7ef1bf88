// Reads arbitrary bytes as a palette file with the quick reader and with the
// document reader. Whenever the quick reader answers, the document reader
// must read the file too and give the same palette: the quick reader may
// leave a file to the document reader, never read one differently.

#include "Palettes/JSONCoding.h"
#include "Palettes/Palette.h"
#include "Palettes/PaletteFileReader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

// Identifiers and dates a file leaves out are made at reading, so the two
// reads differ there: take the document reader's, but only where the file
// cannot have held them (an identifier not in the bytes, a date of now).
bool madeUp(const QByteArray& bytes, const QUuid& id) {
    return !bytes.contains(tessik::JSONCoding::uuidText(id).toLatin1()) &&
           !bytes.contains(tessik::JSONCoding::uuidText(id).toLower().toLatin1());
}
bool madeUp(const QDateTime& date) {
    return qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60;
}

void takeMadeUpValues(const QByteArray& bytes, tessik::Palette& quick, const tessik::Palette& document) {
    if (madeUp(bytes, document.id)) quick.id = document.id;
    if (madeUp(document.createdAt)) quick.createdAt = document.createdAt;
    if (madeUp(document.updatedAt)) quick.updatedAt = document.updatedAt;
    if (quick.swatches.size() != document.swatches.size() ||
        quick.children.size() != document.children.size())
        __builtin_trap();
    for (qsizetype i = 0; i < quick.swatches.size(); ++i) {
        tessik::Swatch& swatch = quick.swatches.mutableAt(i);
        if (madeUp(bytes, document.swatches[i].id)) swatch.id = document.swatches[i].id;
        if (madeUp(document.swatches[i].createdAt)) swatch.createdAt = document.swatches[i].createdAt;
    }
    for (qsizetype i = 0; i < quick.children.size(); ++i)
        takeMadeUpValues(bytes, quick.children[i], document.children[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto quick = tessik::PaletteFileReader::read(bytes);
    if (!quick) return 0;
    const auto json = tessik::JSONCoding::decode(bytes);
    const auto document = json ? tessik::Palette::fromJSON(*json) : std::nullopt;
    if (!document) __builtin_trap();
    tessik::Palette compared = *quick;
    takeMadeUpValues(bytes, compared, *document);
    if (!(compared == *document)) __builtin_trap();
    return 0;
}

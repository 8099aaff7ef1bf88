// Takes arbitrary text apart as a URL command, as a later launch or a link
// hands it over. Parsing never fails; every path word and option is text the
// commands can use, and taking the same text apart twice gives the same result.

#include "App/URLCommand.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tessik::URLCommand command = tessik::URLCommand::parse(text);
    for (const QString& word : command.pathWords)
        if (word.isEmpty()) __builtin_trap(); // empty segments are dropped
    const tessik::URLCommand again = tessik::URLCommand::parse(text);
    if (again.command != command.command || again.pathWords != command.pathWords ||
        again.options != command.options)
        __builtin_trap();
    (void)command.firstPathWord();
    return 0;
}

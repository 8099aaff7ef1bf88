#pragma once

// The program's optional parts that pull in large library stacks (sound,
// network) are modules of their own, loaded on first use rather than with the
// program. A module is looked for beside the program (the build tree and a
// relocated install), then where `cmake --install` puts it; never at a path
// from the environment. Each module has one extern "C" factory. Helper
// programs that go with a module are found the same way.

#include <QString>
#include <QtGlobal>

namespace tessik::ProgramModule {

// The factory `symbol` of the module `fileName` (loaded and never unloaded),
// or nullptr after one log line "<what> not available[: reasons]".
QFunctionPointer factory(const char* fileName, const char* symbol, const QString& what);

// What the module's factory (a `T* (Args...)`) makes from `args`, or nullptr as above.
template <typename T, typename... Args>
T* make(const char* fileName, const char* symbol, const QString& what, Args... args) {
    using Factory = T* (*)(Args...);
    const auto made = reinterpret_cast<Factory>(factory(fileName, symbol, what));
    return made ? made(args...) : nullptr;
}

// The path of the executable `fileName` in the same places, or empty after
// one log line "<what> not available".
QString locate(const char* fileName, const QString& what);

} // namespace tessik::ProgramModule

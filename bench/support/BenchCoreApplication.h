#pragma once

// The one QCoreApplication of a benchmark program without windows, made on
// first use and named after the program.
#include <QCoreApplication>
#include <QtGlobal>

namespace tessik::bench {

inline QCoreApplication& coreApplication(const char* name) {
    static int argc = 1;
    static char program[64] = {};
    static char* argv[] = {program, nullptr};
    if (!program[0]) qstrncpy(program, name, sizeof program);
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace tessik::bench

#pragma once

// The one QApplication of a benchmark program, made on first use. Widgets
// are drawn off screen unless the run names a platform (or, with
// `offscreenOnlyWithoutDisplay`, has a display to draw on).
#include <QApplication>

namespace tessik::bench {

enum class Platform { offscreenUnlessNamed, offscreenOnlyWithoutDisplay, asTheEnvironmentSays };

inline QApplication& application(const char* name, Platform platform = Platform::offscreenUnlessNamed) {
    static int argc = 1;
    static char program[64] = {};
    static char* argv[] = {program, nullptr};
    const bool named = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool offscreen = platform == Platform::offscreenUnlessNamed
                               ? !named
                               : platform == Platform::offscreenOnlyWithoutDisplay && !named &&
                                     qEnvironmentVariableIsEmpty("DISPLAY");
    if (!program[0]) {
        qstrncpy(program, name, sizeof program);
        if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication app(argc, argv);
    return app;
}

} // namespace tessik::bench

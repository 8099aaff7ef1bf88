#pragma once

#include <QString>
#include <QStringList>

namespace tessik {

// What the command line asks for, read before anything needs a display.
struct CommandLine {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    QString url;   // the tessik: URL (or other text) to hand to the app, when given
    QString error; // for Action::error: what was wrong

    // `arguments` without the program name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    static QString versionText();
};

} // namespace tessik

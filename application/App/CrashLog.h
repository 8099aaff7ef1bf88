#pragma once

// Last-resort record of an uncaught exception: the text goes to standard error
// and replaces ~/.local/state/Tessik-exception.log (a missing folder is not created).

#include <QString>
#include <QStringList>

namespace tessik::CrashLog {

// "[Tessik] uncaught exception <name>: <reason>\n" then the first 12 stack
// symbols joined with line feeds, then one more line feed.
QString text(const QString& name, const QString& reason, const QStringList& callStackSymbols);

// Where the crash log is written for the given home folder.
QString logPath(const QString& home);

// Writes the text to standard error, then to the log file atomically; a failed
// file write is ignored.
void write(const QString& text, const QString& home);

// Installs the std::terminate handler that records an escaping exception.
void install();

} // namespace tessik::CrashLog

#pragma once

#include <QString>

namespace tessik::Log {

// Writes the message to the system journal (syslog, ident "app.tessik") and to
// standard error as "[Tessik] <message>\n". The message is data, never a format.
void info(const QString& message);

// As info, at error level, with the standard-error prefix "[Tessik] ERROR ".
void error(const QString& message);

} // namespace tessik::Log

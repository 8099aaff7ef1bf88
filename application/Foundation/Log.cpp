#include "Log.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace tessik::Log {
namespace {

// The journal picks syslog up; openlog once so every entry carries our ident.
void ensureOpen() {
    static std::once_flag once;
    std::call_once(once, [] { openlog("app.tessik", LOG_PID, LOG_USER); });
}

void write(int priority, const char* prefix, const QString& message) {
    ensureOpen();
    const QByteArray utf8 = message.toUtf8();
    if (LOG_MASK(priority) & setlogmask(0)) syslog(priority, "%s", utf8.constData());
    // One fputs call per line so concurrent lines never interleave.
    const QByteArray line = QByteArray(prefix) + utf8 + '\n';
    std::fputs(line.constData(), stderr);
}

} // namespace

void info(const QString& message) {
    write(LOG_INFO, "[Tessik] ", message);
}

void error(const QString& message) {
    write(LOG_ERR, "[Tessik] ERROR ", message);
}

} // namespace tessik::Log

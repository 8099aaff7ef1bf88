/*
 * Turns an uncaught exception into a short text and records it just before the process aborts.
 * install() registers onTerminate, which reads the exception in flight, gathers the call stack,
 * formats both with text() and hands the result to write(). No state is kept between these steps.
 */
#include "CrashLog.h"

#include "Palettes/DataFile.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <typeinfo>

namespace tessik::CrashLog {
namespace {

QString demangled(const char* name) {
    int status = 0;
    // With a null buffer, __cxa_demangle allocates the result with malloc, hence std::free below;
    // freeing null after a failure does nothing.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return out;
}

QStringList currentStack() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    QStringList out;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return out;
    // Skip this function and the terminate handler itself.
    for (int i = 2; i < count; ++i)
        out.append(QString::fromUtf8(symbols[i]));
    // The symbol array and its strings are one allocation, so a single free releases them all,
    // after the strings were copied.
    std::free(symbols);
    return out;
}

[[noreturn]] void onTerminate() {
    QString name = QStringLiteral("unknown");
    QString reason;
    // Null when std::terminate was reached without an exception; the name then stays "unknown" and
    // the reason empty.
    if (std::exception_ptr current = std::current_exception()) {
        if (const std::type_info* type = abi::__cxa_current_exception_type()) name = demangled(type->name());
        try {
            // Rethrowing is how the message is reached through an exception_ptr. A type not
            // derived from std::exception lands in the second handler and keeps an empty reason,
            // but its type name is already set.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
        }
    }
    write(text(name, reason, currentStack()), QDir::homePath());
    std::abort();
}

} // namespace

QString text(const QString& name, const QString& reason, const QStringList& callStackSymbols) {
    return QStringLiteral("[Tessik] uncaught exception ") + name + QStringLiteral(": ") + reason +
           QLatin1Char('\n') + callStackSymbols.mid(0, 12).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString logPath(const QString& home) {
    return QDir(home).filePath(QStringLiteral(".local/state/Tessik-exception.log"));
}

void write(const QString& text, const QString& home) {
    const QByteArray utf8 = text.toUtf8();
    // Standard error comes first, so the record is out even if the file cannot be written.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fflush(stderr);
    const QString path = logPath(home);
    if (!QFileInfo(QFileInfo(path).path()).isDir()) return; // the folder is never created
    DataFile::writeAtomically(path, utf8);
}

void install() {
    std::set_terminate(onTerminate);
}

} // namespace tessik::CrashLog

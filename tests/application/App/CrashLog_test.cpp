/*
 * Checks the text of a crash report, the file it is written to and the handler that reports an
 * uncaught exception. Text and file are tested directly in this process with a temporary home
 * folder. The handler ends the process, so those tests start this same program again, let a
 * disabled test throw there, and then read the child's standard error and log file.
 */
#include "App/CrashLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tessik;

namespace {

// arg() replaces both %1 marks with the same number, so symbols(3) gives "0 frame0", "1 frame1"
// and "2 frame2".
QStringList symbols(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("%1 frame%1").arg(i));
    return out;
}

// A file that cannot be opened reads as empty, so a missing log fails the comparison and does not
// stop the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CrashLogText, FirstLineThenAtMostTwelveSymbols) {
    EXPECT_EQ(CrashLog::text(QStringLiteral("Boom"), QStringLiteral("it broke"), symbols(3)),
              QStringLiteral("[Tessik] uncaught exception Boom: it broke\n0 frame0\n1 frame1\n2 frame2\n"));

    // Of forty symbols the first twelve stay, 0 to 11, each on its own line with a line feed after
    // the last.
    const QString forty = CrashLog::text(QStringLiteral("Boom"), QStringLiteral("r"), symbols(40));
    EXPECT_EQ(forty, QStringLiteral("[Tessik] uncaught exception Boom: r\n") +
                         symbols(12).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(CrashLogText, NoReasonAndNoSymbols) {
    // Nothing after the colon and blank; no symbols leave an empty second line.
    EXPECT_EQ(CrashLog::text(QStringLiteral("Boom"), QString(), {}),
              QStringLiteral("[Tessik] uncaught exception Boom: \n\n"));
}

TEST(CrashLogFile, EachWriteReplacesTheLastCrash) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".local/state")));
    const QString path = CrashLog::logPath(home.path());
    EXPECT_EQ(path, home.path() + QStringLiteral("/.local/state/Tessik-exception.log"));

    // The first text is the longer one. If the second were written over it in place, the tail of
    // the first would still be there.
    CrashLog::write(QStringLiteral("first crash, a longer text\n"), home.path());
    EXPECT_EQ(readAll(path), QByteArray("first crash, a longer text\n"));
    CrashLog::write(QStringLiteral("second \u00e9\n"), home.path());
    EXPECT_EQ(readAll(path), QStringLiteral("second \u00e9\n").toUtf8());
    // Written atomically: no temporary file is left beside it.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/.local/state")).entryList(QDir::Files),
              QStringList{QStringLiteral("Tessik-exception.log")});
}

TEST(CrashLogFile, MissingFolderIsNotCreated) {
    QTemporaryDir home;
    // The fresh home has no .local/state, and the write must leave it that way without failing.
    CrashLog::write(QStringLiteral("crash\n"), home.path());
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/.local")).exists());
}

// --- A real uncaught exception, in a child process of this program.

const char* const throwMarker = "TESSIK_CRASHLOG_THROW";

// Only ever run as a child (disabled, so no ordinary run reaches it).
TEST(CrashLogChild, DISABLED_ThrowUncaught) {
    // Without the marker the test skips, so a run that includes disabled tests does not crash
    // here.
    if (!qEnvironmentVariableIsSet(throwMarker)) GTEST_SKIP();
    CrashLog::install();
    // The accented letter checks that the message gets through as UTF-8 to both standard error and
    // the file.
    throw std::runtime_error("boom at the \u00e9dge");
}

struct ChildRun {
    QProcess::ExitStatus status;
    QString standardError;
};

ChildRun runThrowingChild(const QString& home) {
    // The marker lets the child's test go on to its throw, and HOME makes the child's log land in
    // the caller's temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(throwMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    QProcess child;
    child.setProcessEnvironment(env);
    // GoogleTest normally catches an exception thrown by a test and reports a failure. With
    // catching turned off it stays uncaught and reaches the installed handler.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashLogChild.DISABLED_ThrowUncaught"),
                 QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_catch_exceptions=0")});
    child.waitForFinished(60000);
    return {child.exitStatus(), QString::fromUtf8(child.readAllStandardError())};
}

TEST(CrashLogHandler, UncaughtExceptionIsLoggedToStandardErrorAndTheFile) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".local/state")));
    const ChildRun run = runThrowingChild(home.path());

    // The handler leaves the ending to the runtime: the process still dies.
    EXPECT_EQ(run.status, QProcess::CrashExit);
    // The report carries the readable type name, std::runtime_error, and not the mangled one.
    const QString firstLine =
        QStringLiteral("[Tessik] uncaught exception std::runtime_error: boom at the \u00e9dge\n");
    EXPECT_TRUE(run.standardError.contains(firstLine)) << run.standardError.toStdString();

    const QString logged = QString::fromUtf8(readAll(CrashLog::logPath(home.path())));
    ASSERT_TRUE(logged.startsWith(firstLine)) << logged.toStdString();
    const QStringList lines = logged.split(QLatin1Char('\n'));
    // First line, 1 to 12 symbols, and the final line feed.
    EXPECT_GE(lines.size(), 3);
    // Twelve symbols split into 1 + 12 + 1 = 14 parts, the last being the empty text after the
    // final line feed. One symbol gives the lower bound of 3.
    EXPECT_LE(lines.size(), 14);
    EXPECT_TRUE(lines.last().isEmpty());
    // Both places get the same text, so the whole file must be found within standard error.
    EXPECT_TRUE(run.standardError.contains(logged));
}

TEST(CrashLogHandler, WithoutTheFolderOnlyStandardErrorGetsTheText) {
    QTemporaryDir home;
    // No state folder is made this time, so the report can go to standard error alone and the
    // handler must not create the folder.
    const ChildRun run = runThrowingChild(home.path());
    EXPECT_TRUE(
        run.standardError.contains(QStringLiteral("[Tessik] uncaught exception std::runtime_error: ")))
        << run.standardError.toStdString();
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/.local")).exists());
}

} // namespace

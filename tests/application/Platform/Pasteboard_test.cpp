// The system clipboard read back by another program, as the application the
// user pastes into would read it.
#include "Platform/Pasteboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tessik {
namespace {

class SystemPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "needs xclip";
        Pasteboard::setSharedForTesting(nullptr);
    }

    // What another client reads from the clipboard. We own the selection, so
    // our event loop must run to answer while xclip asks.
    static QString readByAnotherProgram() {
        QProcess xclip;
        QSignalSpy finished(&xclip, &QProcess::finished);
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                     QStringLiteral("UTF8_STRING"), QStringLiteral("-o")});
        if (!finished.wait(5000)) {
            xclip.kill();
            xclip.waitForFinished();
            return QStringLiteral("<xclip timed out>");
        }
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }
};

TEST_F(SystemPasteboardTest, AnotherProgramReadsTheCopiedText) {
    Pasteboard& pasteboard = Pasteboard::shared();
    pasteboard.setText(QStringLiteral("#0D75EE"));
    EXPECT_EQ(readByAnotherProgram(), QStringLiteral("#0D75EE"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#0D75EE"));

    // A later copy replaces the earlier one; non-ASCII text survives.
    pasteboard.setText(QStringLiteral("brand-primary · Brand"));
    EXPECT_EQ(readByAnotherProgram(), QStringLiteral("brand-primary · Brand"));
}

TEST_F(SystemPasteboardTest, SharedDoubleReplacesTheSystemClipboard) {
    Pasteboard::shared().setText(QStringLiteral("system"));
    MemoryPasteboard memory;
    Pasteboard::setSharedForTesting(&memory);
    Pasteboard::shared().setText(QStringLiteral("double"));
    Pasteboard::setSharedForTesting(nullptr);
    EXPECT_EQ(memory.contents, QStringLiteral("double"));
    EXPECT_EQ(memory.writes, 1);
    EXPECT_EQ(readByAnotherProgram(), QStringLiteral("system"));
}

} // namespace
} // namespace tessik

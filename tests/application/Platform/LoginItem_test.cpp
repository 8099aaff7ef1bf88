/*
 * Checks the login item's desktop entry inside temporary folders, from writing and removing the
 * file to the quoting of its Exec line and the refusal of a path.
 */
#include "Platform/LoginItem.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessik {
namespace {

QString read(const QString& path) {
    QFile file(path);
    // A missing file reads as a null string, so the content checks fail on it.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(XdgLoginItem, RegisteringWritesTheAutostartEntryAndUnregisteringRemovesIt) {
    QTemporaryDir dir;
    // The autostart folder does not exist yet, so registering has to create it.
    XdgLoginItem item(dir.path() + "/autostart", "/usr/bin/tessik");
    EXPECT_NO_THROW(item.unregisterApp()); // nothing there yet
    item.registerApp();
    EXPECT_EQ(item.filePath(), dir.path() + "/autostart/app.tessik.desktop");
    const QString entry = read(item.filePath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/usr/bin/tessik\"\n"));
    item.registerApp(); // again: same file
    item.unregisterApp();
    EXPECT_FALSE(QFile::exists(item.filePath()));
}

TEST(XdgLoginItem, ExecutablePathIsQuotedSoItStaysOneArgument) {
    // The single backslash before 100 therefore ends as four, and the quote as two backslashes and
    // a quote.
    const QString entry = XdgLoginItem::desktopEntry(R"(/opt/My Apps/te"ss$ik\100%)");
    // Inside quotes " $ \ get a backslash, % doubles; then every backslash
    // doubles for the desktop file's string escaping.
    EXPECT_TRUE(entry.contains(QStringLiteral(R"(Exec="/opt/My Apps/te\\"ss\\$ik\\\\100%%")")))
        << entry.toStdString();
}

TEST(XdgLoginItem, PathsThatWouldBreakTheEntryAreRefused) {
    QTemporaryDir dir;
    // Written as it stands, the newline would start another key, Hidden=true.
    XdgLoginItem item(dir.path(), "/tmp/evil\nHidden=true");
    EXPECT_THROW(item.registerApp(), LoginItemError);
    EXPECT_FALSE(QFile::exists(item.filePath()));
}

} // namespace
} // namespace tessik

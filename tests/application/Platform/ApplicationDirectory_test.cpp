#include "Palettes/NameBound.h"
#include "Platform/ApplicationDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(XdgApplicationDirectory, ReadsNameAndIconOfTheMainGroup) {
    const auto app = XdgApplicationDirectory::readEntry(
        "org.example.Editor",
        "# comment\n[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
        "Icon=accessories-text-editor\n[Desktop Action new]\nName=New Window\n");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, QStringLiteral("Editor"));
    EXPECT_EQ(app->iconName, QStringLiteral("accessories-text-editor"));
    EXPECT_FALSE(XdgApplicationDirectory::readEntry("x", "[Desktop Action new]\nName=Only an action\n"));
    const QByteArray huge(3 * NameBound::maximumLength, 'e');
    EXPECT_EQ(XdgApplicationDirectory::readEntry("x", "[Desktop Entry]\nName=" + huge + "\n")->name.size(),
              NameBound::maximumLength);
    EXPECT_FALSE(XdgApplicationDirectory::readEntry("x", "not a desktop entry"));
}

TEST(XdgApplicationDirectory, FindsEntriesByDesktopFileIdOnly) {
    QTemporaryDir home;
    QDir(home.path()).mkpath("applications/vendor");
    auto write = [&](const QString& path, const QByteArray& contents) {
        QFile file(home.path() + "/applications/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    write("org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\nIcon=/no/such/icon.png\n");
    write("vendor/tool.desktop", "[Desktop Entry]\nName=Vendor Tool\n");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", home.path().toUtf8() + "/nothing");
    const XdgApplicationDirectory directory;
    const auto editor = directory.installed("org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, QStringLiteral("Editor"));
    EXPECT_TRUE(directory.icon(*editor).isNull());
    ASSERT_TRUE(directory.installed("vendor-tool"));
    EXPECT_EQ(directory.installed("vendor-tool")->name, QStringLiteral("Vendor Tool"));
    // Ids are file names: no paths, no case folding.
    for (const char* id : {"org.example.editor", "vendor/tool", "../applications/org.example.Editor", ""})
        EXPECT_FALSE(directory.installed(QString::fromUtf8(id))) << id;
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
}

} // namespace
} // namespace tessik

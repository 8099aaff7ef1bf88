/*
 * Looks up module factories and helper programs by name, and captures stderr to pin what a failed
 * lookup logs.
 */
#include "Platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace tessik;

// A module that is not there, or lacks its factory, gives nothing and one log line.
TEST(ProgramModuleTest, AMissingModuleOrFactoryIsOneLogLine) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ProgramModule::factory("libtessik-nowhere.so", "tessikCreate", QStringLiteral("test module")),
              nullptr);
    // Reading the capture also ends it, which must happen before the next CaptureStderr because
    // googletest allows only one at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Tessik] test module not available\n");

    ::testing::internal::CaptureStderr();
    // The same library yields a factory in the last check, so only the unknown symbol name can
    // make this lookup fail.
    EXPECT_EQ(
        ProgramModule::factory("libtessik-network.so", "tessikNoSuchFactory", QStringLiteral("test module")),
        nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the reason's wording open.
    EXPECT_EQ(log.rfind("[Tessik] test module not available: ", 0), 0u) << log;
    EXPECT_NE(log.find("tessikNoSuchFactory"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    EXPECT_NE(ProgramModule::factory("libtessik-network.so", "tessikCreateNetworkModule",
                                     QStringLiteral("test module")),
              nullptr);
}

// Helper programs are found where modules are: beside this program here.
TEST(ProgramModuleTest, HelperProgramsAreFoundBesideTheProgram) {
    const QString found = ProgramModule::locate("tessik-fetch", QStringLiteral("test helper"));
    // Needs tessik-fetch built into the test program's own folder.
    EXPECT_EQ(found, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-fetch")));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ProgramModule::locate("tessik-nowhere", QStringLiteral("test helper")).isEmpty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Tessik] test helper not available\n");
}

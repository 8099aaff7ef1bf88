/*
 * Opens a link through a fake workspace, first with success and then with failure, and checks that
 * only the failure raises an alert.
 */
#include "Platform/Dialogs.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/Workspace.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(OpenURLOrExplain, AFailedOpenIsExplainedInAnAlert) {
    FakeDialogs dialogs;
    // The dialogs are shared by the whole program, so the local fake must be taken out again
    // before it is destroyed.
    Dialogs::setSharedForTesting(&dialogs);
    FakeWorkspace workspace;
    const QUrl help(QStringLiteral("https://tessik.app/docs"));

    EXPECT_TRUE(openURLOrExplain(workspace, help));
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    workspace.openFails = true;
    EXPECT_FALSE(openURLOrExplain(workspace, help));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Couldn’t open “https://tessik.app/docs”"));
    EXPECT_EQ(workspace.opened.size(), 2);
    Dialogs::setSharedForTesting(nullptr);
}

} // namespace
} // namespace tessik

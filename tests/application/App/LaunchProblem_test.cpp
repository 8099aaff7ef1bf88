// What a later launch says, and how it ends, when its link does not simply
// reach the running program. The notice itself is shown by the real program
// (tests/scripts/app_launch_problems.sh).

#include "App/LaunchProblem.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using Role = SingleInstance::Role;

TEST(LaunchProblem, EachProblemIsToldWithItsExitStatus) {
    const QString link = QStringLiteral("tessik://color/%23ff8800");
    const QString why =
        QStringLiteral("The running instance refused the command: the URL is longer than 64 KB");
    const struct {
        const char* what;
        LaunchProblem problem;
        int exitCode;
        const char* standardError; // a part of it
        const char* message;
        const char* informative; // a part of it
    } cases[] = {
        {"too long", LaunchProblem::urlTooLong(70'000), 2, "longer than 64 KB",
         "This link is too long for Tessik", "this one has 69\u00a0KB. Nothing was done."},
        // Handed over is no failure: the program carries it out once it runs again.
        {"handed over", LaunchProblem::handOver({Role::handedOver, "no answer"}, link), 0,
         "handed over, the running Tessik is not answering", "Tessik is not answering",
         "The link was handed over to Tessik."},
        {"reopen handed over", LaunchProblem::handOver({Role::handedOver, "no answer"}, {}), 0,
         "handed over, the running Tessik is not answering", "Tessik is not answering",
         "Tessik was asked to show itself."},
        {"refused", LaunchProblem::handOver({Role::failed, why}, link), 1, "refused the command",
         "The link could not be handed over to Tessik", "the URL is longer than 64 KB"},
        {"no channel", LaunchProblem::unreachable("The folder /tmp/x is not a folder of this user."), 1,
         "cannot reach the running instance", "Tessik could not be reached", "not a folder of this user"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.problem.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE(c.problem.standardError.contains(QString::fromUtf8(c.standardError)))
            << c.what << ": " << c.problem.standardError.toStdString();
        EXPECT_EQ(c.problem.notice.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_TRUE(c.problem.notice.informativeText.contains(QString::fromUtf8(c.informative)))
            << c.what << ": " << c.problem.notice.informativeText.toStdString();
        // Only a problem is shown as one.
        EXPECT_EQ(c.problem.notice.critical, c.exitCode != 0) << c.what;
    }
}

} // namespace
} // namespace tessik

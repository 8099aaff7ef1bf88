// What a later launch says, and how it ends, when its link does not simply
// reach the running program. The notice itself is shown by the real program
// (tests/scripts/app_launch_problems.sh).

#include "App/LaunchProblem.h"

#include <QSet>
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

// One notice tells of every launch with the same problem, and of the links
// the running program did not take once it answered.
TEST(LaunchProblem, ANoticeForSeveralLaunchesSaysHowMany) {
    const QString link = QStringLiteral("tessik://color/%23ff8800");
    const LaunchProblem handedOver = LaunchProblem::handOver({Role::handedOver, "no answer"}, link);
    const LaunchProblem reopen = LaunchProblem::handOver({Role::handedOver, "no answer"}, {});
    const LaunchProblem refused = LaunchProblem::handOver({Role::failed, "refused: too long"}, link);
    const LaunchProblem tooLong = LaunchProblem::urlTooLong(70'000);
    const struct {
        const char* what;
        Alert said;
        const char* message;
        const char* informative; // a part of it
        bool critical;
    } cases[] = {
        {"one link", handedOver.noticeFor(1, 0), "Tessik is not answering", "The link was handed over",
         false},
        {"five links", handedOver.noticeFor(5, 0), "Tessik is not answering",
         "5 links were handed over to Tessik", false},
        {"one link lost", handedOver.noticeFor(1, 1), "Tessik did not carry out the link",
         "Open the link again", true},
        {"two of five lost", handedOver.noticeFor(5, 2), "Tessik did not carry out 2 of the 5 links",
         "Open them again", true},
        {"all five lost", handedOver.noticeFor(5, 5), "Tessik did not carry out the 5 links",
         "Open them again", true},
        {"reopens", reopen.noticeFor(3, 0), "Tessik is not answering", "asked to show itself", false},
        {"a reopen lost", reopen.noticeFor(1, 1), "Tessik did not show itself", "ended", true},
        {"three refused", refused.noticeFor(3, 0), "3 links could not be handed over to Tessik",
         "refused: too long", true},
        {"four too long", tooLong.noticeFor(4, 0), "These links are too long for Tessik",
         "4 links were longer", true},
        {"one too long", tooLong.noticeFor(1, 0), "This link is too long for Tessik", "this one has 69",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.said.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_TRUE(c.said.informativeText.contains(QString::fromUtf8(c.informative)))
            << c.what << ": " << c.said.informativeText.toStdString();
        EXPECT_EQ(c.said.critical, c.critical) << c.what;
    }
    // Each problem meets only its own kind.
    const QStringList kinds{handedOver.kind, reopen.kind, refused.kind, tooLong.kind,
                            LaunchProblem::unreachable("x").kind};
    EXPECT_EQ(QSet<QString>(kinds.begin(), kinds.end()).size(), kinds.size());
}

} // namespace
} // namespace tessik

/*
 * Builds the message, exit status and kind for a launch that could not simply pass on its link,
 * then tells the user. The static functions each fill a LaunchProblem for one situation, and
 * tell() prints its line and hands the notice to DetachedNotice. The kind ties the two halves
 * together: it names the place where notices of several launches meet, and noticeFor() picks the
 * wording for the combined counts by it.
 */
#include "LaunchProblem.h"

#include "Platform/DetachedNotice.h"
#include "Views/ApplicationStyle.h"

#include <cstdio>

namespace tessik {

LaunchProblem LaunchProblem::urlTooLong(qsizetype bytes) {
    LaunchProblem problem;
    problem.standardError = QStringLiteral("the URL is longer than 64 KB");
    problem.notice.message = QStringLiteral("This link is too long for Tessik");
    // The size is rounded up to whole KB: 65537 bytes give (65537 + 1023) / 1024 = 65, so a link
    // one byte over the limit is not reported as having the allowed 64.
    problem.notice.informativeText =
        QStringLiteral("Tessik takes links of up to 64\u00a0KB; this one has %1\u00a0KB. Nothing was done.")
            .arg((bytes + 1023) / 1024);
    problem.notice.critical = true;
    problem.exitCode = 2;
    problem.kind = QStringLiteral("long");
    return problem;
}

LaunchProblem LaunchProblem::handOver(const SingleInstance::Outcome& outcome, const QString& url,
                                      SingleInstance::Connection awaitedAnswer) {
    LaunchProblem problem;
    // Handed over without an answer is the mild case: the notice is not marked critical, the
    // status is 0, and the connection is kept so that the notice can follow what becomes of the
    // command.
    if (outcome.role == SingleInstance::Role::handedOver) {
        problem.standardError = QStringLiteral("handed over, the running Tessik is not answering");
        problem.notice.message = QStringLiteral("Tessik is not answering");
        const QString seconds = QString::number(SingleInstance::answerWaitMilliseconds / 1000);
        problem.notice.informativeText =
            url.isEmpty()
                ? QStringLiteral("Tessik was asked to show itself. It is running but has not answered "
                                 "for %1\u00a0seconds; it shows itself once it responds again.")
                      .arg(seconds)
                : QStringLiteral("The link was handed over to Tessik. It is running but has not "
                                 "answered for %1\u00a0seconds; it carries the link out once it responds "
                                 "again.")
                      .arg(seconds);
        problem.exitCode = 0;
        problem.kind = url.isEmpty() ? QStringLiteral("reopen") : QStringLiteral("link");
        problem.awaitedAnswer = std::move(awaitedAnswer);
        return problem;
    }
    // The failed case keeps the default exit code 1 and leaves awaitedAnswer empty, since no
    // answer is to be expected. Its kinds differ from those above, so these notices do not merge
    // with the ones that wait.
    problem.standardError = outcome.problem;
    problem.notice.message = url.isEmpty() ? QStringLiteral("Tessik could not be reached")
                                           : QStringLiteral("The link could not be handed over to Tessik");
    problem.notice.informativeText = outcome.problem;
    problem.notice.critical = true;
    problem.kind = url.isEmpty() ? QStringLiteral("reopen-failed") : QStringLiteral("link-failed");
    return problem;
}

LaunchProblem LaunchProblem::unreachable(const QString& why) {
    LaunchProblem problem;
    problem.standardError = QStringLiteral("cannot reach the running instance: ") + why;
    problem.notice.message = QStringLiteral("Tessik could not be reached");
    problem.notice.informativeText =
        QStringLiteral("Tessik is running, but there is no safe way to reach it. ") + why;
    // The exit code stays at its default of 1.
    problem.notice.critical = true;
    problem.kind = QStringLiteral("unreachable");
    return problem;
}

Alert LaunchProblem::noticeFor(int told, int lost) const {
    // Works on a copy, so the stored notice remains the wording for a single launch. A kind or
    // count that matches no branch below returns it unchanged, as "unreachable" and
    // "reopen-failed" do.
    Alert said = notice;
    const QString links = QString::number(told);
    // The single-link text gives that link's size; with several links there is no one size to
    // give, so the count replaces it.
    if (kind == QLatin1String("long") && told > 1) {
        said.message = QStringLiteral("These links are too long for Tessik");
        said.informativeText =
            QStringLiteral("Tessik takes links of up to 64\u00a0KB; %1 links were longer. Nothing was done.")
                .arg(links);
    } else if (kind == QLatin1String("link-failed") && told > 1) {
        // Only the headline changes; the detail remains the problem this launch met.
        said.message = QStringLiteral("%1 links could not be handed over to Tessik").arg(links);
    } else if (kind == QLatin1String("link") && lost > 0) {
        // Losses are tested before the plain count of links, because a lost link matters more than
        // one still waiting. With told = 3, lost = 3 reads "the 3 links" and lost = 1 reads "1 of
        // the 3 links".
        said.message =
            told == 1 ? QStringLiteral("Tessik did not carry out the link")
            : lost == told
                ? QStringLiteral("Tessik did not carry out the %1 links").arg(told)
                : QStringLiteral("Tessik did not carry out %1 of the %2 links").arg(lost).arg(told);
        said.informativeText =
            told == 1 ? QStringLiteral("Tessik ended before it answered again, or refused the link. Open the "
                                       "link again once Tessik runs.")
                      : QStringLiteral("Tessik ended before it answered again, or refused them. Open them "
                                       "again once Tessik runs.");
        said.critical = true;
    } else if (kind == QLatin1String("link") && told > 1) {
        // No link is lost yet, so the headline stays and only the detail turns plural.
        said.informativeText =
            QStringLiteral("%1 links were handed over to Tessik. It is running but has not answered for "
                           "%2\u00a0seconds; it carries them out once it responds again.")
                .arg(links, QString::number(SingleInstance::answerWaitMilliseconds / 1000));
    } else if (kind == QLatin1String("reopen") && lost > 0) {
        said.message = QStringLiteral("Tessik did not show itself");
        said.informativeText = QStringLiteral("Tessik ended before it answered again.");
        said.critical = true;
    }
    return said;
}

int LaunchProblem::tell(int& argc, char** argv, const QString& instanceSocket) const {
    // Printed before the notice is attempted, so the line appears even where no notice can be
    // shown.
    fputs(("tessik: " + standardError + "\n").toLocal8Bit().constData(), stderr);
    DetachedNotice::Options options;
    // The kind is part of the name, so a "long" notice and a "link" notice meet at different
    // places beside the same socket and stay separate. Without a socket the meeting place is left
    // unset.
    if (!instanceSocket.isEmpty()) options.meetingPlace = instanceSocket + QStringLiteral(".notice-") + kind;
    // -1 stands for no connection to wait on, which is so for every kind except "link" and
    // "reopen".
    options.awaitedAnswer = awaitedAnswer ? *awaitedAnswer : -1;
    // The lambda carries its own copy of the problem, so later wording does not depend on this
    // object still existing.
    options.text = [problem = *this](int told, int lost) { return problem.noticeFor(told, lost); };
    options.makeStyle = makeApplicationStyle;
    DetachedNotice::show(notice, argc, argv, options);
    return exitCode;
}

} // namespace tessik

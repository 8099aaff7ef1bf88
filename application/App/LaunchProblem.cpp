#include "LaunchProblem.h"

#include "Platform/DetachedNotice.h"
#include "Views/ApplicationStyle.h"

#include <cstdio>

namespace tessik {

LaunchProblem LaunchProblem::urlTooLong(qsizetype bytes) {
    LaunchProblem problem;
    problem.standardError = QStringLiteral("the URL is longer than 64 KB");
    problem.notice.message = QStringLiteral("This link is too long for Tessik");
    problem.notice.informativeText =
        QStringLiteral("Tessik takes links of up to 64\u00a0KB; this one has %1\u00a0KB. Nothing was done.")
            .arg((bytes + 1023) / 1024);
    problem.notice.critical = true;
    problem.exitCode = 2;
    return problem;
}

LaunchProblem LaunchProblem::handOver(const SingleInstance::Outcome& outcome, const QString& url) {
    LaunchProblem problem;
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
        return problem;
    }
    problem.standardError = outcome.problem;
    problem.notice.message = url.isEmpty() ? QStringLiteral("Tessik could not be reached")
                                           : QStringLiteral("The link could not be handed over to Tessik");
    problem.notice.informativeText = outcome.problem;
    problem.notice.critical = true;
    return problem;
}

LaunchProblem LaunchProblem::unreachable(const QString& why) {
    LaunchProblem problem;
    problem.standardError = QStringLiteral("cannot reach the running instance: ") + why;
    problem.notice.message = QStringLiteral("Tessik could not be reached");
    problem.notice.informativeText =
        QStringLiteral("Tessik is running, but there is no safe way to reach it. ") + why;
    problem.notice.critical = true;
    return problem;
}

int LaunchProblem::tell(int& argc, char** argv) const {
    fputs(("tessik: " + standardError + "\n").toLocal8Bit().constData(), stderr);
    DetachedNotice::show(notice, argc, argv, makeApplicationStyle);
    return exitCode;
}

} // namespace tessik

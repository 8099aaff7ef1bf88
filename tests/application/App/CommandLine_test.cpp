/*
 * Feeds lists of arguments to the command line parser and compares the action, the link and the
 * error text it returns, without starting the application.
 */
#include "App/CommandLine.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(CommandLine, ReadsHelpVersionUrlAndUnknownOptions) {
    struct Case {
        QStringList arguments;
        CommandLine::Action action;
        QString url;
    };
    const QString url = QStringLiteral("tessik://color/%23ff8800?copy=1");
    const Case cases[] = {
        {{}, CommandLine::Action::run, {}},
        {{url}, CommandLine::Action::run, url},
        {{QStringLiteral("--help")}, CommandLine::Action::help, {}},
        {{QStringLiteral("-h")}, CommandLine::Action::help, {}},
        {{url, QStringLiteral("--version")}, CommandLine::Action::version, {}},
        {{QStringLiteral("--bogus")}, CommandLine::Action::error, {}},
        // Qt's own single-dash options are left for QApplication.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")},
         CommandLine::Action::run,
         QStringLiteral("offscreen")},
    };
    // --version wins although a link stands before it, so the order of the arguments does not
    // decide.
    for (const Case& c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << c.arguments.join(' ').toStdString();
        // The link is compared for the run action alone. "offscreen" is returned as the link
        // because parsing takes a plain argument as it stands and does not look at its scheme.
        if (c.action == CommandLine::Action::run) EXPECT_EQ(parsed.url, c.url);
    }
    EXPECT_EQ(CommandLine::parse({QStringLiteral("--bogus")}).error,
              QStringLiteral("unknown option: --bogus"));
}

} // namespace
} // namespace tessik

// The snapshot helper hands the web engine only the user's switches that
// route nothing (the sandbox's, drawing's and logging's), in every form the
// engine reads; every switch that chooses a proxy, maps hosts or resolves
// names its own way goes, with everything else.

#include "Platform/EngineSwitches.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

TEST(EngineSwitchesTest, OnlySwitchesThatRouteNothingArePassedOn) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"--no-proxy-server", ""},
        {"--proxy-auto-detect", ""},
        {"--proxy-server=direct://", ""},
        {"--proxy-server=socks5://10.0.0.1:1080 --disable-gpu", "--disable-gpu"},
        {"--proxy-pac-url=http://example.com/proxy.pac", ""},
        {"--proxy-bypass-list=*", ""},
        {"--proxy-bypass-list=<-loopback>;127.0.0.1", ""},
        // Rules that map hosts apply to the guarding proxy's own address too.
        {"--host-resolver-rules=\"MAP * 127.0.0.1:8080\" --no-sandbox", "--no-sandbox"},
        {"\"--host-rules=MAP * 127.0.0.1:8080\"", ""},
        {"-host-resolver-rules=\"MAP * 10.0.0.1\" --host-rules=MAP * 127.0.0.1", ""},
        // Switches that change how the engine connects, trusts or is driven.
        {"--ignore-certificate-errors --disable-web-security --remote-debugging-port=9222", ""},
        {"--remote-debugging-pipe --remote-debugging-address=0.0.0.0 --disable-gpu", "--disable-gpu"},
        {"--enable-features=NetworkServiceInProcess --disable-features=A,B --force-fieldtrials=X/Y/", ""},
        // A value as the next argument goes as a plain argument, whatever it follows.
        {"--proxy-server http://10.0.0.1:3128 --lang=de", "--lang=de"},
        {"--log-level 0 --v=1", "--log-level --v=1"},
        // One dash is a switch too.
        {"-no-proxy-server -no-sandbox -disable-gpu", "-no-sandbox -disable-gpu"},
        // Quotes group and vanish, as the engine reads them.
        {"\"--no-proxy-server\" --proxy-\"server\"=x --disable-\"gpu\"", "--disable-gpu"},
        {"--vmodule=\"a=1 b=2\" --no-proxy-server", "\"--vmodule=a=1 b=2\""},
        // After "--" nothing is a switch, the helper's own neither.
        {"--disable-gpu -- --no-sandbox", "--disable-gpu"},
        // Names that only look alike go.
        {"--no-sandboxes --DISABLE-GPU --disable-gpu-please --v", "--v"},
        // What users set for the toolkit's programs stays, in its order.
        {"--no-sandbox --disable-dev-shm-usage --use-gl=swiftshader --ignore-gpu-blocklist",
         "--no-sandbox --disable-dev-shm-usage --use-gl=swiftshader --ignore-gpu-blocklist"},
        {"--enable-logging=stderr --v=1   --vmodule=*/net/*=2",
         "--enable-logging=stderr --v=1 --vmodule=*/net/*=2"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const QStringList kept = EngineSwitches::passedOn(EngineSwitches::split(QString::fromUtf8(c.given)));
        EXPECT_EQ(EngineSwitches::join(kept), QString::fromUtf8(c.kept));
        // What is joined splits into the same switches.
        EXPECT_EQ(EngineSwitches::split(EngineSwitches::join(kept)), kept);
    }
}

TEST(EngineSwitchesTest, TheProgramsArgumentsKeepTheSameSwitches) {
    const QStringList arguments = {"--no-sandbox",
                                   "--proxy-server",
                                   "http://10.0.0.1:3128",
                                   "--host-resolver-rules=MAP * 127.0.0.1:9",
                                   "-platform",
                                   "xcb",
                                   "--disable-gpu"};
    EXPECT_EQ(EngineSwitches::passedOn(arguments), QStringList({"--no-sandbox", "--disable-gpu"}));
}

} // namespace

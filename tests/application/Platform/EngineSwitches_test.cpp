// The snapshot helper hands the web engine a user's switches without those
// that choose a proxy, in every form the engine reads, and keeps the rest.

#include "Platform/EngineSwitches.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

TEST(EngineSwitchesTest, EverySwitchThatChoosesAProxyGoesAndTheRestStay) {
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
        // The value as the next argument.
        {"--proxy-server http://10.0.0.1:3128 --lang=de", "--lang=de"},
        {"--proxy-pac-url file:///etc/proxy.pac", ""},
        {"--proxy-bypass-list <-loopback>", ""},
        {"--no-proxy-server --mute-audio", "--mute-audio"},
        // One dash is a switch too.
        {"-no-proxy-server -proxy-pac-url=data:,x", ""},
        // Quotes group and vanish, as the engine reads them.
        {"\"--no-proxy-server\" --proxy-\"server\"=x", ""},
        {"--user-agent=\"A B\" --no-proxy-server", "\"--user-agent=A B\""},
        // After "--" nothing is a switch, the helper's own neither.
        {"--disable-gpu -- --proxy-server=x", "--disable-gpu"},
        // Names that only look alike stay.
        {"--proxy-servers=x --no-proxy-server-please --PROXY-SERVER=x",
         "--proxy-servers=x --no-proxy-server-please --PROXY-SERVER=x"},
        {"--enable-logging --v=1   --disable-features=A,B", "--enable-logging --v=1 --disable-features=A,B"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const QStringList kept =
            EngineSwitches::withoutProxyChoice(EngineSwitches::split(QString::fromUtf8(c.given)));
        EXPECT_EQ(EngineSwitches::join(kept), QString::fromUtf8(c.kept));
        // What is joined splits into the same switches.
        EXPECT_EQ(EngineSwitches::split(EngineSwitches::join(kept)), kept);
    }
}

TEST(EngineSwitchesTest, TheProgramsArgumentsLoseTheSameSwitches) {
    const QStringList arguments = {"--no-sandbox", "--proxy-server", "http://10.0.0.1:3128",
                                   "--proxy-auto-detect", "--disable-gpu"};
    EXPECT_EQ(EngineSwitches::withoutProxyChoice(arguments), QStringList({"--no-sandbox", "--disable-gpu"}));
}

} // namespace

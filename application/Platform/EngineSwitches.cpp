#include "EngineSwitches.h"

#include <algorithm>
#include <iterator>

namespace tessik::EngineSwitches {
namespace {

// The switches a user may set for the toolkit's programs that the snapshot
// keeps. Each is kept because a user needs it for the engine to start or to
// draw here, and none of them names a host, an address, a proxy, a resolver
// or a certificate rule. Feature lists (--enable-features,
// --disable-features) stay out: they switch hundreds of the engine's parts
// on and off by name, the engine's own resolver and its WebRTC transport
// among them, and no list of ours can tell which name routes.
constexpr const char16_t* passed[] = {
    // The sandbox and the engine's processes, where its sandbox cannot start.
    u"no-sandbox", u"disable-setuid-sandbox", u"disable-namespace-sandbox", u"disable-seccomp-filter-sandbox",
    u"disable-dev-shm-usage", u"no-zygote", u"single-process", u"renderer-process-limit", u"in-process-gpu",
    // Drawing and the GPU.
    u"disable-gpu", u"disable-gpu-compositing", u"disable-gpu-rasterization", u"enable-gpu-rasterization",
    u"disable-software-rasterizer", u"ignore-gpu-blocklist", u"disable-gpu-driver-bug-workarounds", u"use-gl",
    u"use-angle", u"enable-webgl-software-rendering", u"disable-webgl", u"disable-accelerated-2d-canvas",
    u"num-raster-threads", u"force-device-scale-factor", u"force-color-profile", u"disable-lcd-text",
    u"font-render-hinting", u"lang",
    // Logging.
    u"enable-logging", u"disable-logging", u"log-level", u"log-file", u"v", u"vmodule",
    u"disable-in-process-stack-traces"};

bool isPassed(QStringView name) {
    return std::any_of(std::begin(passed), std::end(passed),
                       [name](const char16_t* kept) { return name == QStringView(kept); });
}

// The engine reads a switch after two dashes or one; its name ends at "=".
QStringView switchName(const QString& argument) {
    QStringView name(argument);
    if (name.startsWith(u"--"))
        name = name.mid(2);
    else if (name.startsWith(u'-'))
        name = name.mid(1);
    else
        return {};
    const qsizetype equals = name.indexOf(u'=');
    return equals < 0 ? name : name.left(equals);
}

} // namespace

QStringList split(const QString& flags) {
    QStringList arguments;
    QString argument;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : flags) {
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == u' ' && !quoted) {
            if (inArgument) arguments << argument;
            argument.clear();
            inArgument = false;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments << argument;
    return arguments;
}

QString join(const QStringList& switches) {
    QStringList parts;
    for (const QString& argument : switches)
        parts << (argument.isEmpty() || argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return parts.join(u' ');
}

QStringList passedOn(const QStringList& switches) {
    QStringList kept;
    for (const QString& argument : switches) {
        if (argument == u"--") break;
        const QStringView name = switchName(argument);
        if (!name.isEmpty() && isPassed(name)) kept << argument;
    }
    return kept;
}

} // namespace tessik::EngineSwitches

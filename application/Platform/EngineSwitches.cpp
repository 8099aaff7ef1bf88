#include "EngineSwitches.h"

namespace tessik::EngineSwitches {
namespace {

bool choosesProxy(QStringView name) {
    return name == u"no-proxy-server" || name == u"proxy-server" || name == u"proxy-pac-url" ||
           name == u"proxy-auto-detect" || name == u"proxy-bypass-list";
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

QStringList withoutProxyChoice(const QStringList& switches) {
    QStringList kept;
    for (qsizetype i = 0; i < switches.size(); ++i) {
        const QString& argument = switches[i];
        if (argument == u"--") break;
        const QStringView name = switchName(argument);
        if (name.isEmpty() || !choosesProxy(name)) {
            kept << argument;
            continue;
        }
        // Its value as the next argument.
        if (!argument.contains(u'=') && i + 1 < switches.size() && !switches[i + 1].startsWith(u'-')) ++i;
    }
    return kept;
}

} // namespace tessik::EngineSwitches

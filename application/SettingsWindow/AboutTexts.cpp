#include "AboutTexts.h"

#include "Foundation/Links.h"

namespace tessik::AboutTexts {

QString versionText(const BuildValues& values) {
    return values.version.value_or(QStringLiteral("dev")) + QStringLiteral(" (") +
           values.build.value_or(QStringLiteral("0")) + QStringLiteral(")");
}

std::optional<QString> builtText(const BuildValues& values) {
    return values.buildDate;
}

QString applicationName(const BuildValues& values) {
    return values.name.value_or(QStringLiteral("Tessik"));
}

QList<LinkRow> productLinks() {
    return {{QStringLiteral("Website"), Links::site()},
            {QStringLiteral("Documentation"), Links::help()},
            {QStringLiteral("What's New"), Links::changelog()},
            {QStringLiteral("Support"), Links::support()}};
}

QList<LinkRow> legalLinks() {
    return {{QStringLiteral("Privacy Policy"), Links::privacy()}, {QStringLiteral("Terms"), Links::terms()}};
}

QString linkText(const QUrl& address) {
    if (address.scheme() == QLatin1String("mailto")) return address.path();
    const QString text = address.toString();
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    return colon < 0 ? text : text.mid(colon + 3);
}

} // namespace tessik::AboutTexts

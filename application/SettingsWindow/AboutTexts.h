#pragma once

// The About pane's texts, from the values the build recorded and the
// product's fixed addresses.

#include "Foundation/BuildValues.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace tessik::AboutTexts {

// "<version> (<build>)", "dev" and "0" standing in for absent values.
QString versionText(const BuildValues& values);
// The "Built" row's value, exactly as recorded; nothing leaves the row out.
std::optional<QString> builtText(const BuildValues& values);
QString applicationName(const BuildValues& values);
inline const QString tagline = QStringLiteral("A color picker for the Linux desktop");

struct LinkRow {
    QString label;
    QUrl address;
    bool operator==(const LinkRow&) const = default;
};
// "Website", "Documentation", "What's New", "Support".
QList<LinkRow> productLinks();
// "Privacy Policy", "Terms".
QList<LinkRow> legalLinks();
// The address without its scheme; the bare address of a mail link.
QString linkText(const QUrl& address);

} // namespace tessik::AboutTexts

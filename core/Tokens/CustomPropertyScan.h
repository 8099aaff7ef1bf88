#pragma once

// The custom-property declarations of a stylesheet's text: "--", a name,
// white space, ":", white space, a value of anything but ";", "{" and "}",
// then ";". Found leftmost first, going on after each, in time linear in the
// text. Pure functions, safe on any thread.

#include <QString>
#include <QStringView>
#include <vector>

namespace tessik::CustomPropertyScan {

struct Declaration {
    QString name;  // without "--", escapes decoded
    QString value; // capture as matched, not yet trimmed
};

std::vector<Declaration> declarations(const QString& text);

// The name as CSS reads it: escapes replaced by what they stand for.
QString unescapedName(QStringView raw);

// `s` without the spaces and tabs at its ends.
QStringView trimSpacesAndTabs(QStringView s);

} // namespace tessik::CustomPropertyScan

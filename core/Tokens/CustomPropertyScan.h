#pragma once

// The custom-property declarations of a stylesheet's text: "--", a name,
// white space, ":", white space, a value of anything but ";", "{" and "}",
// then ";" (so the last declaration of a block without its ";" is none).
// Found leftmost first, going on after each, in time linear in the text: a
// stylesheet is untrusted input, and a long run of unterminated declarations
// is where a regular expression's retries grow with the square of the run.
// Pure functions, safe on any thread.

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace tessik::CustomPropertyScan {

struct Declaration {
    QString name;  // without "--", escapes decoded
    QString value; // capture as matched, not yet trimmed
};

enum class Names {
    // What CSS takes for a name: ASCII letters, digits, "_" and "-", any
    // other character from U+0080 on that is not white space, and backslash
    // escapes, decoded in the declaration's name.
    css,
    // ASCII letters, digits, "_" and "-" only, as they stand.
    ascii,
};

// Every declaration, in the order of the text. Between declarations the scan
// asks `cancelled` (when given) and, once it says so, stops with none.
std::vector<Declaration> declarations(const QString& text, Names names = Names::css,
                                      const std::function<bool()>& cancelled = {});

// The name as CSS reads it: escapes replaced by what they stand for.
QString unescapedName(QStringView raw);

// `s` without the spaces and tabs at its ends.
QStringView trimSpacesAndTabs(QStringView s);

} // namespace tessik::CustomPropertyScan

#pragma once

// The text of a file to import, or why there is none in words a user can
// act on: a kind of file the program writes but does not read, bytes that
// are not UTF-8 and where the first of them is, JSON cut short. Stylesheets
// are read in the encoding they declare (a byte order mark, an @charset
// rule as their first bytes) as a browser reads a stylesheet on its own;
// JSON is UTF-8. Pure functions, safe on any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessik::ImportText {

// Kinds of file the program writes (the export sheet) but does not read.
enum class WrittenKind { aseFile, colorList };

// A place in the file, counted from 1: its line and its byte (of the whole file).
struct Place {
    qsizetype line = 1;
    qsizetype byte = 1;
};

struct Decoded {
    std::optional<QString> text;
    std::optional<WrittenKind> written; // set: refused as a kind not read
    // Set: refused as not UTF-8 (the first byte that is not), text unset.
    std::optional<Place> notUTF8;
    bool json = false; // the text is (or would be) JSON: it begins with "{" or "["
};

// The file's text. `suffix` is the file name's extension (without the dot,
// any case); the first bytes tell too.
Decoded decode(const QByteArray& bytes, const QString& suffix);

// What is wrong with text that should be JSON, or nullopt when it parses.
struct JSONProblem {
    bool incomplete = false; // the text ends before the JSON does
    qsizetype line = 1;
    qsizetype column = 1; // in characters
    QString what;         // the parser's words ("unterminated object")
};
std::optional<JSONProblem> jsonProblem(const QString& text);

} // namespace tessik::ImportText

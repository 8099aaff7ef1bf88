#pragma once

// Web text from its bytes, as a browser reads it: the encoding a page or a
// stylesheet is in (its byte order mark, the charset of its Content-Type,
// what it declares of itself, what referred to it), the labels and names
// browsers know, and the decoders. The text is always valid UTF-16: a
// malformed sequence, an unpaired surrogate or a lone trailing byte becomes
// U+FFFD. Thread-safe.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tessik::TextEncoding {

// Text and the encoding it was read in (a name forLabel gives).
struct Decoded {
    QString text;
    QByteArray encoding;
};

// The page's text, as a browser finds its encoding: a byte order mark, else
// the charset of its Content-Type (`contentType`, the header's value), else
// a charset its first 1024 bytes declare in a meta tag, else UTF-8 when it
// reads as such, else windows-1252 (which reads any bytes).
Decoded decodePage(const QByteArray& bytes, QByteArrayView contentType = {});

// A stylesheet's text, as a browser finds its encoding: a byte order mark,
// else the charset of its Content-Type, else an @charset rule as its very
// first bytes (one naming UTF-16 means UTF-8), else the encoding of what
// referred to it (`referrerEncoding`: the page for a link, the importing
// sheet for an import), else UTF-8. A label no browser knows counts as none.
// Nullopt for bytes no encoding reads: a NUL in any but UTF-16 (compressed
// bytes hold them), or an encoding browsers refuse to decode.
std::optional<Decoded> decodeStylesheet(const QByteArray& bytes, QByteArrayView contentType = {},
                                        const QByteArray& referrerEncoding = {});

// The encoding's name for `label` (ASCII white space around it and case do
// not count; "latin1", "iso-8859-1" and "us-ascii" are "windows-1252", as
// for a browser), or nullopt for a label no browser knows.
std::optional<QByteArray> forLabel(QByteArrayView label);

// `bytes` (without a byte order mark) in `encoding`, a name forLabel gives.
// nullopt for the one encoding that reads nothing ("replacement", the name
// of labels such as "iso-2022-kr" that browsers refuse to decode).
std::optional<QString> decode(QByteArrayView bytes, const QByteArray& encoding);

// The value of the charset parameter of a Content-Type value, unquoted;
// empty when there is none.
QByteArray charsetParameter(QByteArrayView contentType);

} // namespace tessik::TextEncoding

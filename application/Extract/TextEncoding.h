#pragma once

// The encodings web text comes in, by the labels and names browsers know:
// a label (as a Content-Type charset, an @charset rule or a meta tag gives
// it) to its encoding, and bytes to text as a browser decodes them, each
// malformed sequence becoming U+FFFD. Thread-safe.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tessik::TextEncoding {

// The encoding's name for `label` (ASCII white space around it and case do
// not count; "latin1", "iso-8859-1" and "us-ascii" are "windows-1252", as
// for a browser), or nullopt for a label no browser knows.
std::optional<QByteArray> forLabel(QByteArrayView label);

// The encoding a byte order mark at the start of `bytes` gives, and the
// mark's length; nullopt without one.
struct ByteOrderMark {
    QByteArray encoding;
    qsizetype length = 0;
};
std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes);

// "UTF-16LE" or "UTF-16BE": the encodings whose text holds NUL bytes.
bool isUTF16(const QByteArray& encoding);

// `bytes` (without a byte order mark) in `encoding`, a name forLabel gives.
// nullopt for the one encoding that reads nothing ("replacement", the name
// of labels such as "iso-2022-kr" that browsers refuse to decode).
std::optional<QString> decode(QByteArrayView bytes, const QByteArray& encoding);

// The value of the charset parameter of a Content-Type value, unquoted;
// empty when there is none.
QByteArray charsetParameter(QByteArrayView contentType);

} // namespace tessik::TextEncoding

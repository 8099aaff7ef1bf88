#pragma once

// How one HTTP exchange crosses between the program and its tessik-fetch
// helper: the request on the helper's standard input, the answer on its
// standard output. Each is one frame: "TKFX", a version, a kind byte, the
// payload's length, the payload. Everything is length-prefixed, big-endian
// and checked against what is actually there; a frame with anything missing,
// extra, unknown or over its ceiling is refused whole, so neither side ever
// trusts a length the other merely claims.
//
// A helper started for a session of exchanges (see FetchProcessClient)
// takes a stream of request frames of another kind, each carrying the
// exchange's number, and answers each with a numbered answer frame, in the
// order the exchanges end.

#include "Platform/HTTPClient.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessik::FetchFraming {

// Ceilings of what one frame may hold.
constexpr qint64 maximumRequestFrame = 16 * 1024 * 1024;
constexpr qint64 maximumErrorBytes = 16 * 1024;
// An answering address longer than this is left out of the answer.
constexpr qint64 maximumURLBytes = 64 * 1024;
// A Content-Type longer than this is left out of the answer.
constexpr qint64 maximumContentTypeBytes = 4 * 1024;
// The largest body an answer may carry when the request sets no limit.
constexpr qint64 maximumAnswerBody = 256 * 1024 * 1024;
// An answer frame beyond its body: header, failure, status, the lengths, the
// flags, the longest error text, the longest address, the longest
// Content-Type and why no answer came.
constexpr qint64 answerOverhead = 4 + 2 + 1 + 4 + 1 + 4 + 4 + maximumErrorBytes + 4 + 1 + 4 +
                                  maximumURLBytes + 4 + maximumContentTypeBytes + 1;

// The largest body the helper sends for `request`, and with it the largest
// answer frame the program reads before it gives up on the helper.
qint64 answerBodyLimit(const HTTPClient::Request& request);
qint64 answerFrameLimit(const HTTPClient::Request& request);

QByteArray encodeRequest(const HTTPClient::Request& request);
// The request, or nullopt with `error` saying what is wrong with the frame.
std::optional<HTTPClient::Request> decodeRequest(const QByteArray& frame, QString* error);

// Cuts an over-long error text and a body over the limit.
QByteArray encodeAnswer(const HTTPClient::Answer& answer, qint64 bodyLimit);
std::optional<HTTPClient::Answer> decodeAnswer(const QByteArray& frame, QString* error);

// Every frame starts with this many bytes, which give its whole size.
constexpr qsizetype frameHeaderBytes = 4 + 2 + 1 + 4;
// The whole size of the frame `header` starts (header included), or nullopt
// with `error` set when the header is not that of a frame this version reads.
// `header` holds at least frameHeaderBytes.
std::optional<qint64> frameSize(QByteArrayView header, QString* error);

// The numbered frames of a session.
QByteArray encodeSessionRequest(quint32 id, const HTTPClient::Request& request);
std::optional<HTTPClient::Request> decodeSessionRequest(const QByteArray& frame, quint32* id, QString* error);
QByteArray encodeSessionAnswer(quint32 id, const HTTPClient::Answer& answer, qint64 bodyLimit);
std::optional<HTTPClient::Answer> decodeSessionAnswer(const QByteArray& frame, quint32* id, QString* error);
// The number a session answer frame carries; it needs frameHeaderBytes + 4 bytes.
std::optional<quint32> sessionAnswerId(QByteArrayView start);

} // namespace tessik::FetchFraming

#pragma once

// Reads what another program holds on the X clipboard in one format, over a
// display connection of its own, so that it can run on a worker thread. Qt's
// clipboard reads on the main thread and holds it for the whole transfer: a
// pasted picture of a few megabytes keeps the window from answering for
// hundreds of milliseconds.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tessik::X11ClipboardRead {

// Whether reads can go this way: the program runs on X11.
bool available();

// The clipboard's content as `mimeType` (the X target of the same name),
// with large contents taken in increments; none when nothing answers within
// `timeoutMilliseconds`, the owner refuses the format, there is no display,
// the content grows past `maxBytes` (an owner may send increments for as
// long as the time lasts), or `cancelled` says so: it is asked at least
// every tenth of a second while the owner is waited for. Blocks; any thread.
std::optional<QByteArray> read(const QString& mimeType, qint64 maxBytes,
                               const std::function<bool()>& cancelled = {}, int timeoutMilliseconds = 10000);

} // namespace tessik::X11ClipboardRead

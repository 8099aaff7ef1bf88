// tessik-fetch: runs one HTTP exchange for the program and exits. The
// program starts it per exchange so that TLS, its certificates and the HTTP
// machinery live and die with this short process instead of staying resident
// in the tray program. The request arrives framed on standard input (never on
// the command line, where `ps` would show it); the answer leaves framed on
// standard output. The program sets this process to die with it.

#include "Platform/FetchFraming.h"
#include "Platform/SystemNetwork/QtHTTPClient.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace tessik;

namespace {

// All of standard input, or nullopt once it passes `ceiling` or cannot be read.
std::optional<QByteArray> readAll(int fd, qint64 ceiling) {
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) return bytes;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (bytes.size() + count > ceiling) return std::nullopt;
        bytes.append(chunk, count);
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        at += count;
    }
    return true;
}

int refuse(const QString& why) {
    std::fprintf(stderr, "tessik-fetch: %s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const auto frame = readAll(STDIN_FILENO, FetchFraming::maximumRequestFrame);
    if (!frame) return refuse(QStringLiteral("the request could not be read or is too large"));
    QString error;
    auto request = FetchFraming::decodeRequest(*frame, &error);
    if (!request) return refuse(QStringLiteral("malformed request: ") + error);
    // An answer must fit a frame: without a limit of its own, the frame's
    // ceiling stops it as any limit would (Failure::tooLarge), never cut silently.
    request->maximumAnswerSize = FetchFraming::answerBodyLimit(*request);

    QCoreApplication app(argc, argv);
    int status = 1;
    QtHTTPClient client;
    client.send(*request, [&](const HTTPClient::Answer& answer) {
        const QByteArray out = FetchFraming::encodeAnswer(answer, FetchFraming::answerBodyLimit(*request));
        status = writeAll(STDOUT_FILENO, out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}

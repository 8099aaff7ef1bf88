// tessik-fetch: runs HTTP exchanges for the program and exits, so that TLS,
// its certificates and the HTTP machinery live and die with this short
// process instead of staying resident in the tray program. Requests arrive
// framed on standard input (never on the command line, where `ps` would show
// them); answers leave framed on standard output. The program sets this
// process to die with it.
//
// Without arguments it runs one exchange: the whole of standard input is its
// request. With --session it runs a session: numbered requests keep arriving
// and are run at once, side by side and over shared connections, each answer
// written as its exchange ends; the session ends when standard input closes.

#include "Platform/FetchFraming.h"
#include "Platform/SystemNetwork/QtHTTPClient.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Reads the session's requests as they arrive and runs each.
class Session {
public:
    Session() : m_input(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { readInput(); });
    }

private:
    void readInput() {
        char chunk[65536];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) return;
        // The program closed the session (or is gone): what is under way is dropped.
        if (count <= 0) return end(0);
        m_buffer.append(chunk, count);
        while (m_buffer.size() >= FetchFraming::frameHeaderBytes) {
            QString error;
            const auto size = FetchFraming::frameSize(m_buffer, &error);
            if (!size) return fail(QStringLiteral("malformed request: ") + error);
            if (*size > FetchFraming::maximumRequestFrame + 4)
                return fail(QStringLiteral("the request is too large"));
            if (m_buffer.size() < *size) return;
            const QByteArray frame = m_buffer.left(*size);
            m_buffer.remove(0, *size);
            quint32 id = 0;
            auto request = FetchFraming::decodeSessionRequest(frame, &id, &error);
            if (!request) return fail(QStringLiteral("malformed request: ") + error);
            run(id, *request);
        }
    }

    void run(quint32 id, HTTPClient::Request request) {
        // As for a single exchange: an answer must fit its frame.
        const qint64 limit = FetchFraming::answerBodyLimit(request);
        request.maximumAnswerSize = limit;
        m_client.send(request, [this, id, limit](const HTTPClient::Answer& answer) {
            if (!writeAll(STDOUT_FILENO, FetchFraming::encodeSessionAnswer(id, answer, limit))) end(1);
        });
    }

    void fail(const QString& why) {
        std::fprintf(stderr, "tessik-fetch: %s\n", qPrintable(why));
        end(2);
    }

    void end(int status) {
        m_input.setEnabled(false);
        QCoreApplication::exit(status);
    }

    QSocketNotifier m_input;
    QByteArray m_buffer;
    QtHTTPClient m_client;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--session") == 0) {
        QCoreApplication app(argc, argv);
        Session session;
        return app.exec();
    }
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

// tessik-snapshot: renders one web page off-screen for the program and exits
// with its image. The program starts it per snapshot, so the web engine, its
// renderer processes and their memory live and die with this short process
// and a crash of the engine never reaches the tray program. The request
// arrives on standard input (never on the command line, where `ps` would show
// it): the address, the time to wait for the page, the settle time, the
// size, the port no request may reach on loopback (the design-tool
// bridge's; 0 for none), and the bounds of the page's connections (the idle
// time, the largest page, the largest stylesheet; 0 for none), one a line.
// The image leaves as PNG bytes on standard output with exit status 0;
// without one the exit status says why (SnapshotExit.h), so the program can
// tell the user, and a line on standard error says it in words. The program
// sets this process to die with it.
//
// The page's navigation starts at an address of the helper's own that only
// its guarding proxy answers: a random name under .invalid, which no
// resolver and no other proxy can answer, with a random path. The proxy
// answers it with a redirect to the page, so the page is only ever asked for
// once the proxy has seen the engine's first request, and it loads in the
// same navigation and renderer as it would without the proof. When the proxy
// did not see that request within a short time, or the engine is done with it
// before, something on this computer (a preloaded library, a proxy that takes
// connections over) routes the engine around the proxy, and the page is never
// loaded: the guard would only learn it at a hop it can no longer stop.

#include "Platform/EngineSwitches.h"
#include "Platform/SystemNetwork/AddressCheck.h"
#include "Platform/SystemSnapshot/SnapshotExit.h"
#include "Platform/SystemSnapshot/SnapshotGuard.h"
#include "Platform/SystemSnapshot/SnapshotProxy.h"

#include <QApplication>
#include <QAuthenticator>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

using tessik::SnapshotGuard;
using tessik::SnapshotProxy;
namespace AddressCheck = tessik::AddressCheck;
namespace EngineSwitches = tessik::EngineSwitches;
namespace SnapshotExit = tessik::SnapshotExit;

namespace {

constexpr qint64 maximumRequest = 72 * 1024;
// How long the route proof may take once the engine started it. The proxy
// answers it at once; a route elsewhere that never answers must not hold the
// snapshot for the page's whole time.
constexpr int routeProofMilliseconds = 5000;

// The proxy lives on the main thread; the engine may ask from another.
void rejudgeTunnels(SnapshotProxy& proxy) {
    QMetaObject::invokeMethod(
        &proxy, [&proxy] { proxy.rejudge(); },
        QThread::currentThread() == proxy.thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

// An address only the guarding proxy answers: a name that resolves nowhere,
// and a path no one can guess.
QUrl routeProofAddress() {
    const auto random = [](int words) {
        QByteArray bytes(words * 4, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), words);
        return QString::fromLatin1(bytes.toHex());
    };
    return QUrl(QStringLiteral("http://route-proof-%1.invalid/%2").arg(random(2), random(4)));
}

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

struct Request {
    QUrl url;
    int raceMilliseconds = 0;
    int settleMilliseconds = 0;
    int width = 0;
    int height = 0;
    quint16 refusedLoopbackPort = 0;
    SnapshotProxy::Limits limits;
};

std::optional<Request> readRequest() {
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (bytes.size() + count > maximumRequest) return std::nullopt;
        bytes.append(chunk, count);
    }
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 10 || !lines[9].isEmpty()) return std::nullopt;
    Request request;
    request.url = QUrl::fromEncoded(lines[0], QUrl::StrictMode);
    bool ok[8] = {};
    request.raceMilliseconds = lines[1].toInt(&ok[0]);
    request.settleMilliseconds = lines[2].toInt(&ok[1]);
    request.width = lines[3].toInt(&ok[2]);
    request.height = lines[4].toInt(&ok[3]);
    request.refusedLoopbackPort = lines[5].toUShort(&ok[4]);
    request.limits.idleMilliseconds = lines[6].toInt(&ok[5]);
    request.limits.maximumPageBytes = lines[7].toLongLong(&ok[6]);
    request.limits.maximumSheetBytes = lines[8].toLongLong(&ok[7]);
    const bool numbers = std::all_of(std::begin(ok), std::end(ok), [](bool read) { return read; });
    if (!request.url.isValid() || !isWeb(request.url) || !numbers || request.raceMilliseconds <= 0 ||
        request.settleMilliseconds < 0 || request.width <= 0 || request.width > 4096 || request.height <= 0 ||
        request.height > 4096 || request.limits.idleMilliseconds < 0 || request.limits.maximumPageBytes < 0 ||
        request.limits.maximumSheetBytes < 0)
        return std::nullopt;
    return request;
}

bool writeAll(const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        at += count;
    }
    return true;
}

// Every request of the page passes here, WebSockets too. The engine asks
// again for each hop of a redirect, but only once it has followed it: the
// proxy is what keeps such a hop off a refused address. Other schemes (files, Qt resources) are
// never loaded; data and blob addresses are the page's own content; the
// network is reached as the guard allows. When a request makes the guard
// stricter (the page turns public), the proxy judges its open tunnels again
// before the request goes on.
class GuardedRequests final : public QWebEngineUrlRequestInterceptor {
public:
    GuardedRequests(SnapshotGuard& guard, SnapshotProxy& proxy) : m_guard(guard), m_proxy(proxy) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const int strictness = m_guard.strictness();
        const bool allowed = judged(info);
        if (m_guard.strictness() != strictness) rejudgeTunnels(m_proxy);
        if (allowed) return;
        info.block(true);
        std::fprintf(stderr, "tessik-snapshot: refused %d %s\n", int(info.resourceType()),
                     info.requestUrl().toEncoded().constData());
    }

private:
    bool judged(const QWebEngineUrlRequestInfo& info) {
        SnapshotGuard::Kind kind = SnapshotGuard::Kind::other;
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            kind = info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect
                       ? SnapshotGuard::Kind::mainFrameRedirect
                       : SnapshotGuard::Kind::mainFrame;
            break;
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
            kind = SnapshotGuard::Kind::subFrame;
            break;
        default:
            break;
        }
        return m_guard.allows(info.requestUrl(), kind, info.initiator());
    }

    SnapshotGuard& m_guard;
    SnapshotProxy& m_proxy;
};

// Tests have no public address: they name local endpoints ("host:port",
// comma-separated) to be taken for public ones.
QSet<QString> publicEndpointsForTests() {
    QSet<QString> endpoints;
    const QString given = qEnvironmentVariable("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS");
    for (const QString& endpoint : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        endpoints.insert(endpoint.trimmed().toLower());
    return endpoints;
}

// A page that goes nowhere but the web, opens no window and is granted nothing.
class GuardedPage final : public QWebEnginePage {
public:
    explicit GuardedPage(QWebEngineProfile* profile) : QWebEnginePage(profile) {
        setAudioMuted(true);
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::selectClientCertificate, this,
                [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
        // An authenticator left unfilled cancels the request: credentials are never given.
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                    *authenticator = QAuthenticator();
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return isWeb(url); }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

// Ends the helper with a reason: one line for whoever reads standard error,
// the status for the program.
[[noreturn]] void endWith(SnapshotExit::Status status, const char* reason) {
    std::fprintf(stderr, "tessik-snapshot: %s\n", reason);
    std::fflush(stderr);
    std::_Exit(status);
}

const char* described(int status) {
    switch (status) {
    case SnapshotExit::pageDidNotLoad:
        return "the page did not load";
    case SnapshotExit::timedOut:
        return "the page took too long to load";
    case SnapshotExit::rendererCrashed:
        return "the page's renderer ended";
    case SnapshotExit::unguarded:
        return "the web engine went past the guarding proxy (a preloaded library or a proxy set on this "
               "machine can route it), so the page was not drawn";
    case SnapshotExit::unexplained:
        return "no image";
    }
    return nullptr;
}

// The web engine turns its sandbox off when this variable is set (to
// anything, even nothing) or when its switches ask for it.
bool sandboxTurnedOff(const QByteArrayList& arguments) {
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    const QByteArrayList switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ') + arguments;
    return switches.contains("--no-sandbox");
}

// A fatal message of Qt while the engine starts (its process not found, no
// resources) would abort and look like a crash: it is reported as the failed
// start it is. Other messages keep their usual way.
QtMessageHandler usualMessages = nullptr;
void reportingFatalStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (usualMessages) usualMessages(type, context, message);
    if (type == QtFatalMsg) endWith(SnapshotExit::engineDidNotStart, "the web engine could not start");
}

} // namespace

int main(int argc, char** argv) {
    // A process of the engine whose parent ends stays under this one, where
    // the program counts its memory and finds it to end it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const auto request = readRequest();
    if (!request) endWith(SnapshotExit::malformedRequest, "malformed request");
    // Nothing of this process reaches a display: the page is drawn in memory,
    // in software, on X11, Wayland or no display at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << argv[i];
    // As root the engine's sandbox cannot start and the engine exits at once
    // with a bare status. The sandbox stays on: the user learns why instead.
    if (::geteuid() == 0 && !sandboxTurnedOff(arguments))
        endWith(SnapshotExit::sandboxAsRoot, "the web engine's sandbox cannot run as root");
    usualMessages = qInstallMessageHandler(reportingFatalStart);
    // The engine may read the program's arguments too: they keep only the switches passed on.
    QStringList given;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        given << QString::fromLocal8Bit(arguments[i]);
    const QByteArray program = arguments.value(0);
    arguments = {program};
    for (const QString& argument : EngineSwitches::passedOn(given))
        arguments << argument.toLocal8Bit();
    arguments << "--disable-gpu"
              << "--disable-gpu-compositing"
              << "--mute-audio";
    std::vector<char*> pointers;
    for (QByteArray& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = int(arguments.size());
    QApplication app(count, pointers.data());

    SnapshotGuard guard(request->refusedLoopbackPort, publicEndpointsForTests(), &AddressCheck::resolve);
    // Every connection of the engine goes through the guarding proxy, those
    // to loopback too (the engine would go there directly otherwise). It is
    // set before the engine starts, which reads its switches once.
    SnapshotProxy proxy([&guard](const QString& host, quint16 port) { return guard.connectable(host, port); },
                        request->limits);
    if (!proxy.listen()) endWith(SnapshotExit::unexplained, "no proxy");
    const QUrl routeProof = routeProofAddress();
    guard.expectRouteProof(routeProof);
    QTimer proofBound;
    proofBound.setSingleShot(true);
    proxy.answerRouteProof(routeProof.toEncoded(), request->url.toEncoded(), [&guard, &proofBound] {
        guard.endRouteProof(true);
        proofBound.stop();
    });
    // A user's switches that choose another proxy, or none, or send the
    // engine's connections elsewhere would outrank these: only those known
    // to route nothing are passed on.
    QStringList switches = EngineSwitches::passedOn(
        EngineSwitches::split(QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))));
    switches << QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(proxy.port())
             << QStringLiteral("--proxy-bypass-list=<-loopback>")
             // WebRTC sends its datagrams past any proxy, to addresses the
             // page names: the engine sends none that cannot go through it.
             << QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", EngineSwitches::join(switches).toLocal8Bit());
    // This variable opens the engine's debugging endpoint, through which any
    // local process could drive the engine past the guard: the snapshot never
    // has one (its switches are dropped with the others above).
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");

    // Off the record: cookies, cache and storage live in memory and go with the process.
    QWebEngineProfile profile;
    profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile.setSpellCheckEnabled(false);
    GuardedRequests interceptor(guard, proxy);
    profile.setUrlRequestInterceptor(&interceptor);
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    settings->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // An image of the page needs no icon: the engine asks for none (not even
    // /favicon.ico once the page is done, when nothing more should leave).
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);

    // No picture of a page needs WebRTC: it is gone before any script of the
    // page runs, in every frame.
    QWebEngineScript noWebRTC;
    noWebRTC.setName(QStringLiteral("no-webrtc"));
    noWebRTC.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noWebRTC.setWorldId(QWebEngineScript::MainWorld);
    noWebRTC.setRunsOnSubFrames(true);
    noWebRTC.setSourceCode(QStringLiteral(
        "for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', "
        "'RTCIceCandidate', 'RTCSessionDescription']) delete window[name];"));
    profile.scripts()->insert(noWebRTC);

    GuardedPage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(request->width, request->height);
    view.show();

    int status = SnapshotExit::unexplained;
    bool decided = false;
    bool ended = false;
    const auto finish = [&](int code) {
        if (ended) return;
        ended = true;
        status = code;
        app.quit();
    };
    QTimer race;
    race.setSingleShot(true);
    QObject::connect(&race, &QTimer::timeout, &app, [&] {
        if (!decided) {
            decided = true;
            finish(SnapshotExit::timedOut);
        }
    });
    // The engine went around the proxy: nothing of the page was asked for,
    // and nothing more is.
    const auto unproven = [&] {
        decided = true;
        race.stop();
        proofBound.stop();
        guard.endRouteProof(false);
        proxy.rejudge();
        finish(SnapshotExit::unguarded);
    };
    QObject::connect(&proofBound, &QTimer::timeout, &app, [&] {
        if (!decided && !proxy.routeProofSeen()) unproven();
    });
    // The engine is up once the page starts loading: a fatal message after
    // that is no failed start. Its first request, the proof, is on its way.
    QObject::connect(&page, &QWebEnginePage::loadStarted, &app, [&] {
        qInstallMessageHandler(usualMessages);
        if (!decided && !proxy.routeProofSeen() && !proofBound.isActive())
            proofBound.start(std::min(routeProofMilliseconds, request->raceMilliseconds));
    });
    // Only the first outcome counts: a later navigation of the page changes nothing.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&](bool ok) {
        if (decided) return;
        // Whatever the engine showed, only the proxy's word counts.
        if (!proxy.routeProofSeen()) return unproven();
        decided = true;
        race.stop();
        // A page that came past the proxy is not drawn, whether or not it loaded.
        if (!ok)
            return finish(guard.wentPastProxy() ? SnapshotExit::unguarded : SnapshotExit::pageDidNotLoad);
        // Proof that the proxy stands between the page and the network.
        if (!guard.mainFrameCameThroughProxy()) {
            proxy.rejudge();
            return finish(SnapshotExit::unguarded);
        }
        QTimer::singleShot(request->settleMilliseconds, &app, [&] {
            const QImage image = view.grab().toImage();
            if (image.isNull()) return finish(SnapshotExit::unexplained);
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            if (!image.save(&png, "PNG")) return finish(SnapshotExit::unexplained);
            finish(writeAll(png.data()) ? SnapshotExit::image : SnapshotExit::unexplained);
        });
    });
    // A renderer gone before the image is taken leaves nothing to draw.
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &app,
                     [&](QWebEnginePage::RenderProcessTerminationStatus, int) {
                         race.stop();
                         finish(SnapshotExit::rendererCrashed);
                     });
    race.start(request->raceMilliseconds);
    page.load(routeProof);
    app.exec();
    if (const char* reason = described(status)) std::fprintf(stderr, "tessik-snapshot: %s\n", reason);
    return status;
}

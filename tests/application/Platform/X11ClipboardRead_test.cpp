// The clipboard read against a real X server and an owner that misbehaves:
// it begins an incremental transfer and then never finishes it, either
// sending nothing more or sending piece after piece for as long as it is
// asked. The read must end when the paste is cancelled, and must not take
// in more than it was allowed.
#include "Platform/X11ClipboardRead.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>

namespace tessik {
namespace {

// Holds the clipboard on a connection and a thread of its own and answers
// every request for it with the start of an incremental transfer.
class IncrementalOwner {
public:
    enum class Mode { stalls, floods };
    static constexpr int pieceBytes = 256 * 1024;

    explicit IncrementalOwner(Mode mode) : m_mode(mode), m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_incremental = XInternAtom(m_display, "INCR", False);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        m_owns = XGetSelectionOwner(m_display, m_clipboard) == m_window;
        m_thread = std::thread([this] { serve(); });
    }
    ~IncrementalOwner() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_display) XCloseDisplay(m_display);
    }
    bool owns() const { return m_owns; }
    // The transfer has begun: the reader has the size it announced.
    bool answered() const { return m_answered.load(); }
    int piecesSent() const { return m_pieces.load(); }

private:
    void serve() {
        const QByteArray piece(pieceBytes, 'x');
        Window requestor = 0;
        Atom property = None, target = None;
        while (!m_stop) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionRequest) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    requestor = request.requestor;
                    property = request.property;
                    target = request.target;
                    // Told each time the reader takes a piece off.
                    XSelectInput(m_display, requestor, PropertyChangeMask);
                    const long announced = 1L << 30;
                    XChangeProperty(m_display, requestor, property, m_incremental, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&announced), 1);
                    XEvent notify{};
                    notify.xselection.type = SelectionNotify;
                    notify.xselection.requestor = requestor;
                    notify.xselection.selection = request.selection;
                    notify.xselection.target = target;
                    notify.xselection.property = property;
                    notify.xselection.time = request.time;
                    XSendEvent(m_display, requestor, False, 0, &notify);
                    XFlush(m_display);
                    m_answered = true;
                } else if (event.type == PropertyNotify && m_mode == Mode::floods &&
                           event.xproperty.window == requestor && event.xproperty.atom == property &&
                           event.xproperty.state == PropertyDelete) {
                    XChangeProperty(m_display, requestor, property, target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(piece.constData()), piece.size());
                    XFlush(m_display);
                    ++m_pieces;
                }
            }
            pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&wait, 1, 50);
        }
    }

    Mode m_mode;
    Display* m_display;
    Window m_window = 0;
    Atom m_clipboard = None;
    Atom m_incremental = None;
    bool m_owns = false;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_answered{false};
    std::atomic_int m_pieces{0};
    std::thread m_thread;
};

struct X11ClipboardReadTest : ::testing::Test {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
    }
};

// Reads on a thread of its own; the result, or nothing when the read has not
// returned within a ceiling a loaded machine keeps (it is then left to run
// out its own, much longer, time).
std::optional<std::optional<QByteArray>> readOnAThread(qint64 maxBytes, std::function<bool()> cancelled) {
    auto done = std::make_shared<std::promise<std::optional<QByteArray>>>();
    auto returned = done->get_future();
    std::thread([done, maxBytes, cancelled] {
        done->set_value(X11ClipboardRead::read(QStringLiteral("image/png"), maxBytes, cancelled, 600000));
    }).detach();
    if (returned.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
    return returned.get();
}

// A paste cancelled while the owner has begun the transfer and sends
// nothing more ends then, not when the time allowed runs out.
TEST_F(X11ClipboardReadTest, ACancelEndsATransferTheOwnerNeverFinishes) {
    IncrementalOwner owner(IncrementalOwner::Mode::stalls);
    ASSERT_TRUE(owner.owns());
    const auto read = readOnAThread(qint64(256) << 20, [&owner] { return owner.answered(); });
    ASSERT_TRUE(read.has_value()) << "the read went on after the cancel";
    EXPECT_FALSE(read->has_value());
}

// An owner that sends piece after piece is not read past the bound.
TEST_F(X11ClipboardReadTest, AnOwnerSendingWithoutEndIsNotReadPastTheBound) {
    IncrementalOwner owner(IncrementalOwner::Mode::floods);
    ASSERT_TRUE(owner.owns());
    const qint64 bound = 4 * IncrementalOwner::pieceBytes;
    const auto read = readOnAThread(bound, [] { return false; });
    ASSERT_TRUE(read.has_value()) << "the read went on past the bound";
    EXPECT_FALSE(read->has_value());
    EXPECT_LE(owner.piecesSent(), int(bound / IncrementalOwner::pieceBytes) + 1);
}

} // namespace
} // namespace tessik

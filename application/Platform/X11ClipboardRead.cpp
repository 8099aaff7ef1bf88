#include "X11ClipboardRead.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <climits>
#include <poll.h>

namespace tessik::X11ClipboardRead {
namespace {

// Every request here is made on this connection's own window, so none can
// fail and reach Xlib's error handler.
class Connection {
public:
    Connection() : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_display, m_window, PropertyChangeMask);
    }
    ~Connection() {
        if (!m_display) return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }
    Window window() const { return m_window; }

    // The next event of `type` for this window, or false past the deadline
    // or once `cancelled` says so.
    bool next(int type, XEvent& event, const QDeadlineTimer& deadline,
              const std::function<bool()>& cancelled) {
        for (;;) {
            while (XPending(m_display) > 0) {
                XNextEvent(m_display, &event);
                if (event.type == type && event.xany.window == m_window) return true;
            }
            if (cancelled && cancelled()) return false;
            const qint64 left = deadline.remainingTime();
            if (left == 0) return false;
            // In tenths of a second, so a cancel is heard while an owner stalls.
            pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
            if (::poll(&wait, 1, int(qMin<qint64>(left < 0 ? 100 : left, 100))) < 0 && errno != EINTR)
                return false;
        }
    }

    // Takes the whole property off the window; false when it could not, or
    // when it would make `bytes` longer than `maxBytes`.
    bool take(Atom property, Atom& type, QByteArray& bytes, qint64 maxBytes) {
        unsigned char* data = nullptr;
        int format = 0;
        unsigned long items = 0, after = 0;
        // Asked for one 32-bit unit past what may still come, so a property
        // longer than that tells by what is left after it. The request
        // carries the count in 32 bits.
        const qint64 room = qMax<qint64>(0, maxBytes - bytes.size());
        const long units = long(qMin<qint64>(room / 4 + 1, 0x7fffffff));
        if (XGetWindowProperty(m_display, m_window, property, 0, units, True, AnyPropertyType, &type, &format,
                               &items, &after, &data) != Success)
            return false;
        bool taken = after == 0;
        if (data) {
            // Items of format 32 come as longs; everything read here is bytes.
            if (format == 8) {
                taken = taken && qint64(items) <= room;
                if (taken) bytes.append(reinterpret_cast<const char*>(data), qsizetype(items));
            }
            XFree(data);
        }
        return taken;
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

} // namespace

bool available() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::optional<QByteArray> read(const QString& mimeType, qint64 maxBytes,
                               const std::function<bool()>& cancelled, int timeoutMilliseconds) {
    Connection connection;
    Display* display = connection.display();
    if (!display) return std::nullopt;
    const QDeadlineTimer deadline(timeoutMilliseconds);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom target = XInternAtom(display, mimeType.toLatin1().constData(), False);
    const Atom property = XInternAtom(display, "TESSIK_PASTE", False);
    const Atom incremental = XInternAtom(display, "INCR", False);
    XConvertSelection(display, clipboard, target, property, connection.window(), CurrentTime);
    XFlush(display);
    XEvent event;
    if (!connection.next(SelectionNotify, event, deadline, cancelled) || event.xselection.property == None)
        return std::nullopt;
    Atom type = None;
    QByteArray bytes;
    if (!connection.take(property, type, bytes, maxBytes)) return std::nullopt;
    if (type != incremental) return bytes;
    // Large contents come in pieces: each time the property is taken off,
    // the owner puts the next one there; an empty piece ends them.
    bytes.clear();
    XFlush(display);
    for (;;) {
        if (!connection.next(PropertyNotify, event, deadline, cancelled)) return std::nullopt;
        if (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
        const qsizetype before = bytes.size();
        if (!connection.take(property, type, bytes, maxBytes)) return std::nullopt;
        XFlush(display);
        if (bytes.size() == before) return bytes;
    }
}

} // namespace tessik::X11ClipboardRead

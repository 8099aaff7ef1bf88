#include "Platform/X11StatusItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tessik {
namespace {

// The tray protocol's request to dock a window.
constexpr uint32_t systemTrayRequestDock = 0;
// Tray hosts size an icon from its minimum size hint; 22 is the usual panel icon.
constexpr int iconSide = 22;
// A host that never maps the icon itself gets it shown after this long.
constexpr int showAnywayMilliseconds = 500;

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int screenNumber() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? DefaultScreen(display) : 0;
}

xcb_screen_t* screenOf(xcb_connection_t* c, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; --number, xcb_screen_next(&it))
        if (number == 0) return it.data;
    return nullptr;
}

// Every request is sent before any answer is awaited: one round trip for all.
std::vector<uint32_t> internAtoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names) cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(name)), name));
    std::vector<uint32_t> atoms;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        atoms.push_back(reply ? reply->atom : uint32_t(XCB_ATOM_NONE));
        free(reply);
    }
    return atoms;
}

uint32_t selectionOwner(xcb_connection_t* c, uint32_t selection) {
    if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const uint32_t owner = reply ? reply->owner : uint32_t(XCB_WINDOW_NONE);
    free(reply);
    return owner;
}

// A host that draws its icons with an alpha channel says so by naming a
// 32-bit visual; the others show the panel through a parent-relative background.
bool hostVisualHasAlpha(xcb_connection_t* c, uint32_t host, uint32_t visualAtom) {
    if (visualAtom == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, host, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr);
    uint32_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        memcpy(&visual, xcb_get_property_value(reply), 4);
    free(reply);
    xcb_screen_t* screen = screenOf(c, screenNumber());
    if (!visual || !screen) return false;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem;
             xcb_visualtype_next(&type))
            if (type.data->visual_id == visual) return depth.data->depth == 32;
    return false;
}

// Requests on windows of other clients, which may be gone by now: their
// errors are dropped rather than reported as faults of ours.
void sendToHost(xcb_connection_t* c, uint32_t host, uint32_t opcode, uint32_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = host;
    message.type = opcode;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = systemTrayRequestDock;
    message.data.data32[2] = window;
    xcb_discard_reply(c, xcb_send_event_checked(c, 0, host, XCB_EVENT_MASK_NO_EVENT,
                                                reinterpret_cast<const char*>(&message))
                             .sequence);
}

void watchForDestruction(xcb_connection_t* c, uint32_t host) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_discard_reply(c, xcb_change_window_attributes_checked(c, host, XCB_CW_EVENT_MASK, &mask).sequence);
}

} // namespace

// The docked window: paints the icon over the panel and turns presses into activations.
class TrayIconWindow final : public QWidget {
public:
    TrayIconWindow(X11StatusItem& item, bool translucent)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint), m_item(item) {
        setAttribute(Qt::WA_QuitOnClose, false);
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setGeometry(0, 0, iconSide, iconSide);
        setMinimumSize(iconSide, iconSide);
        setMouseTracking(true);
        winId();
        if (!translucent) {
            const uint32_t parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
            xcb_change_window_attributes(connection(), uint32_t(winId()), XCB_CW_BACK_PIXMAP, &parentRelative);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (testAttribute(Qt::WA_TranslucentBackground)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            // Without an alpha channel the icon's see-through parts show the
            // panel as the server drew it before our first paint.
            if (m_background.size() != size()) {
                xcb_clear_area(connection(), 0, uint32_t(winId()), 0, 0, 0, 0);
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    m_background = screen->grabWindow(winId(), 0, 0, width(), height());
            }
            painter.drawPixmap(0, 0, m_background);
        }
        m_item.m_icon.paint(&painter, rect());
    }
    void resizeEvent(QResizeEvent* event) override {
        m_background = QPixmap();
        QWidget::resizeEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->globalPosition().toPoint();
        switch (event->button()) {
        case Qt::LeftButton: m_item.clicked(StatusItem::Activation::trigger, at); break;
        case Qt::RightButton: m_item.clicked(StatusItem::Activation::context, at); break;
        case Qt::MiddleButton: m_item.clicked(StatusItem::Activation::middleClick, at); break;
        default: break;
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_item.clicked(StatusItem::Activation::doubleClick, event->globalPosition().toPoint());
    }

private:
    X11StatusItem& m_item;
    QPixmap m_background;
};

X11StatusItem::X11StatusItem() {
    xcb_connection_t* c = connection();
    if (!c) return;
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber());
    const std::vector<uint32_t> atoms = internAtoms(
        c, {selection.constData(), "_NET_SYSTEM_TRAY_OPCODE", "_NET_SYSTEM_TRAY_VISUAL", "MANAGER"});
    m_atoms = {atoms[0], atoms[1], atoms[2], atoms[3]};
    QCoreApplication::instance()->installNativeEventFilter(this);
    dock();
}

X11StatusItem::~X11StatusItem() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    delete m_window; // the host drops the icon when its window goes
}

void X11StatusItem::dock() {
    xcb_connection_t* c = connection();
    m_host = selectionOwner(c, m_atoms.selection);
    if (m_host == XCB_WINDOW_NONE) return;
    watchForDestruction(c, m_host);
    delete m_window;
    m_window = new TrayIconWindow(*this, hostVisualHasAlpha(c, m_host, m_atoms.visual));
    m_window->setToolTip(m_toolTip);
    sendToHost(c, m_host, m_atoms.opcode, uint32_t(m_window->winId()));
    xcb_flush(c);
    // Shown once the host has mapped it: a window shown before the host has
    // read its size hints can be given a width of one pixel.
    QTimer::singleShot(showAnywayMilliseconds, m_window, [window = m_window] { window->show(); });
}

void X11StatusItem::undock() {
    m_host = XCB_WINDOW_NONE;
    delete m_window;
    m_window = nullptr;
}

bool X11StatusItem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint32_t own = m_window ? uint32_t(m_window->winId()) : uint32_t(XCB_WINDOW_NONE);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // A tray host announces itself on the root window when it takes the selection.
        if (client->type == m_atoms.manager && client->data.data32[1] == m_atoms.selection)
            QMetaObject::invokeMethod(this, [this] { dock(); }, Qt::QueuedConnection);
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (own != XCB_WINDOW_NONE && map->window == own && !m_window->isVisible())
            QMetaObject::invokeMethod(m_window, [window = m_window] { window->show(); }, Qt::QueuedConnection);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // The host quit: its replacement, if any, announces itself.
        if (m_host != XCB_WINDOW_NONE && destroyed->window == m_host)
            QMetaObject::invokeMethod(this, [this] { undock(); }, Qt::QueuedConnection);
        break;
    }
    default: break;
    }
    return false;
}

void X11StatusItem::setIcon(const QIcon& icon) {
    m_icon = icon;
    if (m_window) m_window->update();
}

void X11StatusItem::setToolTip(const QString& text) {
    m_toolTip = text;
    if (m_window) m_window->setToolTip(text);
}

void X11StatusItem::setContextMenu(QMenu* menu) { m_menu = menu; }

bool X11StatusItem::isVisible() const { return m_host != XCB_WINDOW_NONE && m_window && m_window->isVisible(); }

QRect X11StatusItem::geometry() const {
    if (!isVisible()) return {};
    xcb_connection_t* c = connection();
    xcb_screen_t* screen = screenOf(c, screenNumber());
    if (!screen) return {};
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, uint32_t(m_window->winId()), screen->root, 0, 0), nullptr);
    if (!reply) return {};
    const QRect frame(QPoint(reply->dst_x, reply->dst_y), m_window->size());
    free(reply);
    return frame;
}

QWidget* X11StatusItem::window() const { return m_window; }

void X11StatusItem::clicked(Activation activation, const QPoint& globalPosition) {
    if (activation == Activation::context && m_menu) m_menu->popup(globalPosition);
    emit activated(activation);
}

} // namespace tessik

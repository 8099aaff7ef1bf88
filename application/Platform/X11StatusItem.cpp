#include "Platform/X11StatusItem.h"

#include "Foundation/Log.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QToolTip>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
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
constexpr int toolTipDelayMilliseconds = 700;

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
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(name)), name));
    std::vector<uint32_t> atoms;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        atoms.push_back(reply ? reply->atom : uint32_t(XCB_ATOM_NONE));
        free(reply);
    }
    return atoms;
}

// The tray's owner now, and the number of the request that asked: every
// event sent before the server answered it carries a smaller number.
uint32_t selectionOwner(xcb_connection_t* c, uint32_t selection, uint32_t* asked) {
    if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(c, selection);
    *asked = cookie.sequence;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
    const uint32_t owner = reply ? reply->owner : uint32_t(XCB_WINDOW_NONE);
    free(reply);
    return owner;
}

// Whether an event was sent before the server answered request `asked`
// (sequence numbers wrap around).
bool sentBefore(const xcb_generic_event_t* event, uint32_t asked) {
    return int32_t(event->full_sequence - asked) < 0;
}

uint32_t hostVisual(xcb_connection_t* c, uint32_t host, uint32_t visualAtom) {
    if (visualAtom == XCB_ATOM_NONE) return 0;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, host, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr);
    uint32_t visual = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        memcpy(&visual, xcb_get_property_value(reply), 4);
    free(reply);
    return visual;
}

int visualDepth(xcb_screen_t* screen, uint32_t visual) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem;
             xcb_visualtype_next(&type))
            if (type.data->visual_id == visual) return depth.data->depth;
    return 0;
}

// What the server draws in the window from its parent-relative background:
// the panel behind the icon. Null when it can't be read (then a plain fill serves).
QImage panelBehind(xcb_connection_t* c, uint32_t window, QSize size) {
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(size.width()),
                                          uint16_t(size.height()), ~0u),
                            nullptr);
    QImage panel;
    if (reply && reply->depth == 24 &&
        xcb_get_image_data_length(reply) == int64_t(size.width()) * size.height() * 4)
        panel = QImage(xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4,
                       QImage::Format_RGB32)
                    .copy();
    free(reply);
    return panel;
}

// The text colour a tray host names in _NET_SYSTEM_TRAY_COLORS (twelve
// 16-bit components: text, error, warning and success), if it names one.
std::optional<QColor> trayTextColour(xcb_connection_t* c, uint32_t host, uint32_t colorsAtom) {
    if (colorsAtom == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, host, colorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    std::optional<QColor> colour;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
        uint32_t rgb[3];
        memcpy(rgb, xcb_get_property_value(reply), sizeof rgb);
        colour = QColor::fromRgba64(quint16(rgb[0]), quint16(rgb[1]), quint16(rgb[2]));
    }
    free(reply);
    return colour;
}

// Light ink on a dark panel, dark ink on a light one, judged by the mean
// luminance (in linear light) of what lies behind the icon.
QColor inkFor(const QImage& panel) {
    const auto linear = [](int byte) {
        const double c = byte / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            const QRgb p = panel.pixel(x, y);
            sum += 0.2126 * linear(qRed(p)) + 0.7152 * linear(qGreen(p)) + 0.0722 * linear(qBlue(p));
        }
    const double luminance = sum / std::max<qsizetype>(1, qsizetype(panel.width()) * panel.height());
    // 0.18 is mid-grey to the eye (a lightness of 50).
    return luminance < 0.18 ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1f, 0x1f, 0x22);
}

// X reports device pixels; Qt places menus, tooltips and windows in its own
// (scaled) coordinates.
QPoint logical(QPoint device) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return (QPointF(device) / ratio).toPoint();
}

Qt::KeyboardModifiers modifiersOf(uint16_t state) {
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT) modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL) modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1) modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4) modifiers |= Qt::MetaModifier;
    return modifiers;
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

X11StatusItem::X11StatusItem() {
    xcb_connection_t* c = connection();
    xcb_screen_t* screen = c ? screenOf(c, screenNumber()) : nullptr;
    if (!screen) return;
    m_root = screen->root;
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber());
    const std::vector<uint32_t> atoms = internAtoms(
        c, {selection.constData(), "_NET_SYSTEM_TRAY_OPCODE", "_NET_SYSTEM_TRAY_VISUAL", "MANAGER",
            "_XEMBED_INFO", "_NET_WM_PID", "_NET_SYSTEM_TRAY_COLORS", "_NET_WM_NAME", "UTF8_STRING"});
    m_atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8]};
    m_toolTipDelay.setSingleShot(true);
    m_toolTipDelay.setInterval(toolTipDelayMilliseconds);
    connect(&m_toolTipDelay, &QTimer::timeout, this, [this] {
        if (!m_toolTip.isEmpty()) QToolTip::showText(m_pointer, m_toolTip);
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
    dock();
}

X11StatusItem::~X11StatusItem() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    destroyWindow(); // the host drops the icon when its window goes
}

void X11StatusItem::dock() {
    xcb_connection_t* c = connection();
    destroyWindow();
    m_host = selectionOwner(c, m_atoms.selection, &m_hostAsked);
    if (m_host == XCB_WINDOW_NONE) return;
    watchForDestruction(c, m_host);

    // A host that draws its icons with an alpha channel names a 32-bit
    // visual; the others show the panel through a parent-relative background.
    xcb_screen_t* screen = screenOf(c, screenNumber());
    const uint32_t visual = hostVisual(c, m_host, m_atoms.visual);
    m_translucent = visual && visualDepth(screen, visual) == 32;
    m_trayInk = trayTextColour(c, m_host, m_atoms.colors);
    setInk(m_trayInk);
    m_window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                            XCB_EVENT_MASK_POINTER_MOTION;
    if (m_translucent) {
        m_colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, m_colormap, m_root, visual);
        const uint32_t values[] = {0, 0, events, m_colormap}; // back pixel, border pixel, events, colormap
        xcb_create_window(
            c, 32, m_window, m_root, 0, 0, iconSide, iconSide, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, events};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, iconSide, iconSide, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    }
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, m_window, 0, nullptr);
    m_size = QSize(iconSide, iconSide);
    m_background = QImage();
    m_embedded = false;

    // The host maps the window itself once it is in place (XEmbed's "mapped"
    // flag), and sizes it from the minimum size hint.
    const uint32_t xembedInfo[] = {0, 1}; // version 0, mapped
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_atoms.xembedInfo, m_atoms.xembedInfo, 32, 2,
                        xembedInfo);
    uint32_t sizeHints[18] = {};
    sizeHints[0] = 1u << 4; // minimum size given
    sizeHints[5] = sizeHints[6] = iconSide;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, sizeHints);
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_atoms.pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    const QByteArray wmClass = QCoreApplication::applicationName().toLower().toUtf8() + '\0' +
                               QCoreApplication::applicationName().toUtf8() + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    nameWindow();
    sendToHost(c, m_host, m_atoms.opcode, m_window);
    xcb_flush(c);
}

void X11StatusItem::nameWindow() {
    xcb_connection_t* c = connection();
    if (!c || !m_window || m_accessibleName.isEmpty()) return;
    const QByteArray name = m_accessibleName.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_atoms.name, m_atoms.utf8, 8,
                        uint32_t(name.size()), name.constData());
    const QByteArray latin = m_accessibleName.toLatin1();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(latin.size()), latin.constData());
    xcb_flush(c);
}

void X11StatusItem::setAccessibleName(const QString& name) {
    m_accessibleName = name;
    nameWindow();
}

void X11StatusItem::destroyWindow() {
    m_toolTipDelay.stop();
    xcb_connection_t* c = connection();
    if (c && m_window) {
        xcb_free_gc(c, m_gc);
        xcb_destroy_window(c, m_window);
        if (m_colormap) xcb_free_colormap(c, m_colormap);
        xcb_flush(c);
    }
    m_window = m_gc = m_colormap = 0;
    m_host = XCB_WINDOW_NONE;
    m_embedded = false;
}

void X11StatusItem::paint() {
    xcb_connection_t* c = connection();
    if (!m_window || !m_embedded || m_size.isEmpty()) return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Images go out as 32-bit little-endian pixels, which is what every
    // server on this platform takes for depths 24 and 32.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return;
    QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
    if (m_translucent) {
        image.fill(Qt::transparent);
    } else {
        if (m_background.size() != m_size) {
            m_background = panelBehind(c, m_window, m_size);
            if (!m_trayInk && !m_background.isNull()) setInk(inkFor(m_background));
        }
        if (m_background.isNull())
            image.fill(QGuiApplication::palette().window().color());
        else
            image = m_background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&image);
    m_icon.paint(&painter, image.rect());
    painter.end();
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, uint16_t(image.width()),
                  uint16_t(image.height()), 0, 0, 0, m_translucent ? 32 : 24, uint32_t(image.sizeInBytes()),
                  image.constBits());
    xcb_flush(c);
}

void X11StatusItem::setInk(std::optional<QColor> ink) {
    if (ink == m_ink) return;
    m_ink = ink;
    // Told after the current paint or docking step has finished: the answer
    // is a new icon, which paints again.
    QMetaObject::invokeMethod(this, &StatusItem::panelInkChanged, Qt::QueuedConnection);
}

void X11StatusItem::pressed(uint8_t button, QPoint at, uint32_t time, Click click) {
    m_lastClick = click;
    if (button <= XCB_BUTTON_INDEX_3)
        Log::info(QStringLiteral("Tray icon pressed: button %1 at %2,%3 on the icon at %4,%5 %6x%7")
                      .arg(button)
                      .arg(at.x())
                      .arg(at.y())
                      .arg(click.frame.x())
                      .arg(click.frame.y())
                      .arg(click.frame.width())
                      .arg(click.frame.height()));
    m_toolTipDelay.stop();
    QToolTip::hideText();
    switch (button) {
    case XCB_BUTTON_INDEX_1: {
        // The second press of a quick pair in about the same place is a double click.
        const QStyleHints* hints = QGuiApplication::styleHints();
        const bool second = m_lastLeftPress &&
                            time - m_lastLeftPress <= uint32_t(hints->mouseDoubleClickInterval()) &&
                            (at - m_lastLeftPressAt).manhattanLength() <= hints->startDragDistance();
        m_lastLeftPress = second ? 0 : time;
        m_lastLeftPressAt = at;
        emit activated(second ? Activation::doubleClick : Activation::trigger);
        break;
    }
    case XCB_BUTTON_INDEX_2:
        emit activated(Activation::middleClick);
        break;
    case XCB_BUTTON_INDEX_3:
        if (m_menu) m_menu->popup(at);
        emit activated(Activation::context);
        break;
    default:
        break; // the wheel
    }
}

bool X11StatusItem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // A tray host announces itself on the root window when it takes the
        // selection. An announcement sent before we last asked who holds the
        // tray is old news (its host is the one we know, or gone), and so is
        // one of the host we docked in. Window numbers are no help: a new host
        // often gets the number of the one that quit.
        if (client->type == m_atoms.manager && client->data.data32[1] == m_atoms.selection &&
            !(m_host != XCB_WINDOW_NONE && sentBefore(event, m_hostAsked)) &&
            client->data.data32[2] != m_host)
            dock();
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        // The host quit: a replacement announces itself later in the event
        // stream, so forgetting the host here, at once, lets that
        // announcement be seen as new even when the replacement's window has
        // the same number. A notice sent before we learnt of this host is
        // about an earlier window of that number (watched by an earlier icon
        // on this connection): not ours to act on.
        if (m_host != XCB_WINDOW_NONE && destroyed->window == m_host) {
            if (!sentBefore(event, m_hostAsked)) destroyWindow();
            return true;
        }
        return destroyed->window == m_window && m_window;
    }
    default:
        break;
    }
    // The rest concerns our own window only, which Qt does not know.
    if (!m_window) return false;
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (expose->window != m_window) return false;
        if (expose->count == 0) paint();
        return true;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != m_window) return false;
        m_embedded = true;
        return true;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window != m_window) return false;
        m_embedded = false;
        return true;
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (reparent->window != m_window) return false;
        // A host that quits hands its icons back to the root window, where
        // the server maps them: keep ours off the screen until a new host docks it.
        if (reparent->parent == m_root) {
            xcb_unmap_window(connection(), m_window);
            xcb_flush(connection());
        }
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window != m_window) return false;
        m_size = QSize(configure->width, configure->height);
        return true;
    }
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (press->event != m_window) return false;
        // The press tells where the icon was and which keys were held when
        // it happened: no later question to the server can be out of step
        // with a tray that is still settling, and Qt's own record of the keys
        // misses those pressed while another application had the focus.
        const QPoint root(press->root_x, press->root_y);
        const QPoint topLeft = root - QPoint(press->event_x, press->event_y);
        const QRect frame(logical(topLeft),
                          logical(topLeft + QPoint(m_size.width(), m_size.height())) - QPoint(1, 1));
        pressed(press->detail, logical(root), press->time,
                Click{modifiersOf(press->state), frame, logical(root)});
        return true;
    }
    case XCB_BUTTON_RELEASE:
        return reinterpret_cast<const xcb_button_release_event_t*>(event)->event == m_window;
    case XCB_ENTER_NOTIFY:
    case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (motion->event != m_window) return false;
        m_pointer = logical(QPoint(motion->root_x, motion->root_y));
        if (!m_toolTipDelay.isActive() && !QToolTip::isVisible()) m_toolTipDelay.start();
        return true;
    }
    case XCB_LEAVE_NOTIFY:
        if (reinterpret_cast<const xcb_leave_notify_event_t*>(event)->event != m_window) return false;
        m_toolTipDelay.stop();
        QToolTip::hideText();
        return true;
    default:
        return false;
    }
}

void X11StatusItem::setIcon(const QIcon& icon) {
    m_icon = icon;
    paint();
}

void X11StatusItem::setToolTip(const QString& text) {
    m_toolTip = text;
    if (QToolTip::isVisible() && geometry().contains(QCursor::pos())) QToolTip::showText(m_pointer, text);
}

void X11StatusItem::setContextMenu(QMenu* menu) {
    m_menu = menu;
}

bool X11StatusItem::isVisible() const {
    return m_window && m_embedded;
}

QRect X11StatusItem::geometry() const {
    if (!isVisible()) return {};
    xcb_connection_t* c = connection();
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, m_window, m_root, 0, 0), nullptr);
    if (!reply) return {};
    const QPoint topLeft(reply->dst_x, reply->dst_y);
    free(reply);
    return QRect(logical(topLeft), logical(topLeft + QPoint(m_size.width(), m_size.height())) - QPoint(1, 1));
}

} // namespace tessik

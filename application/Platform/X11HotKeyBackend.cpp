/*
 * Provides global hot keys by grabbing keys on the X root window and reporting their presses by
 * id. grabFor() turns a stored key code into a keysym and then an X key code; grab() requests it
 * under an error trap, and the combination enters the table only if the server accepted it.
 * Presses reach readEvents() through the socket notifier or through scheduleRead(), which is
 * needed because waiting for the server can move events into Xlib's queue. There they are matched
 * against the table, while the set of held keys filters out repeats.
 */
#include "X11HotKeyBackend.h"

#include "Foundation/Log.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "X11ErrorTrap.h"
#include <X11/keysym.h>

namespace tessik {
namespace {

// Modifier masks the stored flags map to: command Ctrl, option Alt, control
// Super, shift Shift.
unsigned xModifiers(std::uint64_t flags) {
    // Flags other than these four are dropped, so they cannot make two combinations differ.
    unsigned mask = 0;
    if (flags & KeyCombo::command) mask |= ControlMask;
    if (flags & KeyCombo::option) mask |= Mod1Mask;
    if (flags & KeyCombo::control) mask |= Mod4Mask;
    if (flags & KeyCombo::shift) mask |= ShiftMask;
    return mask;
}

// The modifier map has eight rows of max_keypermod key codes, and the row number is the modifier's
// bit: Num Lock found in row 4 gives 1 << 4 = 16, which is Mod2Mask. The result is 0 when no row
// holds the key.
unsigned findNumLockMask(Display* display) {
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    // Unused slots of the map hold 0, so searching for key code 0 would match an empty slot and
    // yield a wrong modifier.
    if (numLock != 0) {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11HotKeyBackend::Connection X11HotKeyBackend::open(const QByteArray& displayName) {
    Connection connection;
    connection.display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!connection.display) return connection;
    // Reads the keyboard mapping, which every grab's key code then comes from.
    connection.numLockMask = findNumLockMask(connection.display);
    // Without this a held key repeats as release/press pairs, each of which
    // would look like a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(connection.display, True, &supported);
    XFlush(connection.display);
    return connection;
}

X11HotKeyBackend::X11HotKeyBackend(const QByteArray& displayName) : X11HotKeyBackend(open(displayName)) {}

X11HotKeyBackend::X11HotKeyBackend(Connection connection) {
    display = connection.display;
    // Without a display the object stays usable but inert: grabFor() returns nothing, so
    // registering fails, and there is never an entry to unregister.
    if (!display) {
        Log::error(QStringLiteral("Global hot keys unavailable: cannot connect to the X display"));
        return;
    }
    root = DefaultRootWindow(display);
    numLockMask = connection.numLockMask;
    notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11HotKeyBackend::readEvents);
    // Events read into Xlib's queue on the other thread wait there.
    scheduleRead();
}

X11HotKeyBackend::~X11HotKeyBackend() {
    if (!display) return;
    // The notifier must go before XCloseDisplay() closes the descriptor it watches; left to
    // QObject's child cleanup, it would outlive the connection.
    delete notifier;
    {
        // The trap lives in its own scope so that its sync() still has an open display, and the
        // previous handler is back before the connection closes.
        X11ErrorTrap trap(display);
        for (const Grab& g : std::as_const(grabs))
            ungrab(g);
        trap.sync();
    }
    XCloseDisplay(display);
}

// The stored codes follow neither the alphabet nor the digits (11 is b, 22 is 6, 23 is 5), so each
// is listed. 0 is a real key, a, and can't serve as "no key"; a code not listed gives NoSymbol,
// which grabFor() rejects.
unsigned long X11HotKeyBackend::keysymFor(std::uint16_t keyCode) {
    switch (keyCode) {
    case 0:
        return XK_a;
    case 11:
        return XK_b;
    case 8:
        return XK_c;
    case 2:
        return XK_d;
    case 14:
        return XK_e;
    case 3:
        return XK_f;
    case 5:
        return XK_g;
    case 4:
        return XK_h;
    case 34:
        return XK_i;
    case 38:
        return XK_j;
    case 40:
        return XK_k;
    case 37:
        return XK_l;
    case 46:
        return XK_m;
    case 45:
        return XK_n;
    case 31:
        return XK_o;
    case 35:
        return XK_p;
    case 12:
        return XK_q;
    case 15:
        return XK_r;
    case 1:
        return XK_s;
    case 17:
        return XK_t;
    case 32:
        return XK_u;
    case 9:
        return XK_v;
    case 13:
        return XK_w;
    case 7:
        return XK_x;
    case 16:
        return XK_y;
    case 6:
        return XK_z;
    case 29:
        return XK_0;
    case 18:
        return XK_1;
    case 19:
        return XK_2;
    case 20:
        return XK_3;
    case 21:
        return XK_4;
    case 23:
        return XK_5;
    case 22:
        return XK_6;
    case 26:
        return XK_7;
    case 28:
        return XK_8;
    case 25:
        return XK_9;
    case 27:
        return XK_minus;
    case 24:
        return XK_equal;
    case 33:
        return XK_bracketleft;
    case 30:
        return XK_bracketright;
    case 42:
        return XK_backslash;
    case 41:
        return XK_semicolon;
    case 39:
        return XK_apostrophe;
    case 43:
        return XK_comma;
    case 47:
        return XK_period;
    case 44:
        return XK_slash;
    case 50:
        return XK_grave;
    case 36:
        return XK_Return;
    case 48:
        return XK_Tab;
    case 49:
        return XK_space;
    case 51:
        return XK_BackSpace;
    case 53:
        return XK_Escape;
    case 117:
        return XK_Delete;
    case 123:
        return XK_Left;
    case 124:
        return XK_Right;
    case 125:
        return XK_Down;
    case 126:
        return XK_Up;
    case 115:
        return XK_Home;
    case 119:
        return XK_End;
    case 116:
        return XK_Prior;
    case 121:
        return XK_Next;
    case 122:
        return XK_F1;
    case 120:
        return XK_F2;
    case 99:
        return XK_F3;
    case 118:
        return XK_F4;
    case 96:
        return XK_F5;
    case 97:
        return XK_F6;
    case 98:
        return XK_F7;
    case 100:
        return XK_F8;
    case 101:
        return XK_F9;
    case 109:
        return XK_F10;
    case 103:
        return XK_F11;
    case 111:
        return XK_F12;
    default:
        return NoSymbol;
    }
}

std::optional<X11HotKeyBackend::Grab> X11HotKeyBackend::grabFor(const KeyCombo& combo) const {
    if (!display) return std::nullopt;
    const KeySym sym = keysymFor(combo.keyCode);
    if (sym == NoSymbol) return std::nullopt;
    // The key code depends on the current keyboard mapping, and 0 means no key produces the
    // symbol. Stored code 0 with command and shift becomes the key code of a with ControlMask |
    // ShiftMask, 4 | 1 = 5.
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return std::nullopt;
    return Grab{code, xModifiers(combo.modifiers)};
}

bool X11HotKeyBackend::grab(const Grab& g) {
    // With Num Lock at 16, a Ctrl combination (4) is grabbed as 4, 6, 20 and 22. With no Num Lock
    // modifier the last two repeat the first two.
    const unsigned variants[] = {0, LockMask, numLockMask, numLockMask | LockMask};
    X11ErrorTrap trap(display);
    for (unsigned extra : variants)
        XGrabKey(display, int(g.keycode), g.modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey() does not tell whether the grab succeeded; a refusal arrives later as a protocol
    // error, so only the sync gives the answer.
    if (!trap.sync()) return true;
    // Some variant was refused. Ungrabbing touches only our own grabs, so
    // releasing all four leaves the other client's grab in place.
    ungrab(g);
    trap.sync();
    return false;
}

// Callers keep an error trap alive around this. It makes none itself because traps do not nest and
// grab() calls it inside its own.
void X11HotKeyBackend::ungrab(const Grab& g) {
    const unsigned variants[] = {0, LockMask, numLockMask, numLockMask | LockMask};
    for (unsigned extra : variants)
        XUngrabKey(display, int(g.keycode), g.modifiers | extra, root);
}

bool X11HotKeyBackend::holds(const Grab& g) const {
    for (const Grab& mine : grabs)
        if (mine == g) return true;
    return false;
}

bool X11HotKeyBackend::registerHotKey(std::uint32_t id, const KeyCombo& combo) {
    const auto g = grabFor(combo);
    // X would let us grab our own combination twice, and the first release
    // would then drop both; refuse the second, as a taken key.
    if (!g || holds(*g) || grabs.contains(id)) return false;
    const bool ok = grab(*g);
    if (ok) {
        grabs.insert(id, *g);
        // A mark left from before this grab would make readEvents() take the first press of the
        // new hot key for a repeat.
        held.remove(g->keycode);
    }
    scheduleRead();
    return ok;
}

void X11HotKeyBackend::unregisterHotKey(std::uint32_t id) {
    const auto it = grabs.constFind(id);
    if (it == grabs.constEnd()) return;
    const Grab g = *it;
    grabs.erase(it);
    // Once the key is ungrabbed its release may no longer arrive here, and a mark left behind
    // would silence another hot key on the same key.
    held.remove(g.keycode);
    {
        X11ErrorTrap trap(display);
        ungrab(g);
        trap.sync();
    }
    scheduleRead();
}

bool X11HotKeyBackend::canRegister(const KeyCombo& combo) {
    const auto g = grabFor(combo);
    // A combination held here is refused before the trial, since the ungrab that ends the trial
    // would release the working grab.
    if (!g || holds(*g)) return false;
    const bool ok = grab(*g);
    if (ok) {
        X11ErrorTrap trap(display);
        ungrab(*g);
        trap.sync();
    }
    scheduleRead();
    return ok;
}

// XSync may pull events into Xlib's queue without the socket becoming
// readable again; look at the queue in the next turn of the event loop.
void X11HotKeyBackend::scheduleRead() {
    // Several requests within one turn share a single queued read.
    if (readScheduled) return;
    readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before reading, so that a handler that registers or unregisters a key during
            // the read can queue another one. With this object as context, the queued call is
            // dropped if the backend is destroyed first.
            readScheduled = false;
            readEvents();
        },
        Qt::QueuedConnection);
}

void X11HotKeyBackend::readEvents() {
    if (!display) return;
    const unsigned ignored = LockMask | numLockMask;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            // Xlib caches the keyboard mapping; later key code lookups in grabFor() need the
            // refreshed copy.
            XRefreshKeyboardMapping(&event.xmapping);
            numLockMask = findNumLockMask(display);
            continue;
        }
        if (event.type == KeyRelease) {
            // Only the key code counts here, so letting go of the modifier before the key still
            // clears the mark.
            held.remove(event.xkey.keycode);
            continue;
        }
        if (event.type != KeyPress) continue;
        const unsigned keycode = event.xkey.keycode;
        if (held.contains(keycode)) continue;
        held.insert(keycode);
        // Only the eight modifier bits count; pointer buttons and lock keys don't.
        const unsigned state = event.xkey.state & 0xFFu & ~ignored;
        // Modifiers must be equal, not merely included. With both locks on and Num Lock at 16, a
        // Ctrl press has state 22, and 22 & ~18 = 4 matches the stored mask.
        for (auto it = grabs.constBegin(); it != grabs.constEnd(); ++it) {
            if (it->keycode == keycode && it->modifiers == state) {
                reportPress(it.key());
                // holds() keeps combinations unique, so no second entry can match. Leaving at once
                // also means the iterator isn't used again after a handler that may have changed
                // the table.
                break;
            }
        }
    }
}

} // namespace tessik

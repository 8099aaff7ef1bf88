/*
 * Finds installed applications through their desktop entries and lists the ones that have windows
 * open. An id is looked up in the XDG data folders in order of precedence, and the file found is
 * parsed for a name and an icon. The running list starts from the X11 window manager's client
 * list, turns windows into application ids through the shared workspace and completes each id from
 * its desktop entry. Tests can replace the shared directory as a whole.
 */
#include "ApplicationDirectory.h"

#include "Palettes/NameBound.h"
#include "X11Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QStandardPaths>

// After Qt's headers: Xlib defines macros (Status, …) that clash with them.
#include "X11ErrorTrap.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tessik {
namespace {
// Not owned: a test must keep its object alive until it sets this back to null.
ApplicationDirectory* sharedOverride = nullptr;

QList<unsigned long> windowList(Display* d, Window w, const char* name) {
    QList<unsigned long> out;
    // With True the atom is only looked up, not created; None means that nobody on this server has
    // used the name, so no window can carry the property.
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 65536, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Xlib hands over 32-bit items as an array of long, 8 bytes each on 64-bit Linux, hence
        // the cast to unsigned long and not to a 32-bit type. Any other format gives an empty
        // list.
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                out.append(reinterpret_cast<unsigned long*>(data)[i]);
        XFree(data);
    }
    return out;
}

} // namespace

QIcon ApplicationDirectory::icon(const InstalledApplication& app) const {
    if (app.iconName.isEmpty()) return {};
    // An entry may give its icon as a file path or as a theme name; only the name goes through the
    // icon theme.
    if (QFileInfo(app.iconName).isAbsolute())
        return QFileInfo::exists(app.iconName) ? QIcon(app.iconName) : QIcon();
    return QIcon::fromTheme(app.iconName);
}

ApplicationDirectory& ApplicationDirectory::shared() {
    if (sharedOverride) return *sharedOverride;
    static XdgApplicationDirectory system;
    return system;
}

void ApplicationDirectory::setSharedForTesting(ApplicationDirectory* override) {
    sharedOverride = override;
}

QStringList XdgApplicationDirectory::applicationFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    // The user's folder comes first, so an entry there hides one with the same id in the system
    // folders.
    folders.append(home + QStringLiteral("/applications"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

std::optional<InstalledApplication> XdgApplicationDirectory::readEntry(const QString& id,
                                                                       const QByteArray& contents) {
    InstalledApplication app;
    app.id = id;
    bool inMain = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as those of an entry's actions, have a Name and Icon of their
            // own, which must not replace the application's.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.startsWith('#')) continue;
        const int eq = line.indexOf('=');
        // Skips lines without "=" and lines with nothing before it. Only the first "=" separates,
        // so a value may contain more of them.
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        // Any installed package may write the name; it is bounded as the library's names are.
        if (key == "Name" && app.name.isEmpty())
            app.name = NameBound::cut(value);
        else if (key == "Icon" && app.iconName.isEmpty())
            app.iconName = value;
    }
    // An entry counts only with a name; a missing icon is accepted. Translated keys such as
    // "Name[de]" do not match "Name" and are passed over.
    if (app.name.isEmpty()) return std::nullopt;
    return app;
}

std::optional<InstalledApplication> XdgApplicationDirectory::installed(const QString& id) const {
    // An id names a file, never a path: "a-b" may live at "a/b.desktop".
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.'))) return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        QStringList candidates = {id + QStringLiteral(".desktop")};
        // Replaces one dash at a time: "a-b-c" gives "a-b-c", "a/b-c" and "a-b/c", each with
        // ".desktop" added.
        for (int dash = id.indexOf(QLatin1Char('-')); dash > 0;
             dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
            QString nested = id;
            nested[dash] = QLatin1Char('/');
            candidates.append(nested + QStringLiteral(".desktop"));
        }
        for (const QString& candidate : candidates) {
            QFile file(folder + QLatin1Char('/') + candidate);
            if (!file.open(QIODevice::ReadOnly)) continue;
            // The first file that opens decides, even if it yields no entry; later folders are not
            // tried then. At most 1 MiB is read, however large the file.
            return readEntry(id, file.read(1 << 20));
        }
    }
    return std::nullopt;
}

QList<ListedApplication> XdgApplicationDirectory::running() const {
    QList<ListedApplication> out;
    auto* workspace = dynamic_cast<X11Workspace*>(&Workspace::shared());
    if (!workspace || !workspace->isValid()) return out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    QList<unsigned long> windows;
    {
        // Windows close while we read them: errors about gone windows are expected.
        const X11ErrorTrap trap(d);
        const Atom normalType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
        for (unsigned long window : windowList(d, DefaultRootWindow(d), "_NET_CLIENT_LIST")) {
            // Only ordinary application windows: no docks, panels, desktops or splashes.
            const QList<unsigned long> types = windowList(d, window, "_NET_WM_WINDOW_TYPE");
            // A window without a type counts as ordinary. One that has closed meanwhile also gives
            // an empty list and passes here.
            if (types.isEmpty() || types.contains(normalType)) windows.append(window);
        }
        trap.sync();
    }
    // Closed only after the block above has ended, since the trap in it was made for this
    // connection.
    XCloseDisplay(d);
    QSet<QString> seen;
    for (unsigned long window : windows) {
        const RunningApplication app = workspace->applicationFor(window);
        // One entry per application, at the place of its first window; windows without an id are
        // dropped.
        if (app.bundleID.isEmpty() || seen.contains(app.bundleID)) continue;
        seen.insert(app.bundleID);
        ListedApplication listed;
        listed.id = app.bundleID;
        // Without a desktop entry the application is still listed, with its id alone.
        if (const auto entry = installed(app.bundleID)) {
            listed.name = entry->name;
            listed.icon = icon(*entry);
        }
        out.append(listed);
    }
    return out;
}

} // namespace tessik

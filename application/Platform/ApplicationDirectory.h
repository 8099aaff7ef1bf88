#pragma once

// What the settings need to know about the desktop's applications: the
// installed one with a given application id (its desktop entry's Name= and
// Icon=) and the applications with a window open now. An application's id is
// the one a pick is copied for: its desktop-file id, else its WM_CLASS class.

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tessik {

struct InstalledApplication {
    QString id;       // the desktop-file id without ".desktop"
    QString name;     // Name=
    QString iconName; // Icon=: a theme icon name or an absolute path
    bool operator==(const InstalledApplication&) const = default;
};

struct ListedApplication {
    QString id;
    QString name; // the installed application's name; empty when it has none
    QIcon icon;   // null when the desktop has none for it
};

class ApplicationDirectory {
public:
    virtual ~ApplicationDirectory() = default;
    // The installed application with exactly this id, if any.
    virtual std::optional<InstalledApplication> installed(const QString& id) const = 0;
    // The icon of an installed application at its natural size; null when none.
    virtual QIcon icon(const InstalledApplication& app) const;
    // The applications with a normal window on the desktop, in the window
    // manager's order, one entry per id, ourselves included. Empty where the
    // desktop does not list other programs' windows (Wayland).
    virtual QList<ListedApplication> running() const = 0;

    static ApplicationDirectory& shared(); // the desktop's; tests install a double
    static void setSharedForTesting(ApplicationDirectory* override);
};

// Desktop entries from $XDG_DATA_HOME/applications and each of
// $XDG_DATA_DIRS/applications (first found wins, as the desktop does), and
// the X11 client list through the workspace's naming of windows.
class XdgApplicationDirectory final : public ApplicationDirectory {
public:
    std::optional<InstalledApplication> installed(const QString& id) const override;
    QList<ListedApplication> running() const override;

    // The folders searched, most important first.
    static QStringList applicationFolders();
    // Name= and Icon= of a desktop entry's main group; none when the file has
    // no [Desktop Entry] group with a Name.
    static std::optional<InstalledApplication> readEntry(const QString& id, const QByteArray& contents);
};

} // namespace tessik

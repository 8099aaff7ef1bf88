#pragma once

// The application's icon in the desktop's tray: an image, a tooltip, the
// clicks on it and a context menu on the right button. Where an XEmbed tray
// host is running (most X11 panels, and proxies for the others), the icon
// docks there directly over the X connection Qt already has; elsewhere Qt's
// tray icon serves, which looks for a StatusNotifier host on D-Bus first.
// Main thread only.

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QMenu;

namespace tessik {

class StatusItem : public QObject {
    Q_OBJECT
public:
    enum class Activation { trigger, context, doubleClick, middleClick };
    Q_ENUM(Activation)

    using QObject::QObject;
    ~StatusItem() override = default;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // The name assistive tools and tray hosts read for the icon, where the
    // tray protocol has a place for one.
    virtual void setAccessibleName(const QString&) {}
    // Shown on a right click; not owned.
    virtual void setContextMenu(QMenu* menu) = 0;
    // True while the icon has a place on screen.
    virtual bool isVisible() const = 0;
    // The icon's frame in global coordinates; empty while it has none.
    virtual QRect geometry() const = 0;

    // What the last click on the icon said of itself: the modifier keys held
    // (even when none of our windows had the focus), the icon's frame at that
    // moment, empty when unknown, and where the button went down (global
    // coordinates), when known. By default the keys are read from the
    // display at the time of asking, the frame is geometry() and the place is
    // the pointer's.
    struct Click {
        Qt::KeyboardModifiers modifiers;
        QRect frame;
        std::optional<QPoint> pressedAt;
    };
    virtual Click lastClick() const;

    // The colour a one-colour glyph is best drawn in on the panel that
    // holds the icon, when the icon can tell (a panel that names its text
    // colour, or one whose background it can see); none otherwise, and
    // where the panel tints the icon itself.
    virtual std::optional<QColor> panelInk() const { return std::nullopt; }

    // The icon for this desktop, shown at once (empty until setIcon).
    static std::unique_ptr<StatusItem> make();

signals:
    void activated(tessik::StatusItem::Activation activation);
    // panelInk() changed: the icon moved to another panel, or the panel's colours changed.
    void panelInkChanged();
};

} // namespace tessik

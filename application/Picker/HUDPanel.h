#pragma once

// The transient heads-up card that confirms a copy: a colour chip, the text
// followed by "copied", and an optional second line. It shows under the tray
// icon (or at the top centre of the screen under the mouse when there is no
// anchor), stays 1.3 s after the latest show, and fades where a compositor
// runs. It never takes the focus or a click, and sits above the pick
// overlays.

#include "Color/ColorValue.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tessik {

class HUDView;
class HUDTimeline;

class HUDPanel {
public:
    struct Content {
        QString text;
        std::optional<ColorValue> color;
        std::optional<QString> detail;
    };

    static HUDPanel& shared();

    // Shows the card with new content and restarts its timeline. Returns at
    // once; never fails.
    void show(const QString& text, const std::optional<ColorValue>& color = std::nullopt,
              const std::optional<QString>& detail = std::nullopt);

    // The rectangle (Qt global coordinates) to show the panel under, read at
    // every show; set by the tray icon. Nothing: the fallback position.
    std::function<std::optional<QRect>()> anchorFrame;

    // Told the panel's window number with true when it shows and false once
    // it has hidden, so screen captures leave it out meanwhile.
    std::function<void(quint32, bool)> exclusion;

    // The last content shown and how many times show ran (tests read them).
    std::optional<Content> lastShown;
    int showCount = 0;
    bool isVisible() const;

    // The panel's window, once the first show has made it.
    QWidget* windowForTesting() const;

    // Takes the card off the screen at once, and has the display confirm it,
    // so that a screen capture made next sees what lies under it; its
    // timeline runs on. Returns whether it was on screen.
    bool stepAside();
    // Puts a card that stepped aside back on top, unless its time ran out meanwhile.
    void stepBack();

private:
    HUDPanel();
    ~HUDPanel();
    struct Parts;
    // Made by the first show and kept for the run; never destroyed, since
    // the shared panel outlives the application object.
    Parts* m_parts = nullptr;
};

} // namespace tessik

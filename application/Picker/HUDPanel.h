#pragma once

// The transient heads-up panel. PLACEHOLDER: the designed panel replaces this
// one; it already shows the text (with a colour chip and detail line) near the
// top centre of the screen under the mouse and hides itself 1.3 s later.

#include "Color/ColorValue.h"

#include <QPointer>
#include <QString>
#include <optional>

class QLabel;
class QTimer;

namespace tessik {

class HUDPanel {
public:
    struct Content {
        QString text;
        std::optional<ColorValue> color;
        std::optional<QString> detail;
    };

    static HUDPanel& shared();
    void show(const QString& text, const std::optional<ColorValue>& color = std::nullopt,
              const std::optional<QString>& detail = std::nullopt);

    // The last content shown and how many times show ran (tests read them).
    std::optional<Content> lastShown;
    int showCount = 0;
    bool isVisible() const;

private:
    QPointer<QLabel> m_label;
    QPointer<QTimer> m_timer;
};

} // namespace tessik

#pragma once

// Every toolbar makes its overflow button, with the style's icon for it, as
// it is built, though the button only shows when the window is too narrow for
// the toolbar. Fetching that icon reads its pictures, and the first picture
// read loads every image-format plugin: work a window pays before it first
// shows. This style hands out the overflow icons as stand-ins that ask the
// wrapped style for the real icon the first time they are drawn or measured,
// and looks the same otherwise.

#include <QProxyStyle>

namespace tessik {

class ToolbarExtensionIconStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps `base` (taking ownership), or the application's current style.
    explicit ToolbarExtensionIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tessik

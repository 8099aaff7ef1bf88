#pragma once

// Menu items that delete or remove something carry the "destructive"
// property; this style draws them in red so the hand slows down before it
// chooses one. Installed once for the application, it wraps whatever style
// the desktop gives and changes nothing else.

#include <QProxyStyle>

class QAction;
class QPalette;

namespace tessik {

// Marks an item as one that deletes or removes.
void markDestructive(QAction* action);
bool isDestructive(const QAction* action);

// The red of destructive items, lighter on a dark palette so it stays legible.
QColor destructiveInk(const QPalette& palette);

class DestructiveMenuStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps the application's current style (or `base`, taking ownership).
    explicit DestructiveMenuStyle(QStyle* base = nullptr);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace tessik

#pragma once

// The 44-point colour square at the head of the inspectors, which copies its
// colour when clicked, and the badge naming a colour's source profile when it
// is not sRGB.

#include "Color/ColorValue.h"

#include <QWidget>

namespace tessik {

class AppState;

class ColorPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 44;
    static constexpr qreal cornerRadius = 9;

    ColorPreview(AppState& state, const ColorValue& color, QWidget* parent = nullptr);
    const ColorValue& color() const { return m_color; }
    void setColor(const ColorValue& color);
    // Copies the stored colour (not the one shown under a simulation) in the
    // default format, with the heads-up panel and the sound as preferred.
    void copy();

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppState& m_state;
    ColorValue m_color;
};

class Badge;

// "Display P3" or "Display profile"; takes no room for sRGB.
class ProfileBadge final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileBadge(const ColorValue& color, QWidget* parent = nullptr);
    void setColor(const ColorValue& color);
    QString text() const; // empty for sRGB
    static QString textFor(ColorProfile source);

private:
    Badge* m_badge = nullptr;
};

} // namespace tessik

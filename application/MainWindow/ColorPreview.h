#pragma once

// The 44-point colour square at the head of the inspectors, which copies its
// colour when clicked, the badge naming a colour's source profile when it
// is not sRGB, and the card the colour inspectors open with, which shows both.

#include "Color/ColorValue.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace tessik {

class AppState;

class ColorPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 44;
    static constexpr qreal cornerRadius = 9;

    ColorPreview(AppState& state, const ColorValue& color, QWidget* parent = nullptr);
    const ColorValue& colorForTesting() const { return m_color; }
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

class InspectorStack;

// The untitled "headerCard" a colour's inspector starts its stack with: the
// preview at the left; beside it the title in 15-pixel semibold over the
// details line, a label in the muted ink and the profile badge. The
// inspectors differ in the title's widget and in how the details line shares
// its width, so they make those (with the card as parent, in this order:
// preview, title, details, badge).
struct HeaderCardParts {
    std::function<QWidget*(QWidget* card)> makeTitle;
    std::function<QLabel*(QWidget* card)> makeDetails;
    int titleSpacing = 0;  // between the title and the details line
    int detailsIndent = 0; // the details line's left inset
    // The details label takes the line's spare width (the badge at the far
    // end); otherwise the badge follows the label's text.
    bool detailsFill = false;
};
struct HeaderCard {
    ColorPreview* preview;
    ProfileBadge* badge;
};
HeaderCard addHeaderCard(InspectorStack& stack, AppState& state, const ColorValue& color,
                         const HeaderCardParts& parts);

} // namespace tessik

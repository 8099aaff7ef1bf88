#pragma once

// The heads-up card: a colour chip, the copied text and "copied", and an
// optional second line, on a rounded card with a transparent margin round it
// for the shadow. The widget is the panel's top-level window itself.

#include "Color/ColorValue.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace tessik {

class HUDView : public QWidget {
    Q_OBJECT
public:
    explicit HUDView(QWidget* parent = nullptr);

    // Replaces the content and takes the size it needs (texts never wrap).
    void setContent(const QString& text, const std::optional<ColorValue>& color,
                    const std::optional<QString>& detail);

    // With a compositor the margin is clear and the card casts a soft
    // shadow; without one the window is cut to the card (a mask), since
    // clear pixels would show black.
    void setComposited(bool composited);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QFont detailFont() const;
    void updateShape();

    QString m_text;
    std::optional<ColorValue> m_color;
    std::optional<QString> m_detail;
    bool m_composited = true;
};

} // namespace tessik

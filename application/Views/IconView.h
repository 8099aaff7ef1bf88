#pragma once

// Views that draw interface icons: IconView (one icon in the foreground
// colour), IconLabel (a title with an icon) and makeIcon (a QIcon for actions,
// menus and tool buttons, tinted per mode).

#include "Views/Icon.h"

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <optional>

class QLabel;

class QToolButton;

namespace tessik {

// The colour in which every IconView below `container` draws, whatever the
// foreground it would take otherwise; nothing restores the default. Sidebar
// rows set it to their ink so icons follow the row's text.
void setIconColorOverride(QWidget* container, std::optional<QColor> color);
// The override that applies to `widget`: its own or its nearest ancestor's.
std::optional<QColor> iconColorOverride(const QWidget* widget);

class IconView : public QWidget {
    Q_OBJECT
public:
    // A square of `size` points; the drawing is the shared 24-point image
    // stretched to fit, so every size of one icon costs one file read.
    IconView(Icon icon, double size, QWidget* parent = nullptr);

    // The colour it draws in: the override from its surroundings, else its
    // own foreground (the palette's window text; set it to tint the icon).
    QColor drawingColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    double m_size;
};

// A title shown verbatim next to an icon at a size.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(const QString& title, Icon icon, double size, QWidget* parent = nullptr);
    QLabel* titleLabelForTesting() const { return m_title; }

private:
    QLabel* m_title;
    IconView* m_icon;
};

// A QIcon drawing the icon in the palette's text colour (disabled and
// selected states in theirs). `colorOverride` fixes one colour instead.
QIcon makeIcon(Icon icon, std::optional<QColor> colorOverride = std::nullopt);

// A flat page button: the icon at 16 beside its title, with a tooltip.
QToolButton* pageButton(const QString& text, Icon icon, const QString& help, QWidget* parent);

} // namespace tessik

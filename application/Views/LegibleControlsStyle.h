#pragma once

// Two things every control of the application needs whatever style the
// desktop gives, installed once for the application:
// - Check boxes, radio buttons and text fields are drawn with an edge that
//   stands out from the ground (`controlEdgeInk`), in light and dark alike:
//   the desktop style derives its edges from the window colour, which on a
//   dark window leaves an empty box nearly invisible.
// - A combo box, push button or tool button too narrow for its text shows it
//   shortened with an ellipsis instead of cut mid-letter, and hovering it
//   shows the whole text (when the control has no tooltip of its own).
// - The control the Tab key reached is marked with a ring that shows on a
//   plain control and on one filled with the accent colour alike: push
//   buttons (the default one too) ringed whole.

#include <QProxyStyle>

class QWidget;

namespace tessik {

// How a control's text is shortened when it does not fit (default: at the
// end). A choice among similar long names reads better shortened in the middle.
void setTextElideMode(QWidget* control, Qt::TextElideMode mode);

class LegibleControlsStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps `base` (taking ownership), or the application's current style.
    explicit LegibleControlsStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The text a control shows at its current size (its whole text when it fits).
    static QString shownText(const QWidget* control);

private:
    void drawLegibleControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tessik

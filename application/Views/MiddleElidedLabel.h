#pragma once

// One line of text shortened in the middle when it does not fit, so both the
// start and the end of a path or a "Parent › Child" location stay readable.
// A summary line whose start matters most can be shortened at its end instead.

#include <QLabel>

namespace tessik {

class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn at the label's current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Shortened and without a tooltip of its own, it tells the whole text on hover.
    bool event(QEvent* event) override;

private:
    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};

} // namespace tessik

#pragma once

// One line of text shortened in the middle when it does not fit, so both the
// start and the end of a path or a "Parent › Child" location stay readable.

#include <QLabel>

namespace tessik {

class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessik

#pragma once

// A label holding a link that the keyboard reaches as well as the mouse: a
// Tab stop that puts the focus on its link at once (Shift+Tab on its last
// link), ringed like every control, and Return opens it. A plain label with
// links takes a second Tab for its link and shows nothing at the first.

#include <QLabel>

namespace tessik {

class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace tessik

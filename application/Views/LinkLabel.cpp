#include "Views/LinkLabel.h"

#include <QFocusEvent>

namespace tessik {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Moving among the links takes the key's direction; with no link at all
    // the label would pass the focus on, so it is only asked when one is there.
    const bool forward = event->reason() == Qt::TabFocusReason;
    if ((forward || event->reason() == Qt::BacktabFocusReason) && text().contains(QLatin1String("<a ")))
        QLabel::focusNextPrevChild(forward);
}

} // namespace tessik

#include "Views/SectionTitle.h"

#include "Views/ViewStyle.h"

#include <QEvent>

namespace tessik {

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(parent), m_text(text) {
    setTextFormat(Qt::PlainText);
    setText(text.toUpper());
    setFont(styledFont(TextStyle::caption, QFont::DemiBold));
    setAccessibleName(text);
    applyInk();
}

void SectionTitle::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyInk();
}

void SectionTitle::applyInk() {
    // Secondary ink from the surrounding text colour, set as this label's own
    // foreground; recomputed when the surroundings change.
    QPalette own = palette();
    const QColor ink = secondaryInk(parentWidget() ? parentWidget()->palette() : QPalette());
    if (own.color(QPalette::WindowText) == ink) return;
    own.setColor(QPalette::WindowText, ink);
    setPalette(own);
}

} // namespace tessik

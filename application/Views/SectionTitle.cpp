#include "Views/SectionTitle.h"

#include "Views/ViewStyle.h"

#include <QEvent>

namespace tessik {

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(parent), m_text(text) {
    setTextFormat(Qt::PlainText);
    setText(text.toUpper());
    setFont(styledFont(TextStyle::caption, QFont::DemiBold));
    setAccessibleName(text);
    useSecondaryInk(this);
}

} // namespace tessik

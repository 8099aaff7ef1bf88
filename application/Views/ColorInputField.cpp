#include "Views/ColorInputField.h"

#include "Color/CSSColorParser.h"

#include <QFocusEvent>
#include <utility>

namespace tessik {

ColorInputField::ColorInputField(const ColorValue& color, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent), m_color(color) {
    setPlaceholderText(placeholder);
    setClearButtonEnabled(false);
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(this, &QLineEdit::returnPressed, this, &ColorInputField::commit);
    showColor();
}

QString ColorInputField::displayText(const ColorValue& color) {
    return QStringLiteral("#") + color.hex();
}

void ColorInputField::setColor(const ColorValue& color) {
    m_color = color;
    if (hasFocus())
        m_staleWhileFocused = true;
    else
        showColor();
}

void ColorInputField::showColor() {
    setText(displayText(m_color));
    m_edited = false;
    // The red mark judged the text typed; the colour shown now is another
    // value (another swatch's, or the one kept), and no error.
    setInvalid(false);
}

void ColorInputField::commit() {
    if (!m_edited) return;
    m_edited = false;
    const QString typed = text();
    const std::optional<ColorValue> parsed = CSSColorParser::parse(typed);
    if (!parsed) {
        setInvalid(!typed.isEmpty());
        return;
    }
    ColorValue value = *parsed;
    value.alpha = std::clamp(value.alpha, 0.0, 1.0);
    m_color = value;
    setInvalid(false);
    setText(displayText(value));
    emit colorCommitted(value);
}

void ColorInputField::setInvalid(bool invalid) {
    if (invalid == m_invalid) return;
    m_invalid = invalid;
    QPalette own = palette();
    if (invalid)
        own.setColor(QPalette::Text, QColor(215, 0, 21));
    else
        own.setColor(QPalette::Text, parentWidget() ? parentWidget()->palette().color(QPalette::Text)
                                                    : QPalette().color(QPalette::Text));
    setPalette(own);
}

void ColorInputField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu or a tooltip taking focus for a moment is not leaving the field.
    if (event->reason() == Qt::PopupFocusReason) return;
    const bool stale = std::exchange(m_staleWhileFocused, false);
    if (m_edited)
        commit();
    else if (stale)
        showColor(); // the colour changed while the field was focused and nothing was typed
}

void ColorInputField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    if (event->spontaneous() || hasFocus()) return;
    showColor();
    setInvalid(false);
}

} // namespace tessik

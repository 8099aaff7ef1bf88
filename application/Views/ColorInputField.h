#pragma once

// A text field for CSS colour text bound to a colour. While not focused it
// shows "#" and the colour's hex code and follows changes of the colour;
// while focused it leaves the typed text alone. Return or leaving the field
// commits an edit: a colour is written to the binding (alpha clamped), text
// that is not a colour turns red, and an emptied field clears the mark; so
// does a colour shown in its place (another swatch's).
//
// Only text the user edited is committed, and each edit once: focusing the
// field and leaving it again must not write the displayed hex back, which
// would drop the alpha of a translucent colour and clip a wide-gamut one to
// sRGB.

#include "Color/ColorValue.h"

#include <QLineEdit>

namespace tessik {

class ColorInputField : public QLineEdit {
    Q_OBJECT
public:
    ColorInputField(const ColorValue& color, const QString& placeholder, QWidget* parent = nullptr);

    // The bound colour.
    const ColorValue& colorForTesting() const { return m_color; }
    // A change from outside (a slider, another view): shown at once unless
    // the field has focus. Never emits colorCommitted.
    void setColor(const ColorValue& color);

    bool isInvalidForTesting() const { return m_invalid; }

    // What Return and leaving the field do.
    void commit();

    // "#" followed by the six hex digits of the colour clipped to sRGB.
    static QString displayText(const ColorValue& color);

signals:
    // The user committed a colour; the owner stores it.
    void colorCommitted(const ColorValue& color);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showColor();
    void setInvalid(bool invalid);

    ColorValue m_color;
    bool m_invalid = false;
    bool m_edited = false;
    bool m_staleWhileFocused = false;
};

} // namespace tessik

#pragma once

// One line of a format list: the format's name, the colour rendered in it,
// and a copy mark. A click copies the rendered value: the clipboard,
// AppState's lastCopied and lastCopiedColor, the copy sound when sounds are
// on, and "Copied" in place of the mark until 1.0 s after the click (each
// click schedules its own reset, none is cancelled). No heads-up panel.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Views/CopyRow.h"

#include <QStringList>

class QFont;
class QLabel;

namespace tessik {

class AppState;
class IconView;

class FormatRow : public CopyRow {
    Q_OBJECT
public:
    FormatRow(AppState& state, const ColorFormat& format, const ColorValue& color, double labelWidth,
              QWidget* parent = nullptr);

    // A name column as wide as the longest of these format names in `font` (fonts
    // differ from desktop to desktop), at least `least` and at most `most`.
    static double labelWidth(const QStringList& names, const QFont& font, double least, double most);

    const ColorFormat& formatForTesting() const { return m_format; }
    // The value as shown and copied.
    QString renderedValue() const;

    // What a click does.
    void copy();

    QSize sizeHint() const override;

private:
    void refresh();

    AppState& m_state;
    ColorFormat m_format;
    ColorValue m_color;
    QWidget* m_name;
    QWidget* m_value;
    QLabel* m_copiedLabel;
    IconView* m_copyIcon;
};

} // namespace tessik

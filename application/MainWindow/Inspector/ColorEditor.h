#pragma once

// Edits one colour for its owner: the mode switch (OKLCH, HSB, RGB, kept in
// the user default "editorMode"), the CSS colour field, the channel and
// alpha sliders, Reset, and in OKLCH mode the warning with "Map into gamut"
// while the colour lies outside sRGB. It keeps no colour of its own beyond
// what the owner last showed it: every edit goes out as colorEdited and
// comes back through setColor.

#include "Color/ColorValue.h"
#include "MainWindow/Inspector/EditorChannels.h"

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace tessik {

class ChannelSlider;
class ColorInputField;
class UserDefaults;

class ColorEditor final : public QWidget {
    Q_OBJECT
public:
    // Without `hasReset` there is no Reset button.
    ColorEditor(UserDefaults& defaults, const ColorValue& color, const std::optional<ColorValue>& original,
                bool hasReset, QWidget* parent = nullptr);

    const ColorValue& colorForTesting() const { return m_color; }
    // Updates every control in place; a field or slider in use stays.
    void setColor(const ColorValue& color, const std::optional<ColorValue>& original);

    EditorChannels::Mode mode() const;
    void setMode(EditorChannels::Mode mode);

    ColorInputField* fieldForTesting() const { return m_field; }
    QList<ChannelSlider*> channelSlidersForTesting() const { return m_sliders; }
    QPushButton* resetButtonForTesting() const { return m_reset; }
    QWidget* gamutRowForTesting() const { return m_gamutRow; }
    QAbstractButton* modeButtonForTesting(EditorChannels::Mode mode) const;

signals:
    void colorEdited(const ColorValue& color);
    void resetRequested();

private:
    void refresh();
    void edit(const ColorValue& color);

    UserDefaults& m_defaults;
    ColorValue m_color;
    std::optional<ColorValue> m_original;
    QButtonGroup* m_modes;
    QPushButton* m_reset = nullptr;
    ColorInputField* m_field;
    QList<ChannelSlider*> m_sliders;
    ChannelSlider* m_alpha;
    QWidget* m_gamutRow;
};

} // namespace tessik

/*
 * Builds the editor's controls once and from then on only refreshes them from the shown colour,
 * the original and the stored mode. Slider edits are worked out from m_color, so the owner has to
 * show each edited colour before the next edit, or that one starts from the old colour. The mode
 * is not cached: setMode stores it, and refresh and the slider edits read it back when they need
 * it.
 */
#include "ColorEditor.h"

#include "MainWindow/Inspector/ChannelSlider.h"
#include "Platform/UserDefaults.h"
#include "Views/ColorInputField.h"
#include "Views/IconView.h"
#include "Views/SegmentedControl.h"
#include "Views/ViewStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {

namespace {

using EditorChannels::Mode;

// The whole row takes the click.
class GamutRow final : public QWidget {
public:
    // The class has no Q_OBJECT and so no signals of its own; the owner sets this callback, and a
    // click without one is ignored.
    std::function<void()> clicked;
    explicit GamutRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("gamutRow"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new IconView(Icon::warning, 14, this);
        setIconColorOverride(icon, QColor(0xf0, 0x8c, 0x00));
        row->addWidget(icon);
        auto* text = new QLabel(this);
        text->setTextFormat(Qt::RichText);
        text->setFont(styledFont(TextStyle::caption));
        text->setText(QStringLiteral("Outside sRGB. <b>Map into gamut</b>"));
        // The visible text carries markup, so the plain wording is given separately. The two have
        // to be changed together.
        text->setAccessibleName(QStringLiteral("Outside sRGB. Map into gamut"));
        row->addWidget(text);
        row->addStretch(1);
        // The icon and the text let the mouse through, so that press and release reach the row
        // itself.
        for (QWidget* child : {static_cast<QWidget*>(icon), static_cast<QWidget*>(text)})
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The click counts on release, and inside the row: dragging off before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

} // namespace

// The defaults are kept by reference and must outlive the editor. Sliders start with placeholder
// channels, which the refresh at the end replaces.
ColorEditor::ColorEditor(UserDefaults& defaults, const ColorValue& color,
                         const std::optional<ColorValue>& original, bool hasReset, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_color(color), m_original(original) {
    setObjectName(QStringLiteral("colorEditor"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(8);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    const std::pair<Mode, QString> names[] = {{Mode::oklch, QStringLiteral("OKLCH")},
                                              {Mode::hsb, QStringLiteral("HSB")},
                                              {Mode::rgb, QStringLiteral("RGB")}};
    for (const auto& [mode, title] : names) {
        auto* button = new QPushButton(title, this);
        button->setCheckable(true);
        // Inside a dialog, Return in the colour field could otherwise press one of these buttons.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        // The segments share the row; their captions fit a narrow column.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumWidth(44);
        // The mode's number serves as the button id, so a click can be cast back to a Mode and
        // refresh can find the button to check.
        m_modes->addButton(button, int(mode));
        segments->addWidget(button);
    }
    styleAsSegments(m_modes->buttons(), 4);
    modeRow->addLayout(segments, 1);
    // Without the button m_reset stays null, which refresh has to test for.
    if (hasReset) {
        m_reset = new QPushButton(QStringLiteral("Reset"), this);
        m_reset->setAutoDefault(false);
        connect(m_reset, &QPushButton::clicked, this, &ColorEditor::resetRequested);
        modeRow->addWidget(m_reset);
    }
    stack->addLayout(modeRow);
    // idClicked reports clicks, not setChecked, so refresh can check a button without coming back
    // here.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { setMode(Mode(id)); });

    m_field = new ColorInputField(color, QStringLiteral("#hex, rgb(), oklch()…"), this);
    m_field->setAccessibleName(QStringLiteral("Color"));
    connect(m_field, &ColorInputField::colorCommitted, this, &ColorEditor::edit);
    stack->addWidget(m_field);

    auto* sliders = new QVBoxLayout;
    sliders->setSpacing(8);
    for (int index = 0; index < 3; ++index) {
        // The same three sliders serve all modes; refresh gives them the channels of the current
        // one.
        auto* slider = new ChannelSlider(EditorChannels::Channel{}, this);
        // The mode and the colour are read when the value arrives, not when the slider is built.
        // So index 0 writes lightness in OKLCH, hue in HSB and red in RGB.
        connect(slider, &ChannelSlider::valueChanged, this,
                [this, index](double value) { edit(EditorChannels::write(mode(), m_color, index, value)); });
        sliders->addWidget(slider);
        m_sliders.append(slider);
    }
    m_gamutRow = new GamutRow(this);
    // The mapped colour takes the same way as other edits; refresh hides the row when the owner
    // shows a colour that fits.
    static_cast<GamutRow*>(m_gamutRow)->clicked = [this] { edit(m_color.gamutMappedToSRGB()); };
    sliders->addWidget(m_gamutRow);
    stack->addLayout(sliders);

    m_alpha = new ChannelSlider(EditorChannels::alphaChannel(color), this);
    connect(m_alpha, &ChannelSlider::valueChanged, this,
            [this](double value) { edit(EditorChannels::writeAlpha(m_color, value)); });
    stack->addWidget(m_alpha);

    refresh();
}

EditorChannels::Mode ColorEditor::mode() const {
    // A missing or unknown stored value gives OKLCH.
    return EditorChannels::mode(m_defaults.string(EditorChannels::modeKey).value_or(QString()));
}

void ColorEditor::setMode(Mode mode) {
    // Compares the stored text rather than mode(), so choosing OKLCH is written down even when it
    // was just the fallback. An unchanged choice is not written again.
    if (m_defaults.string(EditorChannels::modeKey) != EditorChannels::rawValue(mode))
        m_defaults.setText(EditorChannels::modeKey, EditorChannels::rawValue(mode));
    // Changing the mode sends no edit: the colour stays and is merely shown through other
    // channels.
    refresh();
}

QAbstractButton* ColorEditor::modeButtonForTesting(Mode mode) const {
    return m_modes->button(int(mode));
}

void ColorEditor::setColor(const ColorValue& color, const std::optional<ColorValue>& original) {
    m_color = color;
    m_original = original;
    refresh();
}

// Leaves m_color untouched, so the controls show the new colour when the owner hands it back.
void ColorEditor::edit(const ColorValue& color) {
    emit colorEdited(color);
}

void ColorEditor::refresh() {
    const Mode current = mode();
    // The group is exclusive, so checking this button releases the one checked before.
    if (auto* button = m_modes->button(int(current)); button && !button->isChecked())
        button->setChecked(true);
    if (m_reset) {
        m_reset->setEnabled(m_original.has_value());
        m_reset->setToolTip(EditorChannels::resetHelp(m_original));
    }
    m_field->setColor(m_color);
    const auto channels = EditorChannels::channels(current, m_color);
    // Each mode yields exactly three channels, one per slider. A mode with fewer would make this
    // read past the end of the vector.
    for (qsizetype i = 0; i < m_sliders.size(); ++i)
        m_sliders[i]->setChannel(channels[std::size_t(i)]);
    m_alpha->setChannel(EditorChannels::alphaChannel(m_color));
    m_gamutRow->setVisible(current == Mode::oklch && EditorChannels::outsideSRGB(m_color));
}

} // namespace tessik

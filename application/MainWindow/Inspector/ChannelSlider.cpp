/*
 * Paints one channel slider and turns pointer positions into channel values. The track holds no
 * value of its own: it reads the channel and the pressed state from its ChannelSlider and emits
 * that slider's valueChanged. The shown value then changes when the owner answers with setChannel.
 * The pressed state decides whether pointer moves count and how the knob is drawn.
 */
#include "ChannelSlider.h"

#include "Platform/ColorBridging.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace tessik {

void paintChecker(QPainter& painter, const QRectF& bounds, double cell) {
    // A cell of zero would never move the loops forward, so they would not end.
    if (bounds.height() <= 0 || cell <= 0) return;
    painter.save();
    // Squares are laid whole from the top-left and the clip trims the overhang: a width of 10 with
    // cells of 3 starts four squares, 12 wide.
    painter.setClipRect(bounds);
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    for (int i = 0; i * cell < bounds.height(); ++i)
        for (int j = 0; j * cell < bounds.width(); ++j)
            painter.fillRect(QRectF(bounds.left() + j * cell, bounds.top() + i * cell, cell, cell),
                             (i + j) % 2 ? grey : QColor(Qt::white));
    painter.restore();
}

// The clickable part of the slider. It is a friend and a child of the ChannelSlider, whose members
// it uses directly, so it cannot serve without one.
class ChannelTrack final : public QWidget {
public:
    static constexpr int height = 20;
    static constexpr double knobHeight = 16;
    static constexpr double barInset = 7;
    static constexpr double barHeight = 6;

    explicit ChannelTrack(ChannelSlider& slider) : QWidget(&slider), m_slider(slider) {
        setFixedHeight(height);
        setMinimumWidth(40);
        setCursor(Qt::PointingHandCursor);
        m_scale = new QVariantAnimation(this);
        m_scale->setDuration(300);
        m_scale->setEasingCurve(QEasingCurve::OutBack);
        connect(m_scale, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_glide = new QVariantAnimation(this);
        m_glide->setDuration(300);
        m_glide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_glide, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(&slider.m_pressed, &UIStateBase::changed, this, [this] {
            m_scale->stop();
            m_scale->setStartValue(scale());
            m_scale->setEndValue(*m_slider.m_pressed ? 1.3 : 1.0);
            m_scale->start();
        });
    }

    double scale() const {
        if (m_scale->state() == QAbstractAnimation::Running) return m_scale->currentValue().toDouble();
        return *m_slider.m_pressed ? 1.3 : 1.0;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // Taken before write(), since the owner's answer may already have moved the channel's
        // value when write() returns.
        const double from = knobOffset();
        // Set before the value goes out, so listeners to valueChanged already find the slider
        // pressed.
        m_slider.m_pressed = true;
        write(event->position().x());
        // The knob glides to the click point; later moves follow directly.
        m_glide->stop();
        m_glide->setStartValue(from);
        // Read after write(): if the owner calls setChannel while the signal is being delivered,
        // this is the new place of the knob. If the value stays as it was, start and end are equal
        // and the knob rests.
        m_glide->setEndValue(knobOffset());
        m_glide->start();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Without mouse tracking, moves arrive while some button is down; this drops drags that
        // began with a button other than the left.
        if (!*m_slider.m_pressed) return;
        // paintEvent prefers a running glide to the channel's value, so the knob would lag behind
        // the pointer if the glide went on.
        m_glide->stop();
        write(event->position().x());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_slider.m_pressed = false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& channel = m_slider.m_channel;
        // The bar is centred in the height: (20 - 6) / 2 puts it at 7, and a track 200 wide has
        // its bar from x = 7 to 193.
        const QRectF bar(barInset, (height - barHeight) / 2, width() - 2 * barInset, barHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(bar, barHeight / 2, barHeight / 2);
        if (EditorChannels::needsChecker(channel.gradient)) {
            painter.save();
            painter.setClipPath(capsule);
            paintChecker(painter, bar, 3);
            painter.restore();
        }
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        const auto count = channel.gradient.size();
        // Stops are spread evenly: eleven colours land on 0, 0.1 and so on up to 1. A single
        // colour goes to 0, which avoids dividing by zero.
        for (std::size_t i = 0; i < count; ++i)
            gradient.setColorAt(count > 1 ? double(i) / double(count - 1) : 0, toQColor(channel.gradient[i]));
        painter.fillPath(capsule, gradient);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08f), 1));
        painter.drawPath(insetPath(bar, barHeight / 2));

        // The knob stays drawn while pressed: hiding it leaves nothing under
        // the pointer to show what is being dragged.
        const bool pressed = *m_slider.m_pressed;
        const double offset = m_glide->state() == QAbstractAnimation::Running
                                  ? m_glide->currentValue().toDouble()
                                  : knobOffset();
        const QRectF knob(offset, (height - knobHeight) / 2, EditorChannels::knobWidth, knobHeight);
        const double s = scale();
        // Moving the centre to the origin, scaling and moving back makes the knob grow around its
        // own centre. Everything drawn after this, shadows included, is scaled along with it.
        painter.translate(knob.center());
        painter.scale(s, s);
        painter.translate(-knob.center());
        QPainterPath knobShape;
        knobShape.addRoundedRect(knob, 8, 8);
        const double shadowAlpha = pressed ? 0.14 : 0.1;
        const double shadowDrop = pressed ? 1.5 : 0.5;
        // The soft shadow is three stacked shapes, each with a third of the alpha. Pressed, they
        // reach 3, 2 and 1 beyond the knob, so the shade is deepest close to it, where all three
        // overlap, and fades outwards.
        for (int ring = 3; ring >= 1; --ring) {
            QPainterPath shadow;
            const double grow = ring * (pressed ? 1.0 : 0.5);
            shadow.addRoundedRect(knob.adjusted(-grow, -grow + shadowDrop, grow, grow + shadowDrop), 8 + grow,
                                  8 + grow);
            painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, float(shadowAlpha / 3)));
        }
        QLinearGradient fill(knob.topLeft(), knob.bottomLeft());
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1,
                        pressed ? QColor::fromRgbF(0.9f, 0.9f, 0.9f) : QColor::fromRgbF(0.96f, 0.96f, 0.96f));
        // Painted after the shadows, to cover the part of them that lies under the knob.
        painter.fillPath(knobShape, fill);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, pressed ? 0.14f : 0.07f), 1));
        painter.drawPath(insetPath(knob, 8));
    }

private:
    // A pen of width 1 is centred on its path. Pulling the path in by 0.5 keeps the whole stroke
    // inside the shape, and the radius shrinks with it: 3 becomes 2.5 for the bar.
    static QPainterPath insetPath(const QRectF& rect, double radius) {
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        return path;
    }
    // The resting place of the knob for the channel last shown, not counting a glide under way.
    double knobOffset() const {
        const auto& c = m_slider.m_channel;
        return EditorChannels::knobOffset(c.value, width(), c.lower, c.upper);
    }
    // Leaves m_channel alone; the new value goes to the owner, who decides what the slider shows
    // next.
    void write(double x) {
        const auto& c = m_slider.m_channel;
        const double value = EditorChannels::valueAt(x, width(), c.lower, c.upper);
        emit m_slider.valueChanged(value);
        update();
    }

    ChannelSlider& m_slider;
    QVariantAnimation* m_scale;
    QVariantAnimation* m_glide;
};

ChannelSlider::ChannelSlider(const EditorChannels::Channel& channel, QWidget* parent)
    : QWidget(parent), m_channel(channel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setFont(styledFont(TextStyle::caption, QFont::DemiBold));
    m_label->setFixedWidth(36);
    useSecondaryInk(m_label);
    row->addWidget(m_label);
    m_track = new ChannelTrack(*this);
    row->addWidget(m_track, 1);
    m_readout = new QLabel(this);
    m_readout->setFont(styledFont(TextStyle::caption));
    // The fixed width keeps the track steady during a drag. If it followed the text, the track
    // would change its width and the same pointer position would mean another value.
    m_readout->setFixedWidth(58);
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_readout);
    // Comes last because it writes to the label, the readout and the track.
    setChannel(channel);
}

// Emits no valueChanged, so an owner can call it from its handler of that signal without a loop.
// The pressed state and the glide are left as they are.
void ChannelSlider::setChannel(const EditorChannels::Channel& channel) {
    m_channel = channel;
    m_label->setText(channel.label);
    m_readout->setText(channel.readout);
    setAccessibleName(channel.label);
    m_track->update();
}

QWidget* ChannelSlider::trackForTesting() const {
    return m_track;
}
double ChannelSlider::knobScaleForTesting() const {
    return m_track->scale();
}

} // namespace tessik

#pragma once

// A colour channel slider: caption, a gradient track (over a checkerboard
// when translucent) with a knob, and the readout. Dragging anywhere on the
// track, a plain click included, writes continuous values; the knob grows
// and lifts while pressed and stays drawn under the pointer.

#include "MainWindow/Inspector/EditorChannels.h"
#include "Views/UIState.h"

#include <QRectF>
#include <QWidget>

class QLabel;
class QPainter;
class QVariantAnimation;

namespace tessik {

class ChannelTrack;

class ChannelSlider final : public QWidget {
    Q_OBJECT
public:
    explicit ChannelSlider(const EditorChannels::Channel& channel, QWidget* parent = nullptr);
    // Shows new readings in place; a drag in progress goes on.
    void setChannel(const EditorChannels::Channel& channel);
    const EditorChannels::Channel& channelForTesting() const { return m_channel; }
    QWidget* trackForTesting() const;
    UIState<bool>& pressedForTesting() { return m_pressed; }
    double knobScaleForTesting() const;

signals:
    void valueChanged(double value);

private:
    friend class ChannelTrack;
    EditorChannels::Channel m_channel;
    UIState<bool> m_pressed{false};
    QLabel* m_label;
    ChannelTrack* m_track;
    QLabel* m_readout;
};

// The checkerboard behind translucent tracks: squares of `cell` from the
// top-left, grey 0.8 where row + column is odd, white elsewhere.
void paintChecker(QPainter& painter, const QRectF& bounds, double cell);

} // namespace tessik

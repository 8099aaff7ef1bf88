/*
 * Builds a centred column of tile art, optional title and text, and repaints the art from a timer
 * while the widget is visible. Nothing of the animation is stored between frames: each paint asks
 * the owner for the time, turns it into a height per tile and draws from that. The timer therefore
 * sets how often the wave is redrawn, not how fast it moves.
 */
#include "Views/EmptyState.h"

#include "Foundation/Clock.h"
#include "Platform/MotionPreference.h"
#include "Views/ViewStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace tessik {

namespace {

struct TileMetrics {
    double width, height, radius, spacing, frameHeight;
};

TileMetrics metrics(bool small) {
    // The frame holds the tallest pose: height × 1.28 + 3.
    return small ? TileMetrics{13, 20, 4, 3, 28.6} : TileMetrics{20, 34, 7, 5, 46.52};
}

class TileArt final : public QWidget {
public:
    TileArt(const EmptyState& owner, bool small, QWidget* parent)
        : QWidget(parent), owner(owner), m(metrics(small)) {
        // Seven tiles and the six gaps between them, rounded up to whole pixels: 7 × 20 + 6 × 5 =
        // 170 wide in the large form, 109 in the small.
        setFixedSize(int(std::ceil(7 * m.width + 6 * m.spacing)), int(std::ceil(m.frameHeight)));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read once per paint, so all seven tiles are posed for the same moment.
        const double t = owner.animationTime();
        const double bottom = m.frameHeight;
        for (int i = 0; i < 7; ++i) {
            const double s = EmptyState::lift(t, i);
            const double h = m.height * (1 + 0.28 * s); // stretched about its bottom centre
            const double x = i * (m.width + m.spacing);
            // The 1 leaves a row under a resting tile for its shadow; the 3 lifts the tile off the
            // ground as it stretches.
            const QRectF tile(x, bottom - 1 - 3 * s - h, m.width, h);
            QPainterPath shape;
            shape.addRoundedRect(tile, m.radius, m.radius);
            painter.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 20)); // soft drop shadow
            painter.fillPath(shape, EmptyState::tiles()[std::size_t(i)]);
            painter.setPen(QPen(QColor(0, 0, 0, 13), 1));
            // Inset by half the pen's width, so the one-pixel outline falls inside the tile's
            // edge.
            QPainterPath inner;
            inner.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), m.radius - 0.5, m.radius - 0.5);
            painter.drawPath(inner);
        }
    }

private:
    const EmptyState& owner;
    TileMetrics m;
};

} // namespace

const std::array<QColor, 7>& EmptyState::tiles() {
    static const std::array<QColor, 7> colors = [] {
        const unsigned values[] = {0xb9c9ea, 0xd4c6e6, 0xcfe7d5, 0xf9d98d, 0xf4a48c, 0xf8c7c0, 0xf1bccb};
        std::array<QColor, 7> result;
        for (std::size_t i = 0; i < 7; ++i)
            result[i] = QColor(int(values[i] >> 16 & 255), int(values[i] >> 8 & 255), int(values[i] & 255));
        return result;
    }();
    return colors;
}

double EmptyState::lift(double t, int index) {
    // A cosine gives a phase from 0 to 1, and e²(3 − 2e) flattens both ends so tiles linger there.
    // For index 0, t = 0 gives 0, t = 0.7 gives 0.5 and t = 1.4 gives 1; index 1 reaches 1 at t =
    // 1.6.
    const double c = std::cos(2 * std::numbers::pi * (t - 0.2 * index) / 2.8);
    const double e = 0.5 - 0.5 * c;
    return e * e * (3 - 2 * e);
}

// The clock and motion preference are borrowed, so any passed in must outlive the widget. The
// timer is only set up here; showEvent starts it.
EmptyState::EmptyState(std::optional<QString> title, const QString& text, bool small, QWidget* parent,
                       const Clock* clock, const MotionPreference* motion)
    : QWidget(parent), m_clock(clock ? clock : &SystemClock::shared()), m_motion(motion) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);

    m_art = new TileArt(*this, small, this);
    auto* artBox = new QVBoxLayout;
    artBox->setContentsMargins(0, 0, 0, 4);
    artBox->addWidget(m_art, 0, Qt::AlignHCenter);
    column->addLayout(artBox);

    if (title && !small) {
        m_title = new QLabel(*title, this);
        m_title->setTextFormat(Qt::PlainText);
        QFont font = m_title->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        m_title->setFont(font);
        m_title->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_title, 0, Qt::AlignHCenter);
    }

    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = m_text->font();
    font.setPixelSize(small ? 11 : 12);
    // Measured in the font just set, with 2 pixels to spare: an advance of 100 gives 102, one of
    // 300 gives 240.
    m_text->setFont(font);
    // At most 240 wide: a short text keeps its own width, a long one wraps.
    m_text->setFixedWidth(std::min(240, QFontMetrics(font).horizontalAdvance(text) + 2));
    useSecondaryInk(m_text);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addStretch(1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, m_art, qOverload<>(&QWidget::update));
}

bool EmptyState::reduceMotion() const {
    return (m_motion ? *m_motion : MotionPreference::shared()).reduceMotion();
}

double EmptyState::animationTime() const {
    // At time 0 the tiles still differ, since each has its own lag: the first rests while the last
    // is nearly at its top.
    if (reduceMotion()) return 0;
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(m_clock->now())) / 1000.0;
}

void EmptyState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Should motion become reduced while the timer runs, its ticks just repaint the still pose.
    if (!reduceMotion()) m_timer.start();
}

void EmptyState::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace tessik

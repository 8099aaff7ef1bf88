#include "AppearancePicker.h"

#include "Views/FocusMark.h"
#include "Views/ViewStyle.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tessik {
namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
QColor grey(double v) {
    return rgb(v, v, v);
}

// A rounded rectangle; `topOnly` keeps the bottom corners square.
QPainterPath rounded(const QRectF& r, double radius, bool topOnly = false) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (topOnly) {
        QPainterPath bottom;
        bottom.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
        path = path.united(bottom);
    }
    return path;
}

constexpr int labelGap = 6;
// Room under the label for the focus ring drawn round it.
constexpr int labelRingRoom = 3;

} // namespace

QString appearanceLabel(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system:
        return QStringLiteral("Auto");
    case AppAppearance::light:
        return QStringLiteral("Light");
    case AppAppearance::dark:
        return QStringLiteral("Dark");
    }
    return {};
}

void drawMiniDesktop(QPainter& painter, const QRectF& area, bool dark, const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient background(area.topLeft(), area.bottomRight());
    background.setColorAt(0, dark ? rgb(0.16, 0.20, 0.55) : rgb(0.55, 0.72, 0.98));
    background.setColorAt(1, dark ? rgb(0.06, 0.07, 0.22) : rgb(0.36, 0.52, 0.93));
    painter.fillRect(area, background);

    const QRectF window(area.left() + 12, area.top() + 14, 70, 46);
    const QPainterPath windowShape = rounded(window, 5, true);
    // The shadow: radius 3, one point down, black at 25 %; a few widening
    // translucent passes stand in for the blur.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(window.adjusted(-i, -i + 1, i, i + 1), 5 + i, 5 + i);
        painter.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.25 / 3)));
    }
    painter.fillPath(windowShape, dark ? grey(0.16) : grey(0.97));
    painter.setClipPath(windowShape, Qt::IntersectClip);

    // Title bar: three dots of diameter 5 in a strip 5 high, inset 6 at the
    // sides and 5 from the top, 3 apart, each in an equal share of the strip.
    const QColor dots[] = {rgb(1.0, 0.38, 0.35), rgb(1.0, 0.74, 0.20), rgb(0.25, 0.78, 0.32)};
    const double stripWidth = 70 - 12;
    const double share = (stripWidth - 2 * 3) / 3;
    for (int i = 0; i < 3; ++i) {
        const double shareLeft = window.left() + 6 + i * (share + 3);
        const double diameter = std::min(share, 5.0);
        painter.setBrush(dots[i]);
        painter.drawEllipse(QRectF(shareLeft + (share - diameter) / 2, window.top() + 5, diameter, diameter));
    }
    painter.setBrush(Qt::NoBrush);
    const QColor line = dark ? grey(0.22) : grey(0.91);
    painter.fillPath(rounded(QRectF(window.left() + 6, window.top() + 14, 30, 5), 2), accent);
    painter.fillPath(rounded(QRectF(window.left() + 6, window.top() + 23, 40, 4), 2), line);
    painter.fillPath(rounded(QRectF(window.left() + 6, window.top() + 30, 24, 4), 2), line);
    painter.restore();
}

void drawAppearanceThumb(QPainter& painter, const QRectF& area, AppAppearance appearance,
                         const QColor& accent) {
    switch (appearance) {
    case AppAppearance::light:
        drawMiniDesktop(painter, area, false, accent);
        return;
    case AppAppearance::dark:
        drawMiniDesktop(painter, area, true, accent);
        return;
    case AppAppearance::system:
        drawMiniDesktop(painter, area, false, accent);
        painter.save();
        // The trailing half, exactly half the width, full height.
        painter.setClipRect(
            QRectF(area.left() + area.width() / 2, area.top(), area.width() / 2, area.height()),
            Qt::IntersectClip);
        drawMiniDesktop(painter, area, true, accent);
        painter.restore();
        return;
    }
}

AppearanceThumbButton::AppearanceThumbButton(AppAppearance appearance, QWidget* parent)
    : QAbstractButton(parent), m_appearance(appearance) {
    // A Tab stop: Space chooses the thumbnail the focus is on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(appearanceLabel(appearance));
    setAccessibleName(appearanceLabel(appearance));
    setFixedSize(sizeHint());
}

void AppearanceThumbButton::setChosen(bool chosen) {
    if (chosen == m_chosen) return;
    m_chosen = chosen;
    setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    if (QAccessible::isActive()) {
        QAccessible::State state;
        state.selected = true;
        QAccessibleStateChangeEvent event(this, state);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

QSize AppearanceThumbButton::sizeHint() const {
    const QFontMetrics metrics(styledFont(TextStyle::callout, QFont::DemiBold));
    const int pictureW = pictureWidth + 2 * ringPadding;
    return {std::max(pictureW, metrics.horizontalAdvance(text()) + 4),
            pictureHeight + 2 * ringPadding + labelGap + metrics.height() + labelRingRoom};
}

void AppearanceThumbButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = (width() - (pictureWidth + 2 * ringPadding)) / 2.0;
    const QRectF ring(left, 0, pictureWidth + 2 * ringPadding, pictureHeight + 2 * ringPadding);
    const QRectF picture = ring.adjusted(ringPadding, ringPadding, -ringPadding, -ringPadding);
    const QColor accent = accentInk(palette());

    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(picture, 7, 7);
    painter.setClipPath(clip);
    drawAppearanceThumb(painter, picture, m_appearance, accent);
    painter.restore();

    if (m_chosen) {
        // The 2.5-point border lies inside the padded area.
        const double inset = 2.5 / 2;
        painter.setPen(QPen(accent, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring.adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
    }

    QFont font = styledFont(TextStyle::callout, m_chosen ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(m_chosen ? primaryInk(palette()) : secondaryInk(palette()));
    const QRectF label(0, ring.bottom() + labelGap, width(),
                       height() - ring.bottom() - labelGap - labelRingRoom);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
    // The focus ring goes round the label: the accent ring of the chosen
    // thumbnail already takes the picture's edge.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const QRectF around(label.center().x() - textWidth / 2 - 6, label.top() - labelRingRoom + 1,
                        textWidth + 12, label.height() + 2 * labelRingRoom - 1);
    paintFocusMark(painter, this, around & QRectF(rect()), 4);
}

AppearancePicker::AppearancePicker(QList<AppAppearance> order, AppAppearance selection, QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(18);
    auto* title = new QLabel(QStringLiteral("Appearance"), this);
    row->addWidget(title, 0, Qt::AlignTop);
    row->addStretch(1);
    for (AppAppearance appearance : order) {
        auto* thumb = new AppearanceThumbButton(appearance, this);
        thumb->setChosen(appearance == selection);
        connect(thumb, &QAbstractButton::clicked, this, [this, appearance] { emit chosen(appearance); });
        row->addWidget(thumb, 0, Qt::AlignTop);
        m_thumbs.append(thumb);
    }
}

void AppearancePicker::setSelection(AppAppearance selection) {
    m_selection = selection;
    for (AppearanceThumbButton* thumb : m_thumbs)
        thumb->setChosen(thumb->appearance() == selection);
}

} // namespace tessik

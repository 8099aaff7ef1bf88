/*
 * Draws a colour as a clickable square, names its source profile in a small badge, and assembles
 * both into the header card for an inspector stack. A click goes from mouseReleaseEvent to copy,
 * which renders the stored colour in the default format and hands the text to AppState. Painting
 * passes the same colour through AppState's shown first, so the square can look different from
 * what is copied. addHeaderCard returns the preview and the badge, and a later colour change has
 * to be given to both through their setColor.
 */
#include "ColorPreview.h"

#include "Formats/FormatRenderer.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "Platform/ColorBridging.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/Badge.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessik {

ColorPreview::ColorPreview(AppState& state, const ColorValue& color, QWidget* parent)
    : QWidget(parent), m_state(state), m_color(color) {
    setFixedSize(side, side);
    setToolTip(QStringLiteral("Click to copy"));
    setCursor(Qt::PointingHandCursor);
    // The stored colour stays as it is when the simulation setting changes, so a repaint is
    // enough. qOverload picks the update() that takes no arguments.
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, qOverload<>(&QWidget::update));
}

void ColorPreview::setColor(const ColorValue& color) {
    if (m_color == color) return;
    m_color = color;
    update();
}

void ColorPreview::copy() {
    const ColorFormat format = m_state.library().format(m_state.settings().defaultFormatID());
    const QString text = FormatRenderer::render(format.templateText, m_color);
    m_state.copyColor(text, m_color, std::nullopt);
    m_state.sound(Sounds::Event::copy);
}

void ColorPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, toQColor(m_state.shown(m_color)));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.10);
    painter.setPen(QPen(border, 1));
    // A 1-pixel pen is centred on its path, so the outline is moved in by half a pixel: on the
    // 44-pixel square it runs from 0.5 to 43.5 with radius 8.5, and stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
}

void ColorPreview::mouseReleaseEvent(QMouseEvent* event) {
    // The copy happens on release, so dragging off the square before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) copy();
}

QString ProfileBadge::textFor(ColorProfile source) {
    return source == ColorProfile::sRGB ? QString() : displayName(source);
}

ProfileBadge::ProfileBadge(const ColorValue& color, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColor(color);
}

QString ProfileBadge::text() const {
    return m_badge ? m_badge->text() : QString();
}

void ProfileBadge::setColor(const ColorValue& color) {
    const QString label = textFor(color.source);
    // The badge's own text serves as the record of what is shown. An sRGB colour on a new badge
    // compares empty with empty and returns here, without creating a Badge.
    if (label == text()) return;
    delete m_badge;
    m_badge = nullptr;
    if (!label.isEmpty()) {
        m_badge = new Badge(label, secondaryInk(palette()), this);
        layout()->addWidget(m_badge);
    }
    updateGeometry();
}

HeaderCard addHeaderCard(InspectorStack& stack, AppState& state, const ColorValue& color,
                         const HeaderCardParts& parts) {
    auto* card = new InspectorCard(std::nullopt);
    card->setObjectName(QStringLiteral("headerCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* preview = new ColorPreview(state, color, card);
    row->addWidget(preview, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(parts.titleSpacing);
    // Both factories must be set and return a widget, because the results are used at once.
    QWidget* title = parts.makeTitle(card);
    QFont font = title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    texts->addWidget(title);
    auto* detailsRow = new QHBoxLayout;
    detailsRow->setSpacing(6);
    if (parts.detailsIndent != 0) detailsRow->setContentsMargins(parts.detailsIndent, 0, 0, 0);
    QLabel* details = parts.makeDetails(card);
    useSecondaryInk(details);
    detailsRow->addWidget(details, parts.detailsFill ? 1 : 0);
    auto* badge = new ProfileBadge(color, card);
    detailsRow->addWidget(badge);
    if (!parts.detailsFill) detailsRow->addStretch(1);
    texts->addLayout(detailsRow);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    stack.addCard(card);
    return {preview, badge};
}

} // namespace tessik

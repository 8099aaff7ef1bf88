#include "Views/FormatRow.h"

#include "Platform/Pasteboard.h"
#include "State/AppState.h"
#include "Views/AfterDelay.h"
#include "Views/IconView.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tessik {

namespace {
// One line of text cut at the tail with an ellipsis when it does not fit.
// It keeps its size: a value shrunk beside its full-size name (or above a
// neighbour that fits) reads as two sizes in one list.
class FittedText final : public QWidget {
public:
    FittedText(QString text, QWidget* parent) : QWidget(parent), text(std::move(text)) {
        setFont(styledFont(TextStyle::callout));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        // A long text (a format name from a synced file) is measured and
        // told only as far as a screen could show it.
        const QString shown = TextElision::bounded(this->text, font());
        setToolTip(shown);
        setAccessibleName(shown);
        width = QFontMetrics(font()).horizontalAdvance(shown);
    }
    QSize sizeHint() const override { return {width, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QFontMetricsF metrics(font());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         TextElision::elideEnd(
                             text, QWidget::width(),
                             [&](const QString& shown) { return metrics.horizontalAdvance(shown); },
                             TextElision::mostShown(QWidget::width(), TextElision::narrowestGlyph(font()))));
    }

private:
    QString text;
    int width = 0;
};

} // namespace

double FormatRow::labelWidth(const QStringList& names, const QFont& font, double least, double most) {
    double width = least;
    const QFontMetricsF metrics(font);
    // No column is wider than `most`: a name is measured only as far as that.
    const qsizetype shown = TextElision::mostShown(most, TextElision::narrowestGlyph(font));
    for (const QString& name : names)
        width = std::max(width, std::ceil(metrics.horizontalAdvance(TextElision::bounded(name, shown))) + 2);
    return std::min(width, most);
}

FormatRow::FormatRow(AppState& state, const ColorFormat& format, const ColorValue& color, double labelWidth,
                     QWidget* parent)
    : CopyRow(parent), m_state(state), m_format(format), m_color(color) {
    const QString name = TextElision::bounded(format.name, font());
    setToolTip(QStringLiteral("Copy ") + name);
    setAccessibleName(QStringLiteral("Copy ") + name);
    setAttribute(Qt::WA_Hover);
    // A row gives way to its list's width: a long value is shortened, not
    // pushed under the scroll bar (a button's own policy never lets it shrink).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);

    m_name = new FittedText(format.name, this);
    m_name->setObjectName(QStringLiteral("formatName"));
    m_name->setFixedWidth(int(std::ceil(labelWidth)));
    m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    useSecondaryInk(m_name);
    row->addWidget(m_name);

    m_value = new FittedText(renderedValue(), this);
    row->addWidget(m_value, 1);
    row->addSpacing(4);

    m_copiedLabel = new QLabel(QStringLiteral("Copied"), this);
    m_copiedLabel->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(m_copiedLabel);
    row->addWidget(m_copiedLabel);

    m_copyIcon = new IconView(Icon::copy, 14, this);
    useSecondaryInk(m_copyIcon);
    // Transparent while not hovered, still taking its place.
    auto* fade = new QGraphicsOpacityEffect(m_copyIcon);
    m_copyIcon->setGraphicsEffect(fade);
    row->addWidget(m_copyIcon);

    connect(this, &QAbstractButton::clicked, this, &FormatRow::copy);
    connect(&m_hovering, &UIStateBase::changed, this, &FormatRow::refresh);
    connect(&m_copied, &UIStateBase::changed, this, &FormatRow::refresh);
    refresh();
}

QString FormatRow::renderedValue() const {
    return m_format.render(m_color);
}

void FormatRow::copy() {
    const QString value = renderedValue();
    Pasteboard::shared().setText(value);
    m_state.noteCopied(value, m_color);
    m_state.sound(Sounds::Event::copy);
    m_copied.set(true);
    AfterDelay::shared().schedule(copiedMarkMs, this, [this] { m_copied.set(false); });
}

void FormatRow::refresh() {
    m_copiedLabel->setVisible(m_copied.value());
    m_copyIcon->setVisible(!m_copied.value());
    static_cast<QGraphicsOpacityEffect*>(m_copyIcon->graphicsEffect())
        ->setOpacity(m_hovering.value() ? 1 : 0);
    update();
}

QSize FormatRow::sizeHint() const {
    const QSize hint = layout()->sizeHint();
    return {hint.width() + QFontMetrics(styledFont(TextStyle::callout)).horizontalAdvance(renderedValue()),
            hint.height()};
}

} // namespace tessik

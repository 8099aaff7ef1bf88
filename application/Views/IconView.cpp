/*
 * Draws the interface icons in widgets and in QIcons, taking the shapes from the shared IconCache
 * and choosing the colour at the moment of drawing. An IconView looks for an override on itself
 * and its ancestors, then falls back to its palette. A QIcon from makeIcon goes through
 * TemplateIconEngine instead, which knows only its own fixed colour or the application's palette,
 * so setIconColorOverride does not reach it.
 */
#include "Views/IconView.h"

#include "Views/IconImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace tessik {

namespace {
const char* const overrideProperty = "tessikIconColorOverride";
} // namespace

void setIconColorOverride(QWidget* container, std::optional<QColor> color) {
    if (!container) return;
    // An invalid QVariant removes the dynamic property, so the search goes on to the ancestors
    // again.
    container->setProperty(overrideProperty, color ? QVariant(*color) : QVariant());
    container->update();
    // Setting a property repaints nothing by itself, so each nested view is told, at whatever
    // depth.
    for (IconView* view : container->findChildren<IconView*>())
        view->update();
}

std::optional<QColor> iconColorOverride(const QWidget* widget) {
    // The nearest widget wins: a row's own colour hides one set on the list around it. The walk
    // also passes from a dialog to its parent window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(overrideProperty);
        if (value.isValid()) return value.value<QColor>();
    }
    return std::nullopt;
}

IconView::IconView(Icon icon, double size, QWidget* parent) : QWidget(parent), m_icon(icon), m_size(size) {
    // The widget takes whole pixels: size 12.6 gives a square of 13, and paintEvent centres the
    // drawing with 0.2 to spare on each side.
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(toRawValue(icon));
}

QColor IconView::drawingColor() const {
    if (const auto color = iconColorOverride(this)) return *color;
    // An enabled icon uses the Active group even in a window without focus, so it doesn't change
    // its ink when focus moves.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
}

QSize IconView::sizeHint() const {
    const int edge = int(std::ceil(m_size));
    return {edge, edge};
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF target((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintIcon(painter, m_icon, target, drawingColor());
}

IconLabel::IconLabel(const QString& title, Icon icon, double size, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_icon(new IconView(icon, size, this)) {
    // QLabel would otherwise guess the format and read a title containing tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setAccessibleName(title);
}

namespace {
// Lets a QIcon draw from the shared cache. The colour is worked out on each call, so without a
// fixed colour a palette change shows at the next paint, with no new icon needed.
class TemplateIconEngine final : public QIconEngine {
public:
    TemplateIconEngine(Icon icon, std::optional<QColor> color) : m_icon(icon), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        IconCache::shared().image(m_icon, 24).paint(*painter, rect, colorFor(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return IconCache::shared().image(m_icon, 24).pixmap(size, 1.0, colorFor(mode));
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        return IconCache::shared().image(m_icon, 24).pixmap(size, scale, colorFor(mode));
    }
    QIconEngine* clone() const override { return new TemplateIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tessik-template"); }

private:
    QColor colorFor(QIcon::Mode mode) const {
        if (m_color) {
            if (mode != QIcon::Disabled) return *m_color;
            // Fainter than the ink itself, which may already be translucent
            // (secondary ink): a fixed alpha made such an icon look enabled.
            QColor faded = *m_color;
            // An ink at alpha 0.6 comes out at 0.21, an opaque one at 0.35.
            faded.setAlphaF(faded.alphaF() * 0.35f);
            return faded;
        }
        const QPalette palette = QApplication::palette();
        switch (mode) {
        // These colours come from the application's palette, as the engine doesn't know which
        // widget it draws for.
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::HighlightedText);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    Icon m_icon;
    std::optional<QColor> m_color;
};
} // namespace

QIcon makeIcon(Icon icon, std::optional<QColor> colorOverride) {
    // The QIcon takes ownership of the engine.
    return QIcon(new TemplateIconEngine(icon, colorOverride));
}

QToolButton* pageButton(const QString& text, Icon icon, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    // With no fixed colour given, the button's icon follows the palette and its disabled state.
    button->setIcon(makeIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(help);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace tessik

#include "Views/LegibleControlsStyle.h"

#include "Views/FocusMark.h"
#include "Views/ViewStyle.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>

namespace tessik {

namespace {

constexpr const char* elideModeProperty = "tessikTextElideMode";

Qt::TextElideMode elideModeOf(const QWidget* widget) {
    const QVariant mode = widget ? widget->property(elideModeProperty) : QVariant();
    return mode.isValid() ? Qt::TextElideMode(mode.toInt()) : Qt::ElideRight;
}

QString fitted(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode,
               int flags = 0) {
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, mode, std::max(0, width), flags);
}

// The room a combo box's closed label has, as the common style lays it out.
int comboLabelWidth(const QStyle* style, const QStyleOptionComboBox& option, const QWidget* widget) {
    int width =
        style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, widget).width();
    if (!option.currentIcon.isNull()) width -= option.iconSize.width() + 4;
    return width - 2;
}

int buttonLabelWidth(const QStyle* style, const QStyleOptionButton& option, const QWidget* widget) {
    int width = option.rect.width();
    if (!option.icon.isNull()) width -= option.iconSize.width() + 4;
    if (option.features & QStyleOptionButton::HasMenu)
        width -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, widget);
    return width - 2;
}

int toolButtonLabelWidth(const QStyleOptionToolButton& option) {
    int width = option.rect.width();
    if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon && !option.icon.isNull())
        width -= option.iconSize.width() + 4;
    return width - 2;
}

bool labelsText(const QStyleOptionToolButton& option) {
    return option.toolButtonStyle == Qt::ToolButtonTextOnly ||
           option.toolButtonStyle == Qt::ToolButtonTextBesideIcon;
}

QStyleOptionComboBox comboOption(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    return option;
}

QStyleOptionButton pushButtonOption(const QStyle* style, const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->menu()) option.features |= QStyleOptionButton::HasMenu;
    if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
    option.rect = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return option;
}

QStyleOptionToolButton toolButtonOption(const QStyle* style, const QToolButton* button) {
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.toolButtonStyle = button->toolButtonStyle();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    option.rect = button->rect().adjusted(frame, frame, -frame, -frame);
    return option;
}

QColor faded(QColor color, const QStyleOption* option) {
    return (option->state & QStyle::State_Enabled) ? color : withOpacity(color, 0.5);
}

QColor edgeFor(const QStyleOption* option) {
    if ((option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange))
        return option->palette.color(QPalette::Highlight);
    return faded(controlEdgeInk(option->palette), option);
}

QColor indicatorFill(const QStyleOption* option) {
    const QColor base = option->palette.color(QPalette::Base);
    if (!(option->state & QStyle::State_Sunken)) return base;
    // Pressed: a step towards the text colour, as the desktop style does.
    const QColor text = option->palette.color(QPalette::Text);
    return QColor::fromRgbF(float(base.redF() * 0.85 + text.redF() * 0.15),
                            float(base.greenF() * 0.85 + text.greenF() * 0.15),
                            float(base.blueF() * 0.85 + text.blueF() * 0.15));
}

// A square box with a 1-pixel edge on whole pixels, so the edge keeps its
// full colour; the mark in the text colour.
void drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const int side = std::min(option->rect.width(), option->rect.height());
    const QRect box(option->rect.x(), option->rect.y() + (option->rect.height() - side) / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(indicatorFill(option));
    painter->setPen(QPen(edgeFor(option), 1));
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const QColor mark = faded(option->palette.color(QPalette::Text), option);
    const QRectF inner = QRectF(box).adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
    if (option->state & QStyle::State_NoChange) {
        painter->setPen(QPen(mark, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(inner.left(), inner.center().y()),
                          QPointF(inner.right(), inner.center().y()));
    } else if (option->state & QStyle::State_On) {
        painter->setPen(QPen(mark, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(inner.left(), inner.top() + inner.height() * 0.55);
        check.lineTo(inner.left() + inner.width() * 0.38, inner.bottom());
        check.lineTo(inner.right(), inner.top());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(check);
    }
    painter->restore();
}

void drawRadioButton(const QStyleOption* option, QPainter* painter) {
    const int side = std::min(option->rect.width(), option->rect.height());
    const QRectF circle(option->rect.x() + 0.5, option->rect.y() + (option->rect.height() - side) / 2 + 0.5,
                        side - 1, side - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(indicatorFill(option));
    painter->setPen(QPen(edgeFor(option), 1));
    painter->drawEllipse(circle);
    if (option->state & QStyle::State_On) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(faded(option->palette.color(QPalette::Text), option));
        const double dot = side * 0.2;
        painter->drawEllipse(circle.center(), dot, dot);
    }
    painter->restore();
}

bool keyboardFocused(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

// The mark of the control the Tab key reached (none after a click, as the
// desktop style does). A push button is ringed whole, with a wider accent
// line: the desktop style marks its focus only with an accent edge, which
// the default button has anyway, and rings a segment's caption alone.
void drawFocusFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    if (!(option->state & QStyle::State_KeyboardFocusChange)) return;
    if (const auto* button = qobject_cast<const QPushButton*>(widget); button && !button->isFlat())
        return drawFocusRing(*painter, option->palette, button->rect(), 3, 2);
    // A flat button is text alone: ringed whole, round its padding, not across its caption.
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return drawFocusRing(*painter, option->palette, button->rect());
    drawFocusRing(*painter, option->palette, option->rect);
}

} // namespace

void setTextElideMode(QWidget* control, Qt::TextElideMode mode) {
    control->setProperty(elideModeProperty, int(mode));
    control->update();
}

LegibleControlsStyle::LegibleControlsStyle(QStyle* base) : QProxyStyle(base) {}

void LegibleControlsStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                         QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_IndicatorCheckBox:
        return drawCheckBox(option, painter);
    case PE_IndicatorRadioButton:
        return drawRadioButton(option, painter);
    case PE_FrameFocusRect:
        return drawFocusFrame(option, painter, widget);
    case PE_FrameLineEdit: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The desktop style's own edge stays for focus; otherwise it is
        // drawn again, over the same line, in an ink that can be seen.
        if (option->state & State_HasFocus) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(faded(controlEdgeInk(option->palette), option), 1));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
        return;
    }
    default:
        return QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void LegibleControlsStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    drawLegibleControl(element, option, painter, widget);
    // Whether or not the desktop style marks a push button's focus, it gets the ring.
    if (element == CE_PushButton && keyboardFocused(option)) drawFocusFrame(option, painter, widget);
}

void LegibleControlsStyle::drawLegibleControl(ControlElement element, const QStyleOption* option,
                                              QPainter* painter, const QWidget* widget) const {
    if (element == CE_ComboBoxLabel) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && !combo->editable) {
            QStyleOptionComboBox shortened = *combo;
            shortened.currentText = fitted(combo->currentText, combo->fontMetrics,
                                           comboLabelWidth(this, *combo, widget), elideModeOf(widget));
            return QProxyStyle::drawControl(element, &shortened, painter, widget);
        }
    } else if (element == CE_PushButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton shortened = *button;
            shortened.text =
                fitted(button->text, button->fontMetrics, buttonLabelWidth(this, *button, widget),
                       elideModeOf(widget), Qt::TextShowMnemonic);
            return QProxyStyle::drawControl(element, &shortened, painter, widget);
        }
    } else if (element == CE_ToolButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            button && labelsText(*button)) {
            QStyleOptionToolButton shortened = *button;
            shortened.text = fitted(button->text, button->fontMetrics, toolButtonLabelWidth(*button),
                                    elideModeOf(widget), Qt::TextShowMnemonic);
            return QProxyStyle::drawControl(element, &shortened, painter, widget);
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QString LegibleControlsStyle::shownText(const QWidget* control) {
    const QStyle* style = control->style();
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        if (combo->isEditable()) return combo->currentText();
        const QStyleOptionComboBox option = comboOption(combo);
        return fitted(option.currentText, option.fontMetrics, comboLabelWidth(style, option, control),
                      elideModeOf(control));
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        const QStyleOptionButton option = pushButtonOption(style, button);
        return fitted(option.text, option.fontMetrics, buttonLabelWidth(style, option, control),
                      elideModeOf(control), Qt::TextShowMnemonic);
    }
    if (const auto* button = qobject_cast<const QToolButton*>(control)) {
        const QStyleOptionToolButton option = toolButtonOption(style, button);
        if (!labelsText(option)) return option.text;
        return fitted(option.text, option.fontMetrics, toolButtonLabelWidth(option), elideModeOf(control),
                      Qt::TextShowMnemonic);
    }
    return {};
}

void LegibleControlsStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QPushButton*>(widget) ||
        qobject_cast<QToolButton*>(widget))
        widget->installEventFilter(this);
}

void LegibleControlsStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool LegibleControlsStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QProxyStyle::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || !control->toolTip().isEmpty()) return false;
    QString whole;
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        whole = combo->currentText();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        whole = button->text();
    if (whole.isEmpty() || shownText(control) == whole) return false;
    QString plain = whole;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QChar(1), QLatin1Char('&'));
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain, control);
    return true;
}

} // namespace tessik

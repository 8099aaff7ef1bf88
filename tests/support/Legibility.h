#pragma once

// Measurements of rendered widgets, for the checks that a person can see
// every control in light and dark: the WCAG 2 contrast (the project's own
// code) of control edges and placeholders against their ground, how far a
// chosen segment stands out, and texts that run past their widget.

#include "Platform/Appearance.h"
#include "Views/ApplicationStyle.h"
#include "Views/LegibleControlsStyle.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/ViewStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>

namespace tessik::testing {

// The program's own style, and the palette of one appearance.
inline void useLooks(ColorScheme scheme) {
    if (!QApplication::style()->findChild<LegibleControlsStyle*>())
        QApplication::setStyle(makeApplicationStyle());
    QtAppearance().apply(scheme);
}

// A list of findings, one a line, for a test's failure message.
inline std::string lines(const QStringList& findings) {
    return findings.join(QLatin1Char('\n')).toStdString();
}

inline QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// A widget's rectangle in the picture of `root` (grabbed at one pixel a point).
inline QRect rectIn(const QWidget* root, const QWidget* widget, const QRect& rect) {
    return rect.translated(widget->mapTo(root, QPoint(0, 0)));
}

inline QColor pixel(const QImage& image, QPoint at) {
    at.setX(std::clamp(at.x(), 0, image.width() - 1));
    at.setY(std::clamp(at.y(), 0, image.height() - 1));
    return image.pixelColor(at);
}

// The ground beside a box: a pixel a few points above it (or below, at the top).
inline QColor groundBeside(const QImage& image, const QRect& box) {
    const int above = box.top() - 3;
    return pixel(image, QPoint(box.center().x(), above >= 0 ? above : box.bottom() + 3));
}

// How well the edge of a box (a check box, radio button) stands out from the
// ground: on each of its four sides the strongest of the two outermost
// pixels through its middle; the weakest side counts.
inline double edgeContrast(const QImage& image, const QRect& box, const QColor& ground) {
    const QPoint c = box.center();
    const QPoint sides[][2] = {{{box.left(), c.y()}, {box.left() + 1, c.y()}},
                               {{box.right(), c.y()}, {box.right() - 1, c.y()}},
                               {{c.x(), box.top()}, {c.x(), box.top() + 1}},
                               {{c.x(), box.bottom()}, {c.x(), box.bottom() - 1}}};
    double weakest = 100;
    for (const auto& side : sides)
        weakest = std::min(weakest, std::max(contrastRatio(pixel(image, side[0]), ground),
                                             contrastRatio(pixel(image, side[1]), ground)));
    return weakest;
}

// The strongest ink in an area (text strokes) against the ground.
inline double inkContrast(const QImage& image, const QRect& area, const QColor& ground) {
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(pixel(image, {x, y}), ground));
    return strongest;
}

// The indicator box of a check box or radio button, in the widget's own coordinates.
inline QRect indicatorOf(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<const QRadioButton*>(button);
    return button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
}

// Every shown check box and radio button under `root` whose edge stands out
// less than 3:1 from its ground, described.
inline QStringList faintIndicators(QWidget* root, const QImage& image) {
    QStringList faint;
    auto buttons = root->findChildren<QCheckBox*>();
    QList<QAbstractButton*> all(buttons.begin(), buttons.end());
    for (auto* radio : root->findChildren<QRadioButton*>())
        all.append(radio);
    for (QAbstractButton* button : all) {
        if (!button->isVisibleTo(root)) continue;
        const QRect box = rectIn(root, button, indicatorOf(button));
        const double ratio = edgeContrast(image, box, groundBeside(image, box));
        if (ratio < 3)
            faint.append(QStringLiteral("%1 “%2”: %3:1")
                             .arg(button->metaObject()->className(), button->text())
                             .arg(ratio, 0, 'f', 2));
    }
    return faint;
}

// How far the chosen segment stands out from the others: the weakest
// contrast between its ground and an unchosen segment's; 0 when an unchosen
// segment is not in its window's button colour (left in another appearance).
inline double chosenSegmentContrast(QWidget* root, const QImage& image,
                                    const QList<QAbstractButton*>& segments) {
    const auto groundOf = [&](const QAbstractButton* segment) {
        // Inside the edge, before the caption starts.
        return pixel(image, rectIn(root, segment, QRect(4, segment->height() / 2, 1, 1)).topLeft());
    };
    QColor chosen;
    for (auto* segment : segments)
        if (segment->isChecked()) chosen = groundOf(segment);
    double weakest = 100;
    for (auto* segment : segments) {
        if (segment->isChecked()) continue;
        const QColor ground = groundOf(segment);
        const QColor button = segment->parentWidget()->palette().color(QPalette::Button);
        if (std::abs(ground.red() - button.red()) + std::abs(ground.green() - button.green()) +
                std::abs(ground.blue() - button.blue()) >
            12)
            return 0;
        weakest = std::min(weakest, contrastRatio(chosen, ground));
    }
    return weakest;
}

// Every shown label, button and combo box under `root` whose text, as drawn,
// is wider than the room the widget gives it.
inline QStringList textsPastTheirWidget(QWidget* root) {
    QStringList past;
    const auto report = [&](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room)
            past.append(QStringLiteral("%1 “%2”: %3 > %4")
                            .arg(widget->metaObject()->className(), text)
                            .arg(needed)
                            .arg(room));
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0) continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* elided = dynamic_cast<MiddleElidedLabel*>(widget)) {
            report(widget, elided->text(), metrics.horizontalAdvance(elided->shownText()),
                   elided->contentsRect().width());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
                Qt::mightBeRichText(label->text()))
                continue;
            // A label with a buddy draws its Alt+letter mark as an underline,
            // not as "&".
            QString drawn = label->text();
            if (label->buddy()) {
                drawn.replace(QLatin1String("&&"), QStringLiteral("\x01"));
                drawn.remove(QLatin1Char('&'));
                drawn.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            }
            if (label->wordWrap()) {
                // Wrapped text only runs past when one word is wider than the label.
                int widest = 0;
                for (const QString& word : drawn.split(QRegularExpression(QStringLiteral("\\s+"))))
                    widest = std::max(widest, metrics.horizontalAdvance(word));
                report(widget, label->text(), widest, label->contentsRect().width());
            } else {
                int widest = 0;
                for (const QString& line : drawn.split(QLatin1Char('\n')))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
                report(widget, label->text(), widest,
                       label->contentsRect().width() - 2 * label->margin() - label->indent());
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !combo->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentIcon = combo->itemIcon(combo->currentIndex());
            option.iconSize = combo->iconSize();
            int room = combo->style()
                           ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                           .width();
            if (!option.currentIcon.isNull()) room -= option.iconSize.width() + 4;
            report(widget, combo->currentText(),
                   metrics.horizontalAdvance(LegibleControlsStyle::shownText(combo)), room);
        } else if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty()) {
            QStyleOptionButton option;
            option.initFrom(button);
            int room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
            // A button under a style sheet draws its caption itself, uncut.
            QString shown = button->style() == QApplication::style() ? LegibleControlsStyle::shownText(button)
                                                                     : button->text();
            shown.remove(QLatin1Char('&'));
            report(widget, button->text(), metrics.horizontalAdvance(shown), room);
        }
    }
    return past;
}

} // namespace tessik::testing

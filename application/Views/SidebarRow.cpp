/*
 * Draws sidebar rows for list and tree views, and the chevrons that open and close them. The
 * delegate paints a row's fill, icon and title. Painting, shortening and the hover tooltip share
 * the same title rectangle and font, so they agree on whether a title is cut. Two chevrons follow
 * the same angles, 0 when open and −90 when closed: a button bound to a boolean state, and one the
 * tree view paints in its branch area from an animation kept per row. In both, a change of state
 * comes first and the turn follows from its signal.
 */
#include "Views/SidebarRow.h"

#include "Views/ElisionCache.h"
#include "Views/FocusMark.h"
#include "Views/Icon.h"
#include "Views/IconImage.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

namespace tessik {

namespace SidebarRowStyle {

// Zero tells paint to draw no fill at all.
double fillOpacity(bool selected, bool hovering) {
    return selected ? 0.07 : hovering ? 0.035 : 0;
}

QColor ink(const QPalette& palette, bool selected) {
    const QColor primary = palette.color(QPalette::Text);
    return selected ? primary : withOpacity(primary, 0.6);
}

} // namespace SidebarRowStyle

void switchOffSelectionHighlight(QAbstractItemView* view) {
    QPalette palette = view->palette();
    // A palette holds separate colours for the three groups, so setting one would bring the
    // highlight back once the window lost focus or the view was disabled. HighlightedText takes
    // the plain text colour, since a contrasting one would now stand on no highlight.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    view->setPalette(palette);
    // Without tracking, a widget gets pointer moves only while a button is held, and the hover
    // fill would not follow the pointer.
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
}

void styleAsSidebar(QAbstractItemView* view) {
    // A view does not own its delegate; the parent given here is what deletes it.
    view->setItemDelegate(new SidebarRowDelegate(view));
    view->setFrameShape(QFrame::NoFrame);
    switchOffSelectionHighlight(view);
}

SidebarDisclosure::SidebarDisclosure(UIState<bool>* open, QWidget* parent)
    : QAbstractButton(parent), m_open(open) {
    setFixedSize(SidebarRowStyle::chevronFrame, SidebarRowStyle::chevronFrame);
    setFocusPolicy(Qt::NoFocus);
    // Leaving here keeps a leaf clear of the click handler and of follow, which both read m_open
    // without a check. Paint makes its own check.
    if (!open) {
        setEnabled(false);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    // A click only flips the state. The chevron turns on the state's changed signal, so a change
    // made elsewhere turns it too. The state is not owned here and must still exist when a click
    // comes.
    connect(this, &QAbstractButton::clicked, this, [this] { m_open->set(!m_open->value()); });
    connect(open, &UIStateBase::changed, this, [this] { follow(true); });
    follow(false);
}

// Brings the name and angle in line with the state: at once in the constructor, by a turn after
// later changes. Needs a bound state.
void SidebarDisclosure::follow(bool animated) {
    const bool open = m_open->value();
    // The name tells what a click will do, not how the row stands now.
    setAccessibleName(open ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    const double target = open ? 0 : -90;
    if (!animated) {
        m_angle = target;
        update();
        return;
    }
    if (!m_turn) {
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(SidebarRowStyle::chevronDurationMs);
        m_turn->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toDouble();
            update();
        });
    }
    m_turn->stop();
    // Starting from the angle on show lets a reversal go on without a jump: reopened at −60, the
    // chevron runs from −60 to 0, still over the full duration.
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
}

void SidebarDisclosure::paintEvent(QPaintEvent*) {
    if (!m_open) return; // a leaf's spacer
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // As a QRectF the 16-pixel square has its centre at 8; QRect::center() would round to 7 and
    // the chevron would wobble as it turned.
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_angle);
    const double edge = SidebarRowStyle::chevronIconSize;
    paintIcon(painter, Icon::chevronDown, QRectF(-edge / 2, -edge / 2, edge, edge),
              palette().color(foregroundRole()));
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    using namespace SidebarRowStyle;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The fill spans the row across the whole sidebar, inset from its edges.
    QRect fill = option.rect;
    // In a tree, option.rect starts after the indentation. Taking the width from the viewport
    // gives rows at any depth the same fill: 240 wide makes it start at 10 and span 220.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        fill = QRect(fillInset, option.rect.top(), view->viewport()->width() - 2 * fillInset,
                     option.rect.height());
    if (const double opacity = fillOpacity(selected, hovering); opacity > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(fill), cornerRadius, cornerRadius);
        painter->fillPath(shape, withOpacity(option.palette.color(QPalette::Text), opacity));
    }

    const QColor rowInk = ink(option.palette, selected);
    const QRect content = contentRect(option);
    // QRect::center() rounds down, hence the + 1. A row 26 high at top 0 has centre 12, so the
    // icon starts at 5 and leaves 5 pixels above and below.
    const QRect iconRect(content.left(), content.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    if (const auto icon = iconFromRawValue(index.data(IconRole).toString())) {
        paintIcon(*painter, *icon, iconRect, rowInk);
    } else if (const QVariant decoration = index.data(Qt::DecorationRole); decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        if (!icon.isNull()) {
            // Any icon follows the row's ink, whatever tint it has of its own.
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            QPixmap shape = icon.pixmap(iconRect.size(), dpr);
            {
                // SourceIn keeps the pixmap's transparency and replaces its colours. The inner
                // scope ends this painter before the pixmap is drawn.
                QPainter tint(&shape);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(shape.rect(), rowInk);
            }
            painter->drawPixmap(iconRect, shape);
        }
    }

    painter->setFont(titleFont(option));
    painter->setPen(rowInk);
    painter->drawText(titleRect(option, index), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      shownTitle(option, index));
    painter->restore();

    // The current row is ringed while the list holds the focus the keyboard
    // gave it: the rows draw none of the style's highlights, so a person
    // tabbing in would otherwise not see where the keys act. The view's own
    // palette has no highlight: the ring takes the window's accent.
    if (option.state.testFlag(QStyle::State_HasFocus) &&
        option.state.testFlag(QStyle::State_KeyboardFocusChange)) {
        const QPalette& window = option.widget ? option.widget->window()->palette() : option.palette;
        drawFocusRing(*painter, window, QRectF(fill), cornerRadius, 2);
    }
}

QRect SidebarRowDelegate::contentRect(const QStyleOptionViewItem& option) {
    using namespace SidebarRowStyle;
    // The left edge clears the fill's inset and 6 more. A list row at 0 starts its content at 16;
    // a tree row at 20 is already past the inset and starts at 26.
    return option.rect.adjusted(qMax(0, fillInset - option.rect.left()) + 6, 0, -fillInset - 6, 0);
}

QRect SidebarRowDelegate::titleRect(const QStyleOptionViewItem& option, const QModelIndex& index) {
    using namespace SidebarRowStyle;
    QRect content = contentRect(option);
    // This test must match the choice of icon in paint, or the title would overlap the icon or
    // leave a gap. An unknown raw value falls through to the decoration in both. With an icon,
    // content at 26 puts the title at 50.
    bool hasIcon = iconFromRawValue(index.data(IconRole).toString()).has_value();
    if (!hasIcon) {
        const QVariant decoration = index.data(Qt::DecorationRole);
        hasIcon = decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull();
    }
    if (hasIcon) content.setLeft(content.left() + iconSize + iconSpacing);
    return content;
}

QFont SidebarRowDelegate::titleFont(const QStyleOptionViewItem& option) {
    QFont font = option.font;
    font.setPixelSize(SidebarRowStyle::titlePixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QString SidebarRowDelegate::shownTitle(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A copy's number stays in sight: two long names that differ only there
    // must not look the same.
    return ElisionCache::elideName(index.data(Qt::DisplayRole).toString(), titleRect(option, index).width(),
                                   titleFont(option));
}

bool SidebarRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A shortened title without a tooltip of its own is told whole on hover.
    if (event && event->type() == QEvent::ToolTip && index.isValid() &&
        index.data(Qt::ToolTipRole).toString().isEmpty()) {
        const QString title = index.data(Qt::DisplayRole).toString();
        if (!title.isEmpty() && shownTitle(option, index) != title) {
            // An extremely long title may still lose its middle here: bounded keeps as many
            // clusters at either end as could show across the screens. The rectangle makes the
            // tooltip go once the pointer leaves the row.
            QToolTip::showText(event->globalPos(), TextElision::bounded(title, view->font()),
                               view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The key is the font as given, before its size is replaced, because family and style still
    // affect the height. A font height of 17 gives 25, raised to the minimum of 26; 20 gives 28.
    if (m_rowHeight < 0 || !(option.font == m_heightFont)) {
        QFont font = option.font;
        font.setPixelSize(SidebarRowStyle::titlePixelSize);
        m_rowHeight = qMax(SidebarRowStyle::minimumHeight, QFontMetrics(font).height() + 8);
        m_heightFont = option.font;
    }
    size.setHeight(m_rowHeight);
    return size;
}

SidebarTreeView::SidebarTreeView(QWidget* parent) : QTreeView(parent) {
    setItemDelegate(new SidebarRowDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(SidebarRowStyle::chevronFrame + 4);
    setAnimated(false);
    setFrameShape(QFrame::NoFrame);
    // The view may then measure one row for the rest, which holds because the delegate's height
    // depends on the font and not on the index.
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    switchOffSelectionHighlight(this);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { turn(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { turn(index, false); });
}

void SidebarTreeView::setModel(QAbstractItemModel* model) {
    // The keys point into the old model. The animations are children of the view and would
    // otherwise live on until it is destroyed.
    qDeleteAll(m_turns);
    m_turns.clear();
    QTreeView::setModel(model);
}

double SidebarTreeView::chevronAngle(const QModelIndex& index) const {
    // A finished animation stays in the hash and keeps its end value, so this also answers for
    // rows at rest. Rows that have not turned yet take their angle from the view.
    if (const auto found = m_turns.constFind(QPersistentModelIndex(index)); found != m_turns.constEnd())
        return (*found)->currentValue().toDouble();
    return isExpanded(index) ? 0 : -90;
}

QString SidebarTreeView::disclosureTextForTesting(const QModelIndex& index) const {
    if (!model() || !model()->hasChildren(index)) return {};
    return isExpanded(index) ? QStringLiteral("Collapse") : QStringLiteral("Expand");
}

void SidebarTreeView::turn(const QModelIndex& index, bool open) {
    // A turn under way continues from where it is; else from the other end.
    const auto running = m_turns.constFind(QPersistentModelIndex(index));
    // Read before the lookup below, which may insert an empty entry and invalidate the iterator.
    // The view has already changed state by now, so a row with no entry starts from the opposite
    // end: −90 when opening.
    const double from =
        running != m_turns.constEnd() ? (*running)->currentValue().toDouble() : (open ? -90.0 : 0.0);
    QVariantAnimation*& animation = m_turns[QPersistentModelIndex(index)];
    if (!animation) {
        animation = new QVariantAnimation(this);
        connect(animation, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }
    animation->stop();
    animation->setStartValue(from);
    // Both ends must be doubles: QVariantAnimation interpolates only between values of one type,
    // and an int 0 would make the chevron jump.
    animation->setEndValue(open ? 0.0 : -90.0);
    animation->setDuration(SidebarRowStyle::chevronDurationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start();
}

void SidebarTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem row = option;
    // No focus frame: the row's own fill shows where the selection is.
    row.state &= ~QStyle::State_HasFocus;
    QTreeView::drawRow(painter, row, index);
}

void SidebarTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // Only the chevron: no branch lines, no style highlight.
    if (!model() || !model()->hasChildren(index)) return;
    using namespace SidebarRowStyle;
    // The frame sits against the row's side of the branch area. QRect::right() is the last pixel
    // inside, hence the + 1: an area 20 wide from 0 gives a frame from 4 to 20, one level deeper
    // from 24 to 40.
    const QRectF frame(rect.right() + 1 - chevronFrame, rect.center().y() - chevronFrame / 2.0 + 0.5,
                       chevronFrame, chevronFrame);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(frame.center());
    painter->rotate(chevronAngle(index));
    const QRectF icon(-chevronIconSize / 2.0, -chevronIconSize / 2.0, chevronIconSize, chevronIconSize);
    paintIcon(*painter, Icon::chevronDown, icon, ink(palette(), selected));
    painter->restore();
}

} // namespace tessik

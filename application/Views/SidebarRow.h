#pragma once

// Sidebar rows: quiet rounded fills instead of the style's selection
// highlight (darker when selected, lighter under the pointer), titles and
// icons in the primary ink when selected and muted otherwise, and a
// disclosure chevron that turns a quarter to the trailing side when closed.
//
// Models give a row its title (DisplayRole) and optionally an icon: an
// `Icon` raw value in SidebarRowDelegate::IconRole, else a QIcon in
// DecorationRole.

#include "Views/UIState.h"

#include <QAbstractButton>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>

class QAbstractItemView;
class QVariantAnimation;

namespace tessik {

namespace SidebarRowStyle {
constexpr int minimumHeight = 26;
constexpr double cornerRadius = 6;
constexpr int fillInset = 10; // the fill sits this far from the sidebar's edges
constexpr int iconSize = 16;
constexpr int iconSpacing = 8;
constexpr int titlePixelSize = 14;
constexpr int chevronFrame = 16;
constexpr int chevronIconSize = 12;
constexpr int chevronDurationMs = 150;

// The fill's opacity of the primary ink: selection wins over hover.
double fillOpacity(bool selected, bool hovering);
// Primary when selected, primary at 60 % otherwise.
QColor ink(const QPalette& palette, bool selected);
} // namespace SidebarRowStyle

// Switches a view's own selection highlight off (the rows draw their own)
// and lets it track the pointer for the hover fill.
void switchOffSelectionHighlight(QAbstractItemView* view);
// Gives a list (the settings panes, a page list) the sidebar look: the row
// delegate and no style highlight.
void styleAsSidebar(QAbstractItemView* view);

// The expand and collapse chevron of a tree row built from widgets: a plain
// button that never takes focus, pointing down when open and turned −90°
// (to the trailing side) when closed, turning in 0.15 s. Without a binding it
// is an empty 16 × 16 spacer, so leaf titles line up with parent titles.
class SidebarDisclosure : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarDisclosure(UIState<bool>* open, QWidget* parent = nullptr);

    double angleForTesting() const { return m_angle; }
    QSize sizeHint() const override { return {SidebarRowStyle::chevronFrame, SidebarRowStyle::chevronFrame}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(bool animated);

    UIState<bool>* m_open;
    double m_angle = -90;
    QVariantAnimation* m_turn = nullptr;
};

class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int IconRole = Qt::UserRole + 0x51;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The row's title as drawn in its rectangle: whole, or shortened as a
    // name (whole on hover).
    static QString shownTitle(const QStyleOptionViewItem& option, const QModelIndex& index);

private:
    static QRect contentRect(const QStyleOptionViewItem& option);
    static QRect titleRect(const QStyleOptionViewItem& option, const QModelIndex& index);
    static QFont titleFont(const QStyleOptionViewItem& option);

    // A list asks for every row's size on each of its layouts: the height a
    // font gives is worked out once.
    mutable QFont m_heightFont;
    mutable int m_rowHeight = -1;
};

// A source-list tree: sidebar rows, no style highlight, and the chevron in
// front of each parent (leaves keep the same room so titles line up). The
// chevron takes clicks but never keyboard focus.
class SidebarTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit SidebarTreeView(QWidget* parent = nullptr);

    // The chevron's current turn for a row in degrees: 0 open, −90 closed.
    double chevronAngle(const QModelIndex& index) const;
    // The accessible text of a row's chevron: "Collapse" or "Expand"; empty
    // for a leaf.
    QString disclosureTextForTesting(const QModelIndex& index) const;

    void setModel(QAbstractItemModel* model) override;

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void turn(const QModelIndex& index, bool open);

    QHash<QPersistentModelIndex, QVariantAnimation*> m_turns;
};

} // namespace tessik

#pragma once

// A plain button that builds its menu at the moment of the click and pops it
// up right-aligned with itself, 4 points below its bottom edge. The menu is
// built anew on every click, so its items follow the library of that moment.

#include <QAbstractButton>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QMenu;

namespace tessik {

// The top-left corner of a menu of `menuSize` under a button with global
// frame `button`: right edges aligned, top 4 points below the button.
QPoint anchoredMenuPosition(const QRect& button, const QSize& menuSize);

class AnchoredMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    // `menu` builds the menu (the button owns and deletes it after it
    // closes); `label` is shown as the whole button and takes the clicks.
    AnchoredMenuButton(std::function<QMenu*()> menu, QWidget* label, QWidget* parent = nullptr);

    QWidget* label() const { return m_label; }
    void setLabel(QWidget* label);

    // What a click does: builds the menu and shows it until it closes.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The menu is about to be shown at this global position (tests and
    // callers that track the open menu listen).
    void menuAboutToShowForTesting(QMenu* menu, const QPoint& position);

protected:
    // Only the focus ring, where a window makes the button a Tab stop
    // (Space opens the menu): the label draws the button.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<QMenu*()> m_menu;
    QWidget* m_label;
};

} // namespace tessik

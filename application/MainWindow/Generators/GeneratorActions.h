#pragma once

// The action bar along the top of both generator pages: its buttons pushed
// to the right, the save control that turns into an update menu while a
// saved palette is being edited, and "Export" at its end.

#include "Views/Icon.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QMenu;
class QToolButton;

namespace tessik {

class SaveControl;

// The page's outer column (no margins, no spacing) and the action bar along
// its top, its buttons pushed to the right.
struct PageFrame {
    QVBoxLayout* page;
    QHBoxLayout* actions;
};
PageFrame makePageFrame(QWidget* page);

// A text-beside-icon button of the page's action bar.
QToolButton* actionButton(const QString& objectName, const QString& title, Icon icon, const QString& help,
                          std::function<void()> action, QWidget* parent);

// Both pages end the bar alike, after whatever buttons of their own come
// first: the save control, then "Export"; the bar then takes its place at
// the top of the page's column.
void endActionBar(const PageFrame& frame, SaveControl* save, const QString& exportHelp,
                  std::function<void()> exportAction, QWidget* page);

// "Save as palette" while nothing is edited; "Update palette" with a menu
// ("Update “name”", "Save as New Palette") while a saved palette is.
class SaveControl : public QWidget {
    Q_OBJECT
public:
    SaveControl(const QString& saveHelp, std::function<void()> save, std::function<void()> update,
                QWidget* parent = nullptr);
    void setSource(const std::optional<QString>& paletteName);
    QToolButton* buttonForTesting() const { return m_button; }

private:
    QString m_saveHelp;
    std::function<void()> m_save, m_update;
    QToolButton* m_button;
    QMenu* m_menu;
};

} // namespace tessik

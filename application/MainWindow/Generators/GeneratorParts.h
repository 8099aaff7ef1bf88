#pragma once

// Pieces both generator pages use: the controls line that takes the first of
// two arrangements that fits, the "Editing …" line with "Start Fresh", and
// the action bar whose save control turns into an update menu while a saved
// palette is being edited.

#include "Views/Icon.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tessik {

class MainWindowModel;
struct MainWindowRoute;

// Showing another page deletes the page that asked for it, so a page's
// navigation changes the route on the next turn of the event loop, once the
// page's own handler has returned.
std::function<void(const MainWindowRoute&)> navigateLater(MainWindowModel& model);

// The page's outer column (no margins, no spacing) and the action bar along
// its top, its buttons pushed to the right.
struct PageFrame {
    QVBoxLayout* page;
    QHBoxLayout* actions;
};
PageFrame makePageFrame(QWidget* page);

// Wide: the groups in one row, with a flexible gap of at least `flexibleGap`
// before the last group when one is given. Narrow: lines of `narrowLines[i]`
// groups each, stacked. Re-arranged when the width crosses what the one row
// needs.
class TwoArrangements : public QWidget {
    Q_OBJECT
public:
    TwoArrangements(QList<QWidget*> groups, QList<int> narrowLines, std::optional<int> flexibleGap, int rowSpacing,
                    int stackedSpacing, QWidget* parent = nullptr);
    bool isWide() const { return m_wide; }
    // The width the one-row arrangement needs.
    int wideWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);

    QList<QWidget*> m_groups;
    QList<int> m_narrowLines;
    std::optional<int> m_gap;
    int m_rowSpacing, m_stackedSpacing;
    bool m_wide = true;
    QBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_lines; // the narrow arrangement's wrapping lines
};

// "Editing “name”. Save writes the changes back into that palette." and a
// small "Start Fresh" button.
class EditingLine : public QWidget {
    Q_OBJECT
public:
    EditingLine(std::function<void()> startFresh, QWidget* parent = nullptr);
    void setPaletteName(const QString& name);
    QLabel* text() const { return m_text; }
    QPushButton* startFreshButton() const { return m_button; }

    static QString textFor(const QString& paletteName);

private:
    QLabel* m_text;
    QPushButton* m_button;
};

// A text-beside-icon button of the page's action bar.
QToolButton* actionButton(const QString& objectName, const QString& title, Icon icon, const QString& help,
                          std::function<void()> action, QWidget* parent);

// "Save as palette" while nothing is edited; "Update palette" with a menu
// ("Update “name”", "Save as New Palette") while a saved palette is.
class SaveControl : public QWidget {
    Q_OBJECT
public:
    SaveControl(const QString& saveHelp, std::function<void()> save, std::function<void()> update,
                QWidget* parent = nullptr);
    void setSource(const std::optional<QString>& paletteName);
    QToolButton* button() const { return m_button; }

private:
    QString m_saveHelp;
    std::function<void()> m_save, m_update;
    QToolButton* m_button;
    QMenu* m_menu;
};

} // namespace tessik

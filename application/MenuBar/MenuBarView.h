#pragma once

// The popover's content, 300 wide: the current colour with its hex value,
// its design token or colour name, an "Outside sRGB" warning and the save
// menu; a strip of the 24 newest picks that copy on a click; the default copy
// format; the update notice; and a footer with pick, dock, library, settings
// and quit. Colours show through the colour-vision simulation; copies, saves
// and texts use the colour itself. A new view is made for every opening.

#include "MenuBar/HistoryStrip.h"
#include "MenuBar/MenuBarContent.h"

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessik {

class AppState;
class SwatchTile;

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    // The widest a format's name is drawn in the "Copy as" menu, which keeps
    // the menu about as wide as the popover.
    static constexpr int formatNameWidth = 220;

    explicit MenuBarView(AppState& state, QWidget* parent = nullptr);

    // Runs the update controller's check; handed over by the status item.
    std::function<void()> checkForUpdates;

    // What tests read.
    QString hexTextForTesting() const;
    QString nameTextForTesting() const; // the token label or the colour name
    bool showsOutsideWarningForTesting() const;
    QList<HistoryChip*> chipsForTesting() const;
    QString readoutTextForTesting() const;
    QPushButton* copyAsButtonForTesting() const { return m_copyAs; }
    QToolButton* dockButtonForTesting() const { return m_dockButton; }
    QToolButton* pickButtonForTesting() const { return m_pickButton; }
    QWidget* historySectionForTesting() const { return m_historySection; }
    QWidget* currentTileForTesting() const;
    QWidget* updateRowForTesting() const { return m_updateRow; }
    QMenu* buildSaveMenu();

protected:
    // Return presses the button with the focus, as Space does; both copy
    // the current colour from its tile.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshCurrent();
    void refreshHistory();
    void refreshFormats();
    void fillFormatMenu();
    MenuBarContent::FormatGroups formatGroups() const;
    void refreshFooter();
    void refreshReadout();
    QString render(const ColorValue& color) const;
    QWidget* makeCurrentRow();
    QWidget* makeHistory();
    QWidget* makeCopyAs();
    QWidget* makeUpdateRow();
    QWidget* makeFooter();

    AppState& m_state;
    HistoryReadout m_readout;
    SwatchTile* m_tile = nullptr;
    QLabel* m_hex = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_token = nullptr;
    QWidget* m_warning = nullptr;
    QWidget* m_historyDivider = nullptr;
    QWidget* m_historySection = nullptr;
    QLabel* m_readoutLabel = nullptr;
    HistoryStrip* m_strip = nullptr;
    QPushButton* m_copyAs = nullptr;
    QWidget* m_updateRow = nullptr;
    QWidget* m_updateDivider = nullptr;
    QLabel* m_updateText = nullptr;
    QToolButton* m_pickButton = nullptr;
    QToolButton* m_dockButton = nullptr;
    QWidget* m_viewAs = nullptr;
};

} // namespace tessik

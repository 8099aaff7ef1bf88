#pragma once

// The popover's content, 300 wide: the current colour with its hex value,
// its design token or colour name, an "Outside sRGB" warning and the save
// menu; a strip of the 24 newest picks that copy on a click; the default copy
// format; the update notice; and a footer with pick, dock, library, settings
// and quit. Colours show through the colour-vision simulation; copies, saves
// and texts use the colour itself. A new view is made for every opening.

#include "MenuBar/MenuBarContent.h"

#include <QAbstractButton>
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

// One chip of the history strip: a button filled with the pick's colour as displayed.
class HistoryChip : public QAbstractButton {
    Q_OBJECT
public:
    HistoryChip(AppState& state, const Swatch& entry, bool first, bool last, QWidget* parent = nullptr);
    const Swatch& entry() const { return m_entry; }
    QSize sizeHint() const override { return QSize(12, 22); }
    // The chip's context menu: "Use as current" and "Remove".
    void fillMenu(QMenu& menu);

signals:
    void entered(const tessik::ColorValue& color);
    void left(const tessik::ColorValue& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppState& m_state;
    Swatch m_entry;
    bool m_first;
    bool m_last;
};

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;

    explicit MenuBarView(AppState& state, QWidget* parent = nullptr);

    // Runs the update controller's check; handed over by the status item.
    std::function<void()> checkForUpdates;

    // What tests read.
    QString hexText() const;
    QString nameText() const; // the token label or the colour name
    bool showsOutsideWarning() const;
    QList<HistoryChip*> chips() const;
    QString readoutText() const;
    HistoryReadout& readout() { return m_readout; }
    QPushButton* copyAsButton() const { return m_copyAs; }
    QToolButton* dockButton() const { return m_dockButton; }
    QToolButton* pickButton() const { return m_pickButton; }
    QWidget* historySection() const { return m_historySection; }
    QWidget* currentTile() const;
    QWidget* updateRow() const { return m_updateRow; }
    QMenu* buildSaveMenu();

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
    QWidget* m_strip = nullptr;
    QPushButton* m_copyAs = nullptr;
    QWidget* m_updateRow = nullptr;
    QWidget* m_updateDivider = nullptr;
    QLabel* m_updateText = nullptr;
    QToolButton* m_pickButton = nullptr;
    QToolButton* m_dockButton = nullptr;
};

} // namespace tessik

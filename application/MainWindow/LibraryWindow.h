#pragma once

// The library window itself: a main window that hides on close, toggles
// between filling the screen and its previous frame, answers a double click
// on the toolbar background as the desktop prefers, and takes dropped files
// and pasted images. What to do with them is the controller's business.

#include "MainWindow/WindowGeometry.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <functional>
#include <optional>

class QMimeData;

namespace tessik {

class LibraryWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit LibraryWindow(QWidget* parent = nullptr);

    // The desktop's title-bar double-click preference ("Minimize", "None",
    // anything else zooms).
    std::function<std::optional<QString>()> doubleClickPreference;
    // A drop of files: true when taken (the drop is then accepted).
    std::function<bool(const QMimeData&)> onDrop;
    std::function<bool(const QMimeData&)> acceptsDrop;
    // The Paste command with no text field taking it.
    std::function<void()> onPaste;
    // The frame moved or was resized.
    std::function<void()> onFrameChanged;
    // Once, just after the first frame went out (on the first turn of the
    // event loop after the window was first exposed): work the first frame
    // need not wait for.
    std::function<void()> afterFirstFrame;

    // Toggles between the screen's available area and the frame before.
    void zoom();
    // Sets the outer frame (decorations included) where the window manager has
    // told us their size; otherwise the inner geometry, corrected once known.
    void setFrame(QRect frame);
    void handleToolbarDoubleClick();
    // A frame set before the decoration sizes were known still waits to be corrected.
    bool framePendingForTesting() const { return pendingFrame.has_value(); }

public slots:
    // Reached by the Edit menu's Paste through the focus chain.
    void paste();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QMargins frameMargins() const;
    // The window's plain background, shown until its first frame.
    void fillBackground();

    std::optional<QRect> preZoomFrame;
    std::optional<QRect> pendingFrame; // waits for the decoration sizes
    QBasicTimer pendingTimer;
    int pendingTries = 0;
    bool firstFrameWatched = false;
    bool backgroundFilled = false; // until the first frame
};

} // namespace tessik

#include "LibraryWindow.h"

#include "Platform/Screens.h"
#include "Platform/WindowBackground.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <utility>

namespace tessik {

LibraryWindow::LibraryWindow(QWidget* parent) : QMainWindow(parent) {
    setAcceptDrops(true);
}

QMargins LibraryWindow::frameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// By value: the retry passes the pending frame itself, which this resets.
void LibraryWindow::setFrame(QRect frame) {
    const QMargins m = frameMargins();
    const bool known = !m.isNull();
    pendingFrame = known ? std::nullopt : std::optional(frame);
    setGeometry(frame.adjusted(m.left(), m.top(), -m.right(), -m.bottom()));
    if (pendingFrame) {
        // The window manager tells the decoration sizes once the window is
        // mapped; try again shortly, a bounded number of times.
        pendingTries = 40;
        pendingTimer.start(25, this);
    }
}

void LibraryWindow::zoom() {
    QScreen* screen = this->screen() ? this->screen() : screenUnderMouse();
    if (!screen) {
        setWindowState(windowState() ^ Qt::WindowMaximized);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (!WindowGeometry::isZoomed(frame, available)) preZoomFrame = frame;
    if (windowState() & Qt::WindowMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
    setFrame(WindowGeometry::zoomTarget(frame, available, preZoomFrame));
}

void LibraryWindow::handleToolbarDoubleClick() {
    const auto preference = doubleClickPreference ? doubleClickPreference() : std::nullopt;
    switch (WindowGeometry::doubleClickAction(preference)) {
    case WindowGeometry::DoubleClickAction::minimize:
        showMinimized();
        break;
    case WindowGeometry::DoubleClickAction::none:
        break;
    case WindowGeometry::DoubleClickAction::zoom:
        zoom();
        break;
    }
}

void LibraryWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstFrameWatched || !windowHandle()) return;
    firstFrameWatched = true;
    windowHandle()->installEventFilter(this);
    // The window maps before its content is built and painted: until its
    // first frame it shows its plain background.
    backgroundFilled = true;
    fillBackground();
}

void LibraryWindow::fillBackground() {
    if (QWindow* window = windowHandle()) setWindowBackgroundFill(*window, palette().color(QPalette::Window));
}

void LibraryWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The launch sets the chosen appearance after the window went on screen.
    if (event->type() == QEvent::PaletteChange && backgroundFilled) fillBackground();
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* event) {
    // The first expose paints the window there and then: a zero timer set now
    // fires once that frame has been handed to the display.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QPointer<LibraryWindow> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->backgroundFilled = false;
            if (QWindow* window = self->windowHandle()) setWindowBackgroundFill(*window, std::nullopt);
            if (self->afterFirstFrame) std::exchange(self->afterFirstFrame, nullptr)();
        });
    }
    // Double clicks on the toolbar's buttons reach the buttons; the toolbar
    // itself sees those on its background (and on spacers, which take no clicks).
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QToolBar*>(watched)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            handleToolbarDoubleClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void LibraryWindow::paste() {
    if (onPaste) onPaste();
}

void LibraryWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && acceptsDrop && acceptsDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LibraryWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && acceptsDrop && acceptsDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LibraryWindow::dropEvent(QDropEvent* event) {
    if (event->mimeData() && onDrop && onDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LibraryWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pendingTimer.timerId()) return QMainWindow::timerEvent(event);
    if (!pendingFrame || --pendingTries <= 0) {
        pendingTimer.stop();
        pendingFrame.reset();
        return;
    }
    if (isVisible() && frameGeometry() != geometry()) {
        pendingTimer.stop();
        setFrame(*pendingFrame);
    }
}

void LibraryWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (onFrameChanged) onFrameChanged();
}

void LibraryWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (onFrameChanged) onFrameChanged();
}

} // namespace tessik

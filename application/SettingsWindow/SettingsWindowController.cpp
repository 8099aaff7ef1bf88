#include "SettingsWindowController.h"

#include "SettingsWindow.h"
#include "State/AppState.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace tessik {

SettingsWindowController::SettingsWindowController(AppState& state, QObject* parent)
    : QObject(parent), m_state(state) {
    QPointer<SettingsWindowController> self(this);
    m_model.paneDidChange = [self] {
        if (self) self->flashScrollers();
    };
}

void SettingsWindowController::build() {
    // Built on the first showing, not at launch: most launches never open it,
    // and its panes reach services (sounds, the desktop's applications) that
    // start-up does not need.
    m_window = new SettingsWindow;
    m_view = new SettingsWindowView(m_state, m_model, m_window);
    m_window->setCentralWidget(m_view);
    if (m_state.installMenuBar) m_state.installMenuBar(m_window);
    // Every launch starts centred at the default size; no frame is restored.
    m_window->applySizeLimits();
    m_window->resize(SettingsWindowSize::width, SettingsWindowSize::defaultHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

SettingsWindowController::~SettingsWindowController() {
    delete m_window;
}

void SettingsWindowController::show(std::optional<SettingsTab> tab) {
    if (tab) {
        // A pane asked for by name (a URL, a link) is shown with its row: a
        // search left from before that hides the row is cleared.
        if (!settingsTabMatches(*tab, m_model.query())) m_model.setQuery(QString());
        m_model.setTab(*tab);
    }
    if (!m_window) build();
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->applySizeLimits();
    // The search field would take the focus on showing: park it on the
    // window's content instead (clearing it alone would let activation hand
    // it straight back to the first field).
    QPointer<SettingsWindow> window(m_window);
    QTimer::singleShot(0, this, [window] {
        if (window && window->centralWidget()) window->centralWidget()->setFocus(Qt::OtherFocusReason);
    });
    flashScrollers();
}

void SettingsWindowController::flashScrollers() {
    ++m_flashCount;
    QPointer<SettingsWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_window || !self->m_window->centralWidget()) return;
        for (QAbstractScrollArea* area : scrollViews(self->m_window->centralWidget()))
            area->viewport()->update();
    });
}

QList<QAbstractScrollArea*> SettingsWindowController::scrollViews(QWidget* under) {
    QList<QAbstractScrollArea*> found;
    if (!under) return found;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(under)) found.append(area);
    for (QObject* child : under->children())
        if (auto* widget = qobject_cast<QWidget*>(child)) found.append(scrollViews(widget));
    return found;
}

} // namespace tessik

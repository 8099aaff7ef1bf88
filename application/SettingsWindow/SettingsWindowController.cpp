#include "SettingsWindowController.h"

#include "State/AppState.h"

#include <QListWidget>
#include <QMainWindow>

namespace tessik {
namespace {
const SettingsTab allTabs[] = {SettingsTab::general, SettingsTab::shortcuts, SettingsTab::picker,
                               SettingsTab::formats, SettingsTab::dock,      SettingsTab::color,
                               SettingsTab::library, SettingsTab::about};
}

SettingsWindowController::SettingsWindowController(AppState& state, QObject* parent)
    : QObject(parent), m_state(state) {}

SettingsWindowController::~SettingsWindowController() { delete m_window; }

void SettingsWindowController::show(std::optional<SettingsTab> tab) {
    if (tab) m_tab = *tab;
    if (!m_window) {
        m_window = new QMainWindow;
        m_window->setWindowTitle(QStringLiteral("Settings"));
        m_panes = new QListWidget(m_window);
        for (SettingsTab t : allTabs) {
            QString title = toRawValue(t);
            title[0] = title[0].toUpper();
            m_panes->addItem(title);
        }
        connect(m_panes, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0 && row < int(std::size(allTabs))) m_tab = allTabs[row];
        });
        m_window->setCentralWidget(m_panes);
        if (m_state.installMenuBar) m_state.installMenuBar(m_window);
        m_window->resize(640, 480);
    }
    m_panes->setCurrentRow(int(std::find(std::begin(allTabs), std::end(allTabs), m_tab) - std::begin(allTabs)));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace tessik

#pragma once

// The inspector column: what it shows follows the route, the selection and
// the library (see InspectorRules).

#include "MainWindow/InspectorRules.h"

#include <QWidget>

namespace tessik {

class AppState;
class MainWindowModel;

class InspectorPane final : public QWidget {
    Q_OBJECT
public:
    InspectorPane(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);
    const InspectorRules::Content& shown() const { return m_shown; }

private:
    void refresh();

    AppState& m_state;
    MainWindowModel& m_model;
    QWidget* m_content = nullptr;
    InspectorRules::Content m_shown;
    bool m_hasShown = false;
};

} // namespace tessik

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
    // When the content is made: at once, or when first needed (a change it
    // follows, or buildContent()), so a window can paint its first frame
    // with the column in place before the content costs anything.
    enum class ContentTiming { now, later };

    InspectorPane(AppState& state, MainWindowModel& model, QWidget* parent = nullptr,
                  ContentTiming timing = ContentTiming::now);
    const InspectorRules::Content& shownForTesting() const { return m_shown; }
    // Makes the content if it is still to come.
    void buildContent();
    bool contentBuiltForTesting() const { return m_hasShown; }

private:
    void refresh();
    // F2 on a swatch: its name field takes the keyboard, and Return hands
    // it back to where it came from.
    void takeSwatchRename();

    AppState& m_state;
    MainWindowModel& m_model;
    QWidget* m_content = nullptr;
    InspectorRules::Content m_shown;
    bool m_hasShown = false;
};

} // namespace tessik

#pragma once

// The About pane: icon, name, tagline, version and build date as the build
// recorded them, the update check, and the product's links, each opened in
// the desktop's own program. It keeps nothing: the texts are read when it is
// built.

#include "Foundation/BuildValues.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessik {

class AppState;
class SettingsModel;

class AboutSection final : public QWidget {
    Q_OBJECT
public:
    AboutSection(AppState& state, SettingsModel& model, QWidget* parent = nullptr);
    // With the given build values instead of this program's.
    AboutSection(AppState& state, SettingsModel& model, const BuildValues& values, QWidget* parent = nullptr);

    QLabel* nameLabelForTesting() const { return m_name; }
    QLabel* versionValueForTesting() const { return m_version; }
    QLabel* builtValueForTesting() const { return m_built; } // null when the build recorded no date
    QPushButton* updateButtonForTesting() const { return m_update; }
    QList<QLabel*> linksForTesting() const { return m_links; }

private:
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_built = nullptr;
    QPushButton* m_update = nullptr;
    QList<QLabel*> m_links;
};

} // namespace tessik

#pragma once

// The bar under a settings pane: a short note and a button that resets the
// pane's preferences after the user confirms. The confirmation's own button
// is always "Reset"; a confirmed reset plays the success sound when sounds
// are on (read after the reset, so with the restored value).

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace tessik {

class AppState;
class SettingsModel;

class ResetFooter final : public QWidget {
    Q_OBJECT
public:
    ResetFooter(AppState& state, SettingsModel& model, const QString& note, const QString& button,
                const QString& title, const QString& message, std::function<void()> reset,
                QWidget* parent = nullptr);

    QPushButton* buttonForTesting() const { return m_button; }
    QLabel* noteForTesting() const { return m_note; }

    // What the button does: confirm, then reset and play the success sound.
    void run();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePadding();

    AppState& m_state;
    SettingsModel& m_model;
    QString m_title;
    QString m_message;
    std::function<void()> m_reset;
    QLabel* m_note;
    QPushButton* m_button;
};

} // namespace tessik

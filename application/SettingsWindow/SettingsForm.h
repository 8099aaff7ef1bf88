#pragma once

// The grouped form every settings pane is built from: a scrolling column of
// titled sections, each a rounded box of rows with a label on the leading
// side and the control on the trailing side, and an optional bar (the reset
// footer) pinned under the scrolling part. Whether the content scrolls is
// written to the window's model, where the footer reads it.

#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tessik {

class SettingsModel;
template <typename Value> class UIState;

// One titled group of rows.
class FormSection final : public QFrame {
    Q_OBJECT
public:
    explicit FormSection(QWidget* parent = nullptr);

    // A row holding one widget across its whole width.
    void addRow(QWidget* content);
    // A row with the label text on the leading side and the control on the
    // trailing side; returns the label.
    QLabel* addRow(const QString& label, QWidget* control);
    // A switch row: the title, and a check box on the trailing side whose
    // accessible name is the title. `changed` runs on every user toggle.
    QCheckBox* addToggle(const QString& title, bool on, std::function<void(bool)> changed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

class SettingsForm final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(SettingsModel& model, QWidget* parent = nullptr);
    // A form filling the whole of `pane`, which is what every pane shows.
    static SettingsForm* fill(QWidget* pane, SettingsModel& model);
    // The small secondary text under a row or a section.
    static QLabel* caption(const QString& text, QWidget* parent = nullptr);

    // A new section under the last one, with its header text above it.
    FormSection* addSection(const QString& header);
    // Any widget between sections (a status line, a note).
    void addWidget(QWidget* widget);
    // Pins a bar under the scrolling part (the reset footer).
    void setFooter(QWidget* footer);

    QScrollArea* scrollAreaForTesting() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QVBoxLayout* m_outer;
    UIState<bool>* m_scrolls;
};

} // namespace tessik

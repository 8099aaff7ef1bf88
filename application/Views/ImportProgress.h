#pragma once

// The progress line of an import: which file is being read, with a Cancel
// button (and Escape, and closing the window) that drops the import, so the
// library stays as it was. A small window of its own, as an import may come
// from the menu with no other window open; shown only once a read has taken
// a moment, so a small file's import does not flash it.

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;

namespace tessik {

class AppState;

class ImportProgress final : public QDialog {
    Q_OBJECT
public:
    explicit ImportProgress(AppState& state, QWidget* parent = nullptr);

    // What the line says now.
    QString lineText() const;
    // Shows itself a moment after an import starts, hides when it ends.
    void follow();

private:
    void refresh();

    AppState& m_state;
    QLabel* m_line;
    QProgressBar* m_bar;
    QTimer m_showLater;
};

} // namespace tessik

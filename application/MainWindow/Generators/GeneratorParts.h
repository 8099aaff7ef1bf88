#pragma once

// Pieces both generator pages use below their action bar: the groups of
// controls, the controls line that takes the first of two arrangements that
// fits, the name field and the "Editing …" line with "Start Fresh".

#include "MainWindow/NavigateLater.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessik {

class MainWindowModel;
struct MainWindowRoute;

// Controls that belong together (a title and its field, say): one line that
// the controls line moves as a whole when it wraps.
QWidget* controlGroup(QWidget* parent, int spacing, const QList<QWidget*>& items);

// The field naming what a page saves; wide enough for a name, never so wide
// that it pushes the other controls off the line.
QLineEdit* makeNameField(const QString& name, QWidget* parent);

// Wide: the groups in one row, with a flexible gap of at least `flexibleGap`
// before the last group when one is given. Narrow: lines of `narrowLines[i]`
// groups each, stacked. Re-arranged when the width crosses what the one row
// needs.
class TwoArrangements : public QWidget {
    Q_OBJECT
public:
    TwoArrangements(QList<QWidget*> groups, QList<int> narrowLines, std::optional<int> flexibleGap,
                    int rowSpacing, int stackedSpacing, QWidget* parent = nullptr);
    bool isWideForTesting() const { return m_wide; }
    // The width the one-row arrangement needs.
    int wideWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);

    QList<QWidget*> m_groups;
    QList<int> m_narrowLines;
    std::optional<int> m_gap;
    int m_rowSpacing, m_stackedSpacing;
    bool m_wide = true;
    QBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_lines; // the narrow arrangement's wrapping lines
};

// "Editing “name”. Save writes the changes back into that palette." and a
// small "Start Fresh" button.
class EditingLine : public QWidget {
    Q_OBJECT
public:
    EditingLine(std::function<void()> startFresh, QWidget* parent = nullptr);
    void setPaletteName(const QString& name);
    QLabel* textForTesting() const { return m_text; }
    QPushButton* startFreshButtonForTesting() const { return m_button; }

    static QString textFor(const QString& paletteName);

private:
    QLabel* m_text;
    QPushButton* m_button;
};

} // namespace tessik

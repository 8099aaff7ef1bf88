#pragma once

// The ordered list of readout formats: one row per format the list names
// (name, a sample of the current colour, a remove button), rows reordered by
// dragging, and "Add Format…" with the formats not yet listed, by group.
// Every edit writes the whole id list back to the preference at once.

#include <QListWidget>
#include <QWidget>

class QAbstractButton;
class QPushButton;

namespace tessik {

class AppState;

// The rows: a drop reports the move instead of moving items itself, so the
// list is rebuilt from the preference it writes.
class ReadoutRows final : public QListWidget {
    Q_OBJECT
public:
    explicit ReadoutRows(QWidget* parent = nullptr);
    // The row a drop at this point goes before (the row count: the end).
    int destinationRow(const QPoint& position) const;

signals:
    void moveRequested(QList<int> sourceRows, int destinationRow);

protected:
    void dropEvent(QDropEvent* event) override;
};

class ReadoutList final : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutList(AppState& state, QWidget* parent = nullptr);

    ReadoutRows* rowsForTesting() const { return m_rows; }
    QPushButton* addButtonForTesting() const { return m_add; }
    // The remove button of a row.
    QAbstractButton* removeButtonForTesting(int row) const;
    QStringList rowTitlesForTesting() const;

    // Drags and the add menu end here.
    void move(const QList<int>& sourceRows, int destinationRow);
    void add(const QString& id);
    void remove(const QString& id);

    void refresh();

private:
    AppState& m_state;
    ReadoutRows* m_rows;
    QPushButton* m_add;
};

} // namespace tessik

#pragma once

// The list layout of the swatch pages: one row per colour with a small tile,
// its name (or the nearest CSS name), its value in the default copy format
// and a warning when it lies outside sRGB. Rows may be grouped under titled
// sections. The list's selection is the window model's swatch selection.
//
// A page may hold hundreds of thousands of colours: the rows are a model
// over the page's swatches, all one height, and a row's text is worked out
// when the row is first drawn or asked for, so showing a page costs the
// same whatever its length. Where the names part from each other is worked
// out off the main thread for a long page (ApartLater).

#include "MainWindow/Swatches/SwatchSelection.h"
#include "MainWindow/Swatches/SwatchSource.h"
#include "Palettes/History.h"
#include "Palettes/Palette.h"

#include "Foundation/CancelToken.h"
#include "Views/TextElision.h"

#include <QListView>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QMenu;

namespace tessik {

class AppState;
class MainWindowModel;

struct SwatchTableGroup {
    QString id;
    std::optional<QString> title; // none: the rows without a header
    SwatchArray entries;
    bool operator==(const SwatchTableGroup&) const = default;

    // None for a palette without sub-palettes (a flat list); else its own
    // swatches untitled (only when there are some), then one titled group per
    // direct sub-palette. Deeper palettes get no group.
    static std::optional<QList<SwatchTableGroup>> palette(const Palette& palette);
    static QList<SwatchTableGroup> dates(const QList<History::DateGroup>& groups);
};

// What one row says, worked out without a widget.
struct SwatchRowText {
    QString name;
    bool placeholder = false; // "Untitled": drawn fainter
    // Where the name parts from the other rows' names: a long name gives way
    // where it agrees with them.
    TextElision::Apart apart;
    QString value;
    bool outsideSRGB = false;
};

class SwatchRows;

class SwatchList final : public QListView {
    Q_OBJECT
public:
    static constexpr int swatchIDRole = Qt::UserRole + 1;
    static constexpr int headerRole = Qt::UserRole + 2;
    static inline const QString gamutHelp = QStringLiteral("Outside the sRGB gamut");

    SwatchList(AppState& state, MainWindowModel& model, QWidget* parent = nullptr);
    ~SwatchList() override;

    // `swatches` is everything the page shows, in page order: the context menu
    // and the current-colour update resolve ids against it, also for swatches
    // of deeper palettes that have no row.
    void setContent(const SwatchArray& swatches, bool showsNames,
                    const std::optional<QList<SwatchTableGroup>>& groups, const SwatchSource& source);
    const SwatchArray& swatches() const { return m_swatches; }

    // Fills the context menu for the swatches it applies to (page order);
    // the swatch selection menu unless set otherwise.
    std::function<void(QMenu& menu, const QList<Swatch>& swatches)> fillContextMenu;

    SwatchRowText rowText(const Swatch& swatch) const;
    // The row's text, worked out on first use; none for a header.
    const SwatchRowText* rowTextAt(int row) const;
    // The rows, headers included.
    int count() const;
    // The swatch of a row; none for a header.
    const Swatch* swatchAt(int row) const;
    // A header's title; none for a swatch's row.
    std::optional<QString> headerAt(int row) const;
    bool isRowSelected(int row) const;
    // The row's name as its column draws it.
    QString shownNameAtForTesting(int row) const;
    // How many rows' texts were worked out so far.
    qsizetype knownTextsForTesting() const { return qsizetype(m_texts.size()); }
    int rowOf(const QUuid& id) const;
    // The swatches a context menu at this row applies to: the selection when
    // the row is selected, else the row alone.
    QList<Swatch> menuTargets(int row) const;

public slots:
    // Reached by the Edit menu's Copy and Select All through the focus.
    void copy();
    void selectAll() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class SwatchRows;
    // A row: a swatch of the flat list or of a group, or a group's header.
    struct Row {
        qint32 group = -1;     // none for a flat list
        qint32 entry = -1;     // none for a header
        qint32 textIndex = -1; // among the rows with text, for their apart
    };

    // Row `row` (in range): made for a flat list, kept for a grouped one.
    Row rowAt(int row) const;
    void rebuild();
    // The rows' texts are worked out again (the default format changed).
    void forgetTexts();
    void startApart();
    void selectionFromList();
    void selectionFromModel();
    void currentFollowsSelection();
    void selectionChangedReaction();

    AppState& m_state;
    MainWindowModel& m_model;
    SwatchArray m_swatches;
    bool m_showsNames = true;
    SwatchSource m_source = SwatchSource::history();
    std::optional<QList<SwatchTableGroup>> m_groups;
    SwatchRows* m_rowModel;
    std::vector<Row> m_rows;                                // a grouped list's rows; none for a flat list
    mutable std::unordered_map<int, SwatchRowText> m_texts; // rows drawn or asked for so far
    QList<TextElision::Apart> m_aparts;                     // per row with text, once worked out
    CancelToken m_apartCancel;
    bool m_syncing = false;
    QSet<QUuid> m_focusedSelection; // the selection the list last took the focus for
    QUuid m_keptCurrent;            // the current row's swatch while the rows are made again
    SwatchSelection m_selection;
};

} // namespace tessik

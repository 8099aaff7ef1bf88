#pragma once

// The grid layout of a palette page: the page palette's own swatches, then
// one titled section per direct sub-palette, in one scroll area. Tiles are
// placed by SwatchGridLayout and only those in view are painted, so large
// palettes scroll smoothly. Clicks, the marquee and the selection keys go to
// the page's selection logic; a tile can be dragged (the whole selection
// when it is selected) and takes drops of swatches and colour text.

#include "Foundation/CancelToken.h"
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "Palettes/Palette.h"
#include "Views/PaintedAccessibility.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QPainter;

namespace tessik {

class AppState;
class MainWindowModel;
class SwatchDragStarter;
class SwatchGridSelection;
class SwatchGridTiles;
struct SwatchDrag;

class SwatchGrid : public QAbstractScrollArea, public PaintedElementSource {
    Q_OBJECT
public:
    using Section = SwatchGridSection;

    SwatchGrid(AppState& state, MainWindowModel& model, SwatchGridSelection& selection,
               QWidget* parent = nullptr);
    ~SwatchGrid() override;

    // The page palette's own section and one per direct sub-palette;
    // `all` is every swatch of the tree, depth first.
    void setPalette(const Palette& palette);
    void setSections(const QUuid& rootID, const QList<Section>& sections, const SwatchArray& all);
    // Changes the sections in place and lays them out again, for a page that
    // knows what changed: the grid holds the only copy of its sections, so a
    // tile put into one section copies nothing of the others.
    void editSections(const std::function<void(QList<Section>&)>& edit, const SwatchArray& all);

    void setDragStarterForTesting(SwatchDragStarter* starter); // null: the desktop's drag
    // Sections of sub-palettes carry an "open" button; the recent picks'
    // days do not, and their tiles take no drops.
    void setOpensSections(bool opens) {
        m_opensSections = opens;
        viewport()->update();
    }
    void setTakesDrops(bool takes);
    const QList<Section>& sections() const { return m_sections; }
    // Replaces the tile's context menu (the swatch actions menu), for the swatches it acts on.
    void setContextMenuHandler(std::function<void(const QList<Swatch>&, const QPoint& globalPos)> handler) {
        m_contextMenu = std::move(handler);
    }

    const SwatchGridLayout& gridLayoutForTesting() const { return m_layout; }
    // Tile frames in content coordinates, as the selection sees them.
    const QHash<QUuid, QRectF>& frames() const;
    // Where a swatch's tile is in viewport coordinates (for tests and drags).
    std::optional<QRectF> tileInViewportForTesting(const QUuid& id) const;
    std::optional<Swatch> swatchAt(const QPoint& viewportPos) const;

    // Applies a drop on the tile at `viewportPos`; true when the library changed.
    bool dropAt(const QPoint& viewportPos, const SwatchDrag& drag);
    // A drop on the grid's empty space is the page's: asked whether it would
    // take the data (`apply` false) and to take it (`apply` true).
    std::function<bool(const QMimeData& data, bool apply)> pageDrop;

    // The section headers and tiles in view, for screen readers.
    QList<PaintedElement> accessibleElements() const override;

    // How many tiles the last paint drew.
    qsizetype lastPaintedTilesForTesting() const { return m_lastPainted; }
    // What the tiles share between paints.
    const SwatchGridTiles& keptTilesForTesting() const { return *m_tiles; }

public slots:
    // Reached by the Edit menu's Copy and Select All through the focus.
    void copy();
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The grid holds the keyboard: the tile the arrow keys go on from is
    // ringed, or the whole grid while no tile is chosen.
    void paintKeyboardMark(QPainter& painter, double offset) const;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A press soon after a click on the same spot arrives as a double
    // click; it is a press all the same, so selecting a tile and at once
    // dragging it still starts the drag.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    // The frames are worked out when the selection needs them (a marquee, a
    // selection key), not on every layout: a new pick would else place every tile.
    void updateFrames() const;
    void updateScrollBars();
    QPointF toContent(const QPoint& viewportPos) const;
    const Swatch* swatchOf(const SwatchGridLayout::Cell& cell) const;
    void startDrag(const Swatch& swatch);
    void scrollToAnchor();
    // Compares the captions of the long sections a paint asked for, off the main thread.
    void compareCaptionsLater();

    AppState& m_state;
    MainWindowModel& m_model;
    SwatchGridSelection& m_selection;
    SwatchDragStarter* m_dragStarter = nullptr;
    bool m_opensSections = true;
    std::function<void(const QList<Swatch>&, const QPoint&)> m_contextMenu;

    QUuid m_rootID;
    QList<Section> m_sections;
    SwatchArray m_all;
    SwatchGridLayout m_layout;
    mutable QHash<QUuid, QRectF> m_frames;
    mutable bool m_framesStale = true;
    qsizetype m_lastPainted = 0;
    std::unique_ptr<SwatchGridTiles> m_tiles;
    CancelToken m_captionsCancel; // the captions' comparisons, dropped with the grid

    // A press on a tile becomes a click on release, or a drag once it moves far enough.
    struct Press {
        QPoint at;
        std::optional<Swatch> swatch;
        std::optional<qsizetype> header;
        bool dragging = false;
    };
    std::optional<Press> m_press;
};

} // namespace tessik

#pragma once

// The arithmetic of the swatch grid, without widgets: whether a page shows
// the grid or the list, the tile size for a width and zoom, and where every
// section header and tile of a palette page goes. Positions come from a
// formula per section, so a palette of any size is laid out in time
// proportional to its sections, and a scrolled window asks only for the
// tiles it can see. Coordinates are the scroll content's, y downwards.

#include "MainWindow/MainWindowModel.h"
#include "Palettes/Palette.h"
#include "Views/TextElision.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

namespace SwatchGridRules {
// Pages narrower than this always show the list.
inline constexpr double listBelowWidth = 440;
inline constexpr double unmeasuredTile = 72;
inline constexpr double minimumTile = 32;
inline constexpr double maximumTile = 240;

bool showsList(double pageWidth, SwatchLayout layout);
// The tile side for a grid `width` points wide (0 or less: not measured yet).
double tileSize(double width, double zoom);
} // namespace SwatchGridRules

// One section of a palette page: the page palette's own swatches or a
// direct sub-palette's.
struct SwatchGridSection {
    QUuid paletteID;
    std::optional<QString> title; // none for the page palette's own swatches
    SwatchArray swatches;
    // Drawn fainter after the title (the recent picks' count of a day).
    QString detail;
    // Where each swatch's caption parts from the others of the section, so
    // long captions that start alike stay told apart. Worked out when a
    // caption is first asked for after the swatches may have changed, so
    // only sections that are drawn cost anything; `captionsFor` shares the
    // storage of the swatches it was worked out for, so a section that an
    // edit left alone is known unchanged at little cost.
    // Only captions that do not fit need it: the widest caption's width is
    // kept too (a bound for unnamed swatches' hex), so a section whose
    // captions all fit (the recent picks' hex at most tile sizes) costs a
    // look at its names.
    // A section longer than ApartLater::atOnceMost is neither measured
    // whole nor compared on the main thread: its captions are measured as
    // they are shown, and where they part is asked of the grid (`wanted`),
    // which compares them off the main thread (`pending`) and hands the
    // result to takeCaptionsApart(); the captions are elided plainly meanwhile.
    enum class CaptionsWork { none, wanted, pending };
    mutable QList<TextElision::Apart> captionsApart = {};
    mutable SwatchArray captionsFor = {};
    mutable CaptionsWork captionsWork = CaptionsWork::none;
    mutable bool captionsChecked = false;
    mutable double widestCaption = 0;
    // Whether a swatch's caption shows whole at `fitsWidth`, by its id with
    // the name and colour it was measured for: a caption shown whole asks
    // nothing of the others, and a new pick measures only its own.
    struct CaptionFit {
        QString name;
        ColorValue color;
        bool fits = false;
    };
    mutable QHash<QUuid, CaptionFit> captionFits = {};
    mutable double fitsWidth = -1;

    // For the caption of swatch `index` in a caption `width` wide.
    TextElision::Apart captionApart(qsizetype index, double width) const;
    bool captionShownWhole(const Swatch& swatch, double width) const;
    void swatchesMayHaveChanged() { captionsChecked = false; }
    // Where the captions of `swatches` part, worked out elsewhere: kept
    // when the section still shows those swatches.
    void takeCaptionsApart(const SwatchArray& of, QList<TextElision::Apart> aparts) const;
};

class SwatchGridLayout {
public:
    static constexpr double padding = 20;        // around the whole content
    static constexpr double sectionSpacing = 20; // between sections
    static constexpr double headerSpacing = 10;  // between a header and its grid
    static constexpr double gap = 12;            // between columns and between rows
    static constexpr double captionSpacing = 6;  // between a tile and its caption

    struct SectionInput {
        QUuid paletteID;
        std::optional<QString> title; // none for the page palette's own section
        qsizetype count = 0;
    };
    struct Metrics {
        double headerHeight = 20;
        double captionHeight = 14;
    };

    struct Section {
        QUuid paletteID;
        std::optional<QString> title;
        qsizetype count = 0;
        qsizetype first = 0; // index of its first swatch across all sections
        QRectF header;       // empty without title
        QRectF grid;         // where its tiles go
        int columns = 1;
        double tile = SwatchGridRules::unmeasuredTile;
    };

    struct Cell {
        qsizetype section = -1;
        qsizetype index = -1; // within the section
        bool operator==(const Cell&) const = default;
    };

    SwatchGridLayout() = default;
    // `viewportWidth` is the scroll area's visible width; 0 or less lays the
    // tiles out at the unmeasured size.
    SwatchGridLayout(const QList<SectionInput>& sections, double viewportWidth, double zoom, Metrics metrics);
    SwatchGridLayout(const QList<SwatchGridSection>& sections, double viewportWidth, double zoom,
                     Metrics metrics);
    // Header and caption heights from the application's fonts.
    static Metrics fontMetrics();

    const QList<Section>& sections() const { return m_sections; }
    QSizeF contentSize() const { return m_size; }
    double cellHeight(const Section& section) const {
        return section.tile + captionSpacing + m_metrics.captionHeight;
    }

    QRectF cellRect(qsizetype section, qsizetype index) const; // tile and caption: the hit area
    QRectF tileRect(qsizetype section, qsizetype index) const;
    QRectF captionRect(qsizetype section, qsizetype index) const;
    // The cell under a content point, if any (the gaps belong to no cell).
    std::optional<Cell> cellAt(const QPointF& point) const;
    // The cells that meet `area`, in reading order: one range per section.
    struct Range {
        qsizetype section;
        qsizetype begin;
        qsizetype end; // exclusive
    };
    QList<Range> visible(const QRectF& area) const;
    // The section whose header contains the point.
    std::optional<qsizetype> headerAt(const QPointF& point) const;
    // The "open" button at the right end of a section header.
    static QRectF openButton(const QRectF& header);
    static constexpr double openIconSize = 14;

private:
    QList<Section> m_sections;
    QSizeF m_size;
    Metrics m_metrics;
};

} // namespace tessik

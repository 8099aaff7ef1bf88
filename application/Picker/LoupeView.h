#pragma once

// The magnifier that follows the cursor during a loupe pick. It only draws:
// the pick session creates one per pick, moves it between the overlays and
// across the screen, writes the fields below after every sample and then
// calls update() (and layoutBand() after changing `scale` or `chromeBand`).
// Moving it to another overlay is setParent() on that overlay's content view
// followed by show(), since Qt hides a widget that changes parent.
//
// Drawn by hand: a rounded lens of the captured pixels enlarged without
// smoothing, the pixel grid, the box of sampled pixels, a readout pill, and a
// chrome band whose sheen turns as the loupe moves.

#include "Color/ColorValue.h"
#include "Picker/LoupeLayers.h"
#include "Picker/LoupeShadow.h"
#include "Picker/SampledRegion.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <optional>
#include <tuple>

class QPainter;

namespace tessik {

class LoupeView : public QWidget {
    Q_OBJECT
public:
    // The colours that follow the appearance.
    struct Palette {
        QColor pill, pillBorder, text, chipBorder, grid, shadow;
        static const Palette dark;
        static const Palette light;
    };

    // 244 × 244 at the origin, the size for scale 1; transparent for the
    // mouse, so clicks and moves reach the overlay under it.
    explicit LoupeView(QWidget* parent = nullptr);

    double scale = 1;                    // size of the whole loupe; the lens is 180 × scale
    std::optional<SampledRegion> region; // the latest capture
    double zoom = 8;                     // one captured pixel is scale × zoom wide
    int aperture = 1;                    // side of the sampled box, in pixels
    bool showGrid = true;
    QString readout;                        // text of the pill
    QString secondaryReadout;               // held for the session, not drawn
    QString tokenReadout;                   // held for the session, not drawn
    bool tokenExact = true;                 // held for the session, not drawn
    std::optional<ColorValue> currentColor; // the pill's leading chip
    bool isFrozen = false;                  // "Frozen" instead of the picked chips
    bool outOfGamut = false;                // held for the session, not drawn
    QList<ColorValue> pickedColors;         // the last six are shown as chips
    bool readoutAtTop = false;              // pill at the top of the lens
    bool chromeBand = true;

    // Brings the band up to date after a change of scale or chromeBand:
    // turns its sheen to the angle of the current origin.
    void layoutBand();

    // Dark when the widget's window colour is dark, else light.
    Palette loupePalette() const;

    // Everything the view shows, painted into any device (the painter's
    // device's pixel ratio sets the hairline's width). On a raster device
    // with no transform of its own the frame comes from cached device-pixel
    // layers and only the lens is drawn anew; anywhere else every part is
    // drawn with the painter (paintPlain), the same picture.
    void paintLoupe(QPainter& painter) const;
    void paintPlain(QPainter& painter) const;

    // The readout as the pill shows it: cut with an ellipsis to the room
    // left by the chips or the "Frozen" capsule.
    QString visibleReadoutForTesting() const;

    // The sheen: the angle it turns to, and the angle shown now (it gets
    // there over 0.35 s, easing out).
    double sheenTargetAngleForTesting() const { return m_sheenTarget; }
    double sheenAngle() const;
    bool isSheenTurningForTesting() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PillPlan {
        QFont readoutFont, frozenFont;
        QRectF pill, capsule, textRect;
        int chipCount = 0;
        QString text;
    };
    PillPlan planPill() const;
    void paintLayered(QPainter& painter, double ratio) const;
    void drawLens(QPainter& painter, const Palette& colours) const;
    void drawGridAndBox(QPainter& painter, const Palette& colours, double ratio) const;
    void strokeApertureBox(QPainter& painter) const;
    void drawMarksLayer(QPainter& painter, const Palette& colours, double ratio) const;
    void drawPillLayer(QPainter& painter, const Palette& colours, double ratio) const;
    // `body`: the pill's fill and border as device pixels at `bodyAt`, in
    // place of drawing them.
    void paintPill(QPainter& painter, const Palette& colours, const PillPlan& plan,
                   const QImage* body = nullptr, QPointF bodyAt = {}) const;
    static void paintPillBody(QPainter& painter, const Palette& colours, const QRectF& pill);
    void drawPill(QPainter& painter, const Palette& colours) const;
    void drawBand(QPainter& painter) const;
    void turnSheen();

    double m_sheenTarget = 0;
    QVariantAnimation m_turn;
    struct GridKey {
        double unit = 0;
        QPointF origin;
        QRectF lens;
        QRgb colour = 0;
        double ratio = 0;
        bool operator==(const GridKey&) const = default;
    };
    mutable QImage m_gridLayer;
    mutable GridKey m_gridKey;
    mutable QImage m_plateShadow;
    mutable std::tuple<double, double, double, QRgb> m_plateShadowKey{}; // scale, band, ratio, colour
    mutable loupe::LoupeLayers m_layers;
    mutable QImage m_lensBuffer; // the lens's pixels of the frame being painted

    // Layers of device pixels over the lens, kept while what they show holds.
    struct MarksKey {
        double unit = 0;
        QPointF origin;
        double scale = 0;
        QRgb gridColour = 0; // 0: no grid
        int aperture = 0;
        double ratio = 0;
        bool operator==(const MarksKey&) const = default;
    };
    mutable QImage m_marks; // the grid and the aperture box
    mutable loupe::LayerMemory m_marksMemory;
    mutable QPointF m_marksOrigin;
    mutable MarksKey m_marksKey;
    struct PillKey {
        QString readout;
        std::optional<ColorValue> current;
        QList<ColorValue> chips;
        bool frozen = false;
        bool atTop = false;
        double scale = 0;
        double ratio = 0;
        QFont font;
        std::array<QRgb, 4> colours{};
        bool operator==(const PillKey&) const = default;
    };
    mutable QImage m_pill; // the readout pill with its shadow
    struct BodyKey {
        QRectF narrow; // at its fraction of a device pixel
        double ratio = 0;
        QRgb fill = 0, border = 0;
        bool operator==(const BodyKey&) const = default;
    };
    mutable QImage m_pillBody; // the pill's fill and border, to be stretched
    mutable BodyKey m_pillBodyKey;
    mutable QPointF m_pillOrigin;
    mutable PillKey m_pillKey;
    mutable QImage m_pillShadow;
    mutable loupe::StretchedShadow m_pillShadows;
    mutable std::tuple<double, double, double, double> m_pillShadowKey{}; // width, blur, ratio
};

} // namespace tessik

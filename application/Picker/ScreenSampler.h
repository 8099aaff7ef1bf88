#pragma once

#include "Picker/SampledRegion.h"
#include "Platform/ScreenCapture.h"
#include "Settings/AppSettingsTypes.h"

#include <QDateTime>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tessik {

class Clock;

// Where a capture of radius r around a point lands, in device pixels of the
// display: the source rectangle from the display's top left (pushed inside
// the display near its edges) and the point's pixel within it. Positions and
// sizes are multiples of the rounded scale on displays of scale 2 and more.
struct CaptureGeometry {
    QRect source;
    QPoint center;
};
CaptureGeometry captureGeometry(const QPointF& point, const QRect& frame, double scale, int radius);

// A screen as the sampler looks it up under a point.
struct SamplerScreen {
    QString id;
    QRect frame;
    double scale = 1.0;
};

// Turns the pixels around a screen point into a sampled region. Keeps the
// capture service's content (displays, our windows, the snapshots) for up to
// 30 s; while an excluded window is unknown to the service it refreshes about
// once a second and skips the frames in between.
class ScreenSampler {
public:
    // Without arguments: the shared capture service, the system clock and
    // the Qt screen under the point.
    explicit ScreenSampler(ScreenCapture* capture = nullptr, const Clock* clock = nullptr);

    // Window numbers every capture leaves out: the pick overlays and the
    // heads-up panel add theirs while they are shown.
    static QSet<quint32>& excludedWindowIDs();

    // Reloads the content. Returns the service's error on failure.
    std::optional<QString> refreshContent();

    struct Capture {
        std::optional<SampledRegion> region; // nothing for a skipped frame or no display
        std::optional<QString> error;        // the capture service's failure
    };
    // `point` in global device-independent pixels; `radius` in device pixels.
    Capture capture(const QPointF& point, int radius, ProfileOverride profile, bool withExact);

    // The display of the last refresh with that id, or null.
    const CaptureDisplay* display(const QString& id) const;

    // How the screen under a point is found (tests replace it).
    std::function<std::optional<SamplerScreen>(const QPointF&)> screenAt;

private:
    ScreenCapture& m_capture;
    const Clock& m_clock;
    std::map<QString, CaptureDisplay> m_displays;
    QSet<quint32> m_ourWindows;
    QDateTime m_lastContentRefresh;
    QSet<quint32> m_refreshedFor;
    ShareableContent m_content;
};

} // namespace tessik

/*
 * Captures a small square of device pixels around a screen point and packs it into a
 * SampledRegion. Each capture looks up the screen, decides whether the cached display list and
 * window set still serve, refreshes them if not, works out the source rectangle and then asks the
 * capture service for one or two images. The cache is shared between refreshContent, display and
 * capture, while the set of excluded windows is shared by all samplers.
 */
#include "ScreenSampler.h"

#include "Foundation/Clock.h"
#include "Platform/ColorBridging.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

// The geometry is in device-independent pixels, the unit captureGeometry expects before it
// multiplies by the scale.
std::optional<SamplerScreen> qtScreenAt(const QPointF& point) {
    QScreen* screen = screenContaining(point);
    if (!screen) return std::nullopt;
    return SamplerScreen{screenID(screen), screen->geometry(), screen->devicePixelRatio()};
}

} // namespace

// Example with scale 2, radius 10 and a 1000-wide frame at x 0: side is 22. For x = 100, px is
// 200, the origin 190 and the centre column 10. For x = 999, px is 1998, the origin is held at
// 1978 and the centre column moves to 20, so it still names the requested pixel.
CaptureGeometry captureGeometry(const QPointF& p, const QRect& frame, double s, int r) {
    const int px = int(std::floor(s * (p.x() - frame.x())));
    const int py = int(std::floor(s * (p.y() - frame.y())));
    const int W = int(s * frame.width());
    const int H = int(s * frame.height());
    // k divides everything below, so a scale that rounds to 0 has to become 1. A scale of 1.5
    // rounds to 2.
    int k = int(std::lround(s));
    if (k < 2) k = 1;
    const int side = k * ((2 * r + k) / k);
    const int x0 = k * ((px - r) / k);
    const int y0 = k * ((py - r) / k);
    const int maxX = k * ((W - side) / k);
    const int maxY = k * ((H - side) / k);
    // On a display narrower than the square the origin stays at 0, and the size is cut to the
    // display below.
    const int ox = maxX < 0 ? 0 : std::min(maxX, std::max(x0, 0));
    const int oy = maxY < 0 ? 0 : std::min(maxY, std::max(y0, 0));
    const int cw = std::min(k * (W / k), side);
    const int ch = std::min(k * (H / k), side);
    return CaptureGeometry{QRect(ox, oy, cw, ch), QPoint(px - ox, py - oy)};
}

// Both services are kept as references and must outlive the sampler. The epoch timestamp makes the
// content count as long expired until the first refresh.
ScreenSampler::ScreenSampler(ScreenCapture* capture, const Clock* clock)
    : screenAt(qtScreenAt), m_capture(capture ? *capture : ScreenCapture::shared()),
      m_clock(clock ? *clock : SystemClock::shared()),
      m_lastContentRefresh(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) {}

QSet<quint32>& ScreenSampler::excludedWindowIDs() {
    static QSet<quint32> ids;
    return ids;
}

// A failure returns before the timestamp and the display map are replaced, so a later capture that
// finds the content stale tries again.
std::optional<QString> ScreenSampler::refreshContent() {
    ScreenCapture::ContentResult result = m_capture.content(excludedWindowIDs(), &m_content);
    if (!result.content) return result.error;
    m_content = std::move(*result.content);
    m_displays.clear();
    for (const CaptureDisplay& display : m_content.displays)
        m_displays[display.id] = display;
    m_ourWindows = m_content.ourWindows;
    m_lastContentRefresh = m_clock.now();
    return std::nullopt;
}

const CaptureDisplay* ScreenSampler::display(const QString& id) const {
    const auto it = m_displays.find(id);
    return it == m_displays.end() ? nullptr : &it->second;
}

ScreenSampler::Capture ScreenSampler::capture(const QPointF& point, int radius, ProfileOverride profile,
                                              bool withExact) {
    const std::optional<SamplerScreen> screen = screenAt ? screenAt(point) : std::nullopt;
    if (!screen || screen->id.isEmpty()) return {};

    const QSet<quint32> excluded = excludedWindowIDs();
    QSet<quint32> known = m_ourWindows;
    // Measured before a possible refresh and not recomputed, so the later check also sees the age
    // this call started with.
    const double age = m_lastContentRefresh.msecsTo(m_clock.now()) / 1000.0;
    const auto allKnown = [&] {
        return std::all_of(excluded.begin(), excluded.end(), [&](quint32 n) { return known.contains(n); });
    };

    // With an unknown excluded window, content fetched 0.4 s ago for the same set is reused, while
    // at 1.2 s, or once the set has changed, it is fetched again. Without the remembered set,
    // every frame would refresh.
    const bool cached =
        m_displays.count(screen->id) && age <= 30 && (allKnown() || (m_refreshedFor == excluded && age <= 1));
    if (!cached) {
        if (std::optional<QString> error = refreshContent()) return {std::nullopt, error};
        m_refreshedFor = excluded;
        known = m_ourWindows;
    }

    const CaptureDisplay* display = this->display(screen->id);
    if (!display) return {};
    // An own window the service cannot leave out yet: skip the frame rather
    // than show it, until the content is at least a second old.
    if (!allKnown() && age < 1) return {};

    const CaptureGeometry geometry = captureGeometry(point, screen->frame, screen->scale, radius);
    // The display's own profile: Display P3 on a wide-gamut display, whose
    // in-gamut colours then come byte-exact from a second sRGB capture.
    CaptureColorSpace space = CaptureColorSpace::displayP3;
    if (profile == ProfileOverride::sRGB) space = CaptureColorSpace::sRGB;
    if (profile == ProfileOverride::display) space = m_capture.displaySpace(*display);
    const bool makeExact =
        profile == ProfileOverride::display && withExact && space != CaptureColorSpace::sRGB;

    ScreenCapture::ImageResult main = m_capture.capture(*display, geometry.source, space, excluded);
    if (!main.image) return {std::nullopt, main.error};
    std::optional<QImage> exact;
    if (makeExact) {
        // The same source rectangle gives both images the same pixel coordinates, which
        // centerColor relies on. If this second capture fails, the first image is dropped too.
        ScreenCapture::ImageResult second =
            m_capture.capture(*display, geometry.source, CaptureColorSpace::sRGB, excluded);
        if (!second.image) return {std::nullopt, second.error};
        exact = std::move(second.image);
    }

    SampledRegion region;
    region.image = std::move(*main.image);
    region.center = geometry.center;
    region.scale = screen->scale;
    region.colorSpace = space == CaptureColorSpace::sRGB ? ColorProfile::sRGB : ColorProfile::displayP3;
    region.screen = screen->id;
    region.exact = std::move(exact);

    return {std::move(region), std::nullopt};
}

} // namespace tessik

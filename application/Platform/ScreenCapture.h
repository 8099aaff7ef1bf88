#pragma once

// Reading the screen's pixels for the loupe. X11 cannot leave our own windows
// out of a capture, so the content of every screen is taken as a snapshot
// while none of our excluded windows is on screen, and captures crop from
// that snapshot. The interface keeps the shape of a capture service that can
// exclude windows, and the test double honours the excluded set.

#include <QImage>
#include <QRect>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessik {

// One display as the capture service knows it.
struct CaptureDisplay {
    QString id;         // the screen's id (its output name)
    QRect frame;        // global geometry in device-independent pixels
    double scale = 1.0; // device pixels per device-independent pixel
    // The whole display in device pixels, Format_RGB32; shared between copies.
    std::shared_ptr<const QImage> snapshot;
};

// The displays and this process's windows, as of one refresh.
struct ShareableContent {
    std::vector<CaptureDisplay> displays;
    QSet<quint32> ourWindows; // window numbers the service knows as ours
};

enum class CaptureColorSpace { sRGB, displayP3 };

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    struct ContentResult {
        std::optional<ShareableContent> content;
        QString error; // set when content is missing
    };
    // Reloads the displays. `previous` is the content of the last refresh:
    // while one of the `excluded` windows is on screen its snapshots are kept,
    // since a new one would show our own windows.
    virtual ContentResult content(const QSet<quint32>& excluded, const ShareableContent* previous) = 0;

    struct ImageResult {
        std::optional<QImage> image;
        QString error;
    };
    // The device-pixel rectangle `source` (from the display's top left) of one
    // display, leaving out the `excluded` windows, in the given colour space.
    virtual ImageResult capture(const CaptureDisplay& display, const QRect& source, CaptureColorSpace space,
                                const QSet<quint32>& excluded);

    // The colour space a display's own pixels are in. X11 screens carry no
    // colour profile, so their pixels are taken as sRGB.
    virtual CaptureColorSpace displaySpace(const CaptureDisplay&) const { return CaptureColorSpace::sRGB; }

    static ScreenCapture& shared();
    static void setSharedForTesting(ScreenCapture* override);
};

// The pixels of an sRGB image re-expressed as Display P3 components, 8 bits
// each (the screens carry no colour profile, so their pixels are sRGB).
QImage convertSRGBToDisplayP3(const QImage& image);

} // namespace tessik

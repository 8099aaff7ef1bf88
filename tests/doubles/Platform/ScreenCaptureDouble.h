#pragma once

#include "Platform/ScreenCapture.h"

#include <QColor>

namespace tessik {

// Test double: displays with scripted snapshots, own windows painted over the
// captures unless excluded, scripted failures, and a record of the calls.
class ScreenCaptureDouble final : public ScreenCapture {
public:
    struct Window {
        quint32 number = 0;
        QString displayID;
        QRect rect; // device pixels from the display's top left
        QColor color;
    };
    struct Call {
        QString displayID;
        QRect source;
        CaptureColorSpace space = CaptureColorSpace::sRGB;
        QSet<quint32> excluded;
    };

    std::vector<CaptureDisplay> displays;
    std::vector<Window> windows;
    QSet<quint32> knownWindows;        // what content() reports as ours
    bool knowsExcludedWindows = false; // also report every excluded window as known
    QString contentError;              // content() fails with it when set
    QString captureError;              // capture() fails with it when set
    CaptureColorSpace nativeSpace = CaptureColorSpace::displayP3; // a wide-gamut display
    int contentCalls = 0;
    std::vector<Call> captures;

    // A display whose snapshot is filled with one colour.
    static CaptureDisplay display(const QString& id, const QRect& frame, double scale, const QColor& fill);

    ContentResult content(const QSet<quint32>& excluded, const ShareableContent* previous) override;
    CaptureColorSpace displaySpace(const CaptureDisplay&) const override { return nativeSpace; }
    ImageResult capture(const CaptureDisplay& display, const QRect& source, CaptureColorSpace space,
                        const QSet<quint32>& excluded) override;
};

} // namespace tessik

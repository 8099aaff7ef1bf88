#pragma once

// What a loupe pick needs of the desktop beyond its own windows: the pointer
// (read with device-pixel precision, moved by device pixels), and the
// system screenshot interface and window stacking, which X11 does not
// expose: there the screenshot interface is never seen and no own window
// needs restacking.

#include <QPointF>
#include <QtGlobal>

#include <vector>

namespace tessik {

// An own titled window and the foreign window stacked just above it.
struct CoveredWindow {
    quint32 own = 0;
    quint32 foreign = 0;
};

class PickDesktop {
public:
    virtual ~PickDesktop() = default;
    // The pointer in global device-independent pixels (fractional on
    // screens with more than one device pixel per unit).
    virtual QPointF cursorPosition() = 0;
    // Moves the pointer by device pixels (y grows downwards).
    virtual void moveCursorBy(int dx, int dy) = 0;
    // Whether the system screenshot interface covers most of a screen.
    virtual bool screenshotUIVisible() = 0;
    virtual std::vector<CoveredWindow> windowsAndWhatCoversThem() = 0;
    virtual void orderBelow(quint32 own, quint32 foreign) = 0;

    static PickDesktop& shared();
    static void setShared(PickDesktop* override);
};

// Scripted pointer and answers, for tests.
class FakePickDesktop final : public PickDesktop {
public:
    QPointF cursor;
    bool screenshotUI = false;
    std::vector<CoveredWindow> covered;
    std::vector<CoveredWindow> ordered;
    double scale = 1.0; // device pixels per unit where the pointer is

    QPointF cursorPosition() override { return cursor; }
    void moveCursorBy(int dx, int dy) override { cursor += QPointF(dx / scale, dy / scale); }
    bool screenshotUIVisible() override { return screenshotUI; }
    std::vector<CoveredWindow> windowsAndWhatCoversThem() override { return covered; }
    void orderBelow(quint32 own, quint32 foreign) override { ordered.push_back({own, foreign}); }
};

} // namespace tessik

#pragma once

// The first window measures text and loads the image-format plugins (its
// icons are drawn through the SVG image plug-in) on the main thread: reading
// the font configuration and opening the plugins are most of what building
// the window's content costs before its first frame. Both are thread-safe
// and shared with the main thread, so two workers do them while the launch
// goes on; the main thread then finds them ready, or waits where it would
// have done the work.

#include <QThread>
#include <memory>

namespace tessik {

class GraphicsWarmup final {
public:
    // Starts the workers; needs the application object (the fonts come from
    // its platform). Nothing is shown or changed: only caches are filled.
    GraphicsWarmup();
    // Waits for the workers: they must be done before the application object goes.
    ~GraphicsWarmup();
    GraphicsWarmup(const GraphicsWarmup&) = delete;
    GraphicsWarmup& operator=(const GraphicsWarmup&) = delete;

private:
    std::unique_ptr<QThread> m_fonts;
    std::unique_ptr<QThread> m_images;
};

} // namespace tessik

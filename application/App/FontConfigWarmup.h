#pragma once

// Reading the font configuration (fontconfig's XML files and caches) is the
// largest part of the first text a window measures, and it needs no
// application object: a worker reads it while the application object is
// built, so the font database Qt fills later finds it loaded.

#include <thread>

namespace tessik {

class FontConfigWarmup final {
public:
    // Starts the worker. Nothing is shown or changed: fontconfig keeps the
    // configuration it reads as the process's current one.
    FontConfigWarmup();
    // Waits for the worker.
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

private:
    std::thread m_worker;
};

} // namespace tessik

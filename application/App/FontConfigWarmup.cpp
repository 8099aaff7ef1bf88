#include "App/FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>

namespace tessik {

FontConfigWarmup::FontConfigWarmup() {
    m_worker = std::thread([] {
        pthread_setname_np(pthread_self(), "fontconfig");
        // Loading the current configuration is safe beside other threads: a
        // caller that comes meanwhile loads its own and the first one kept wins.
        FcInit();
    });
}

FontConfigWarmup::~FontConfigWarmup() {
    if (m_worker.joinable()) m_worker.join();
}

} // namespace tessik

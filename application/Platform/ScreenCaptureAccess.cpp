/*
 * Answers both permission questions with yes, without asking anyone, through one shared object
 * that a test can replace; the replacement is not owned and must outlive its use.
 */
#include "ScreenCaptureAccess.h"

namespace tessik {
namespace {

class X11ScreenCaptureAccess : public ScreenCaptureAccess {
public:
    bool preflight() override { return true; }
    bool request() override { return true; }
};

ScreenCaptureAccess* sharedOverride = nullptr;

} // namespace

ScreenCaptureAccess& ScreenCaptureAccess::shared() {
    if (sharedOverride) return *sharedOverride;
    static X11ScreenCaptureAccess system;
    return system;
}

void ScreenCaptureAccess::setSharedForTesting(ScreenCaptureAccess* override) {
    sharedOverride = override;
}

} // namespace tessik

/*
 * Scripts the access check and the request: preflight only reads the flag, while a request is
 * counted and may turn it on.
 */
#pragma once

#include "Platform/ScreenCaptureAccess.h"

namespace tessik {

class FakeScreenCaptureAccess : public ScreenCaptureAccess {
public:
    bool granted = true;
    bool grantOnRequest = false;
    int requests = 0;
    bool preflight() override { return granted; }
    bool request() override {
        ++requests;
        if (grantOnRequest) granted = true;
        return granted;
    }
};

} // namespace tessik

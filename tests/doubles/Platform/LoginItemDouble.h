#pragma once

#include "Platform/LoginItem.h"

#include <optional>

namespace tessik {

// Test double: remembers the calls and fails them on request.
class LoginItemDouble final : public LoginItem {
public:
    void registerApp() override {
        ++registerCalls;
        if (failure) throw LoginItemError(*failure);
        registered = true;
    }
    void unregisterApp() override {
        ++unregisterCalls;
        if (failure) throw LoginItemError(*failure);
        registered = false;
    }

    bool registered = false;
    int registerCalls = 0;
    int unregisterCalls = 0;
    // When set, every call fails with this description.
    std::optional<std::string> failure;
};

} // namespace tessik

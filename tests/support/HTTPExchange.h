#pragma once

// One HTTP exchange run to its end in a test, checking on the way that the
// completion never runs before send returns.

#include "Platform/HTTPClient.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <optional>

namespace tessik::testing {

inline std::optional<HTTPClient::Answer> exchange(HTTPClient& client, const HTTPClient::Request& request,
                                                  int waitMilliseconds = 10000) {
    std::optional<HTTPClient::Answer> result;
    bool returned = false;
    client.send(request, [&](const HTTPClient::Answer& answer) {
        EXPECT_TRUE(returned) << "answered before send returned";
        EXPECT_FALSE(result.has_value()) << "answered twice";
        result = answer;
    });
    returned = true;
    waitUntil([&] { return result.has_value(); }, waitMilliseconds);
    return result;
}

} // namespace tessik::testing

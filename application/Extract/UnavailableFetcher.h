#pragma once

// A website fetcher for builds without one: every fetch fails, on a later
// turn of the event loop, with a message that says so.

#include "Extract/WebsiteFetching.h"

namespace tessik {

WebsiteFetcher unavailableWebsiteFetcher();

} // namespace tessik

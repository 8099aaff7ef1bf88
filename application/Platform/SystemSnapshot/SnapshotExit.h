#pragma once

// How tessik-snapshot ends, shared by the helper and the program that reads
// its exit status. Only `image` comes with output. Status 1 is left to
// whatever ends the process without saying why (the web engine calls exit(1)
// itself on some start-up failures), so it never names a reason.

namespace tessik::SnapshotExit {

enum Status : int {
    image = 0,
    unexplained = 1,
    malformedRequest = 2,
    // Run as root with the web engine's sandbox on: the engine refuses to
    // start, and the helper never turns the sandbox off on its own.
    sandboxAsRoot = 3,
    // The web engine failed while starting (its process is missing, …).
    engineDidNotStart = 4,
    // The page's first load failed (no connection, refused, blocked, …).
    pageDidNotLoad = 5,
    // The page's first load did not finish within the race.
    timedOut = 6,
    // The page's renderer process ended before the image was taken.
    rendererCrashed = 7,
    // The engine goes past the guarding proxy: the route proof that starts
    // the page's navigation did not reach the proxy, within its own short
    // time or before the engine was done with it (the page is then not
    // loaded at all), or the page's document came without the proxy being
    // asked for it (it is not drawn).
    unguarded = 8,
};

} // namespace tessik::SnapshotExit

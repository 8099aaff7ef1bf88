#pragma once

// Tells the makers' web service once per installation that the app was
// installed: a POST of {"version", "os"} to "/installed", repeated at each
// launch until a 2xx answer settles it. Silent in every failure, also when
// the network module is missing.

#include <QByteArray>
#include <QUrl>
#include <functional>

namespace tessik {

class HTTPClient;
class UserDefaults;

namespace InstallPing {

// The endpoint, a build setting (tests point it at a local server).
QUrl url();

// The compact JSON body.
QByteArray body(const QString& version, const QString& osVersion);

// "major.minor" of an operating-system version text ("15.0.1" -> "15.0", "12" -> "12.0").
QString majorMinor(const QString& version);

// Runs once per launch: marks the ping owed on the first launch, and while it
// is owed sends it in the background; a 2xx answer removes "installPingPending".
// Records that the notification is owed (what a first launch does first).
void markPending(UserDefaults& defaults);
// The exchange goes through `client`, or the network module's when none is
// given. `finished` (tests) runs on the main thread once it is over.
void run(UserDefaults& defaults, bool isFirstLaunch, const QUrl& endpoint = url(),
         HTTPClient* client = nullptr, std::function<void()> finished = {});

} // namespace InstallPing
} // namespace tessik

#pragma once

// A later launch shows only the tray icon. On a desktop with no tray host
// (neither an XEmbed tray nor a StatusNotifier host) the icon has no place
// and the user would see nothing: when no host has appeared a few seconds
// after the launch, the library window opens. A host that appears meanwhile
// ends the wait. So does a pick begun meanwhile (the pick hot key, a "pick"
// command): the user has found the program, and a window opening over the
// pick would take its keys and pointer, or, after it, the focus the pick
// hands back to the application it was made for.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tessik {

class DebounceTimer;
class TrayHost;

class NoTrayFallback : public QObject {
    Q_OBJECT
public:
    static constexpr int waitMilliseconds = 4000;

    // `openWindow` runs once, at the end of a wait nothing ended.
    NoTrayFallback(TrayHost& host, std::unique_ptr<DebounceTimer> deadline, std::function<void()> openWindow,
                   QObject* parent = nullptr);
    ~NoTrayFallback() override;

    // Whether a launch on this Qt platform has a desktop to show a window on
    // (not the offscreen or minimal platform of a run without a display).
    static bool appliesTo(const QString& platformName);

    // Starts the wait, unless a tray host is running already.
    void start();
    bool isWaiting() const;
    // A pick has begun: the program has been found, no window is to open.
    void pickBegan();

private:
    void deadlinePassed();

    TrayHost& m_host;
    std::unique_ptr<DebounceTimer> m_deadline;
    std::function<void()> m_openWindow;
    bool m_pickBegan = false;
};

} // namespace tessik

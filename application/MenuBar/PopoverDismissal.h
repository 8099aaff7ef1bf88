#pragma once

// What closes the open popover and where it hands activation back, decided
// apart from any window so that tests can drive it without a display.
//
// On X11 Qt reports a window's loss of focus about 100 ms late (it waits for
// a focus-in that would follow at once, to dodge flicker). The panel that
// closed a moment ago can therefore make the application "inactive" just
// after a new panel has opened and even after that one has the focus; taken
// at its word, the new panel would close at once and a click on the tray
// icon would seem lost. A deactivation closes the panel only when the panel
// has held the display's focus since it opened and the focus, asked of the
// display at that moment, is in none of our windows.

#include "Platform/Workspace.h"

#include <optional>

namespace tessik {

class PopoverDismissal {
public:
    // The panel has just been shown: it has not had the focus yet.
    void opened() { m_hadFocus = false; }
    // The display's focus arrived in the panel's own window.
    void panelTookFocus() { m_hadFocus = true; }
    bool hasHadFocus() const { return m_hadFocus; }

    // Whether the application turning inactive closes the panel. `focusIsOurs`
    // says whether the display's focus is in one of our windows now; none
    // where the display can't be asked (then the application's state is taken
    // at its word).
    bool closesOnDeactivation(std::optional<bool> focusIsOurs) const;

    // The application to hand activation back to when the panel closes: the
    // one in front when it opened, unless that is this application itself.
    static std::optional<RunningApplication> previousApp(const std::optional<RunningApplication>& frontmost);

    // What the hand-back after a closing depends on.
    struct Closing {
        bool hadPrevious = false;             // an application to hand back to was noted at the opening
        bool wasActive = false;               // this application was active when the panel closed
        bool otherWindowCanTakeFocus = false; // a titled window of ours is there to take the focus
        bool popoverOpenAgain = false;        // a new popover opened before the hand-back came due
    };
    // Whether the closing hands activation back: not when another application
    // took it (that one has it already), not when a window of ours takes it,
    // and not when the user has opened the popover again meanwhile, which
    // the hand-back would otherwise take the focus from.
    static bool handsBack(const Closing& closing);

private:
    bool m_hadFocus = false;
};

} // namespace tessik

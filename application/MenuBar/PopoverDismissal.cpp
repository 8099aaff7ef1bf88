#include "PopoverDismissal.h"

namespace tessik {

bool PopoverDismissal::closesOnDeactivation(std::optional<bool> focusIsOurs) const {
    // Left over from before the opening: the panel never had the focus to lose.
    if (!m_hadFocus) return false;
    // Superseded: the focus is back in a window of ours (this panel or another).
    return !focusIsOurs.value_or(false);
}

std::optional<RunningApplication>
PopoverDismissal::previousApp(const std::optional<RunningApplication>& frontmost) {
    if (!frontmost || frontmost->bundleID == ownBundleID()) return std::nullopt;
    return frontmost;
}

bool PopoverDismissal::handsBack(const Closing& closing) {
    return closing.hadPrevious && closing.wasActive && !closing.otherWindowCanTakeFocus &&
           !closing.popoverOpenAgain;
}

} // namespace tessik

#include "Views/ApplicationStyle.h"

#include "Views/DestructiveMenuStyle.h"
#include "Views/LegibleControlsStyle.h"
#include "Views/ToolbarExtensionIconStyle.h"

namespace tessik {

QStyle* makeApplicationStyle() {
    return new DestructiveMenuStyle(new LegibleControlsStyle(new ToolbarExtensionIconStyle));
}

} // namespace tessik

#pragma once

// The style the whole application draws with: the desktop's own, with
// destructive menu items in red, control edges and cut texts that can be
// read, and toolbar overflow icons fetched only when drawn. The program
// installs it at start; tests and the gallery that look at widgets install it too.

class QStyle;

namespace tessik {

// A new style (the caller, usually QApplication::setStyle, takes ownership).
QStyle* makeApplicationStyle();

} // namespace tessik

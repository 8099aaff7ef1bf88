#pragma once

// What the program writes holds valid Unicode. A lone surrogate can reach a
// writer (a JSON file's "\ud800" reads into one, a field cut by units makes
// one); JSON readers, UTF-8 encoders and UTF-16 readers refuse it, so the
// library's rule for what enters (NameBound) and every writer put U+FFFD in
// its place.

#include <QString>

namespace tessik::ValidUnicode {

// The text with every lone surrogate replaced by U+FFFD; pairs stay.
QString text(QString text);

// Control characters no name means: the C0 controls but the tab and the
// line breaks (which a name's rule makes spaces), DEL, and the C1 controls
// but NEL (a line break). A terminal or an editor may take one for a
// command (ESC, U+009B) and a reader of a binary file for its end (NUL).
// Every entry of names drops them (NameBound), as the binary exports do.
inline bool isNameControl(char16_t u) {
    return (u < 0x20 && u != 0x09 && (u < 0x0A || u > 0x0D)) || (u >= 0x7F && u <= 0x9F && u != 0x85);
}
// The text as a name that goes into a binary file: without them, and each
// line break (a CR LF pair, or any other: NEL, VT, FF, LS, PS) a space.
QString withoutNameControls(QString text);

// The longest start of the text no longer than `units` UTF-16 units that
// ends between two user-perceived characters, so a cut name keeps whole
// letters with their accents, emoji and flags. When even the first such
// character is longer, the cut falls between two code points instead.
// Files with a length cap take the names they can hold this way.
QString cut(const QString& text, qsizetype units);
// The longest end of the text no longer than `units` units that starts
// where a user-perceived character starts; only the end is read (and, in a
// run of flags, the run).
QString lastPart(const QString& text, qsizetype units);

} // namespace tessik::ValidUnicode

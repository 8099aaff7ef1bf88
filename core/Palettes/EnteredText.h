#pragma once

// What a person types, pastes or sends as a name or a note once it is
// entered: one rule for every field's commit and every bridge route.

#include "Palettes/NameBound.h"

namespace tessik::NameBound {

// What a name typed, pasted or sent comes to once it is entered: held to the
// rule at `most` (cut()), then without the white space at either end. White
// space is Unicode's White_Space, which QChar::isSpace tests: spaces of every
// width, the tab and the line breaks (a name's breaks are spaces by then).
// The cut comes first, as in a field, which holds what comes in at its bound
// before anything is committed: a text gives the same name whether typed,
// pasted or sent whole through the bridge. Only as much of a long text is
// read as the cut needs.
QString entered(const QString& text, qsizetype most = maximumLength);
// The same for a note: cutNote(), then trimmed alike (its inner line breaks stay).
QString enteredNote(const QString& text, qsizetype most = maximumNoteLength);

} // namespace tessik::NameBound

#pragma once

// What a view shows of a note. Notes come from synced files, imports and
// the bridge at any length, and a text widget lays out a paragraph whole
// (a label for its size, a text editor for its count of lines), so a note
// of megabytes held the program for minutes. A view shows the start of a
// long note, and an editor holds no more of it than it lays out at once.

#include "Palettes/NameBound.h"

#include <QString>

namespace tessik::NoteText {

// The note's first `lines` lines, and no more than `characters` units of
// them, cut between user-perceived characters, with an ellipsis when
// anything was left out. Only that start is read.
QString excerpt(const QString& note, qsizetype lines, qsizetype characters);
// The note's start on one line, each line break a space: no more than
// `characters` units, with an ellipsis when cut.
QString oneLine(const QString& note, qsizetype characters);

// The most of a note an editor holds, in UTF-16 units: the bound the
// library keeps notes to where they come in, which an editor still lays out
// at once, even in colour emoji.
inline constexpr qsizetype mostEdited = NameBound::maximumNoteLength;
// What an editor holds of the note: the note itself, or its start.
QString editable(const QString& note);
// Said beside an editor that holds only the start of the note (a change
// keeps only what it holds); empty when it holds the whole note.
QString cutSentence(const QString& note);

} // namespace tessik::NoteText

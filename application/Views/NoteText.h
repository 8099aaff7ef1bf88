#pragma once

// What a view shows of a note. Notes come from synced files, imports and
// the bridge at any length, and a text widget lays out a paragraph whole
// (a label for its size, a text editor for its count of lines), so a note
// of megabytes held the program for minutes. A view shows the start of a
// long note; an editor holds the whole note, which the library keeps within
// what it lays out at once (NameBound::maximumNoteLength).

#include <QString>

namespace tessik::NoteText {

// The note's first `lines` lines, and no more than `characters` units of
// them, cut between user-perceived characters, with an ellipsis when
// anything was left out. Only that start is read.
QString excerpt(const QString& note, qsizetype lines, qsizetype characters);
// The note's start on one line, each line break a space: no more than
// `characters` units, with an ellipsis when cut.
QString oneLine(const QString& note, qsizetype characters);

} // namespace tessik::NoteText

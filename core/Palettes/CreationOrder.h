#pragma once

// The order in which palettes were made, which the order of the library
// follows. A palette's creation time follows the clock, and the clock can be
// set back (by hand, by the network); the order it was made in cannot. Each
// palette made gets a creation order (Palette::createdOrder, from
// Palette::nextCreatedOrder) above every one given or seen before, in
// microseconds since the epoch where the clock allows.

#include "Palettes/Palette.h"

#include <QList>
#include <QtGlobal>

namespace tessik::CreationOrder {

// Palettes made from now on order after these (read from disk, where a
// clock ahead of the one now may have given their order). Safe from any thread.
void noteCreated(const QList<Palette>& palettes);

// Whether the palette carries a creation order a clock could have given
// (within the years 1 to 9999). One outside, read from a file that someone
// else wrote (the largest 64-bit number, say), counts as none: a palette
// made after it could not be given a larger one.
bool hasOrder(const Palette& palette);

// Where the palette's making puts it: its creation order, or for a file
// written without one (or with one no clock gives) its creation time, in
// the same microseconds.
qint64 key(const Palette& palette);

} // namespace tessik::CreationOrder

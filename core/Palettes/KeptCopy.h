#pragma once

// A record kept beside another version of itself rather than lost: the
// program's own version of a palette or custom format whose file another
// computer or program changed meanwhile, the version a stopped save or
// delete left aside, or a palette deleted here that was changed on disk.
// What the user is told names `copyName`, which is the name the library
// holds it under (NameBound::copyName).

#include "Formats/ColorFormat.h"

#include <QString>
#include <vector>

namespace tessik {

struct KeptCopy {
    enum class Why {
        // The file changed on disk while the program had changes to it not
        // saved yet: `name` shows the version on disk, `copyName` the program's own.
        changedOnDisk,
        // Found at start-up where a save or delete stopped by a kill left it:
        // another version than the file beside it (`name`), kept as `copyName`.
        foundAtStart,
        // A palette deleted here that was changed on disk: kept, as the
        // version on disk, instead of deleted (`copyName` is its name too).
        deleteRefused,
    };
    QString file;          // the file the other version came from
    QString name;          // the record's name in the version in place
    QString copyName;      // the name the other version is kept under
    bool isFormat = false; // a custom format, not a palette
    Why why = Why::changedOnDisk;
    bool operator==(const KeptCopy&) const = default;
};

// Two versions of the list of custom formats meeting: `joining` merged into
// `inPlace`. A format `inPlace` lacks joins it as it is; one it holds as it
// is adds nothing; one it holds otherwise joins as a copy of its own, under
// a fresh id and NameBound::copyName, so neither version is lost. With
// `base`, the list both versions came from, a format only one side changed
// takes that side's version in its place instead.
struct JoinedFormats {
    std::vector<ColorFormat> formats; // the list as it stands now
    std::vector<ColorFormat> added;   // what joined it, in order, copies included
    struct Copy {
        ColorFormat inPlace; // the version that kept its place
        ColorFormat copy;    // the other, as it joined
    };
    std::vector<Copy> copies;
};
JoinedFormats joinFormats(std::vector<ColorFormat> inPlace, const std::vector<ColorFormat>& joining,
                          const std::vector<ColorFormat>* base = nullptr);

} // namespace tessik

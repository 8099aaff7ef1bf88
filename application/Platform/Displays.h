#pragma once

// The connected screens as the colour settings list them: name, colour
// profile and scale. X11 screens carry a profile only when a colour manager
// has put one on the root window (the `_ICC_PROFILE` properties); otherwise
// there is none. The double lists whatever a test gives it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tessik {

struct DisplayInfo {
    QString name;
    std::optional<QString> profileName; // the profile's own description, when there is one
    double scale = 1.0;                 // device pixels per device-independent pixel
    bool operator==(const DisplayInfo&) const = default;
};

class Displays {
public:
    virtual ~Displays() = default;
    // The screens in the platform's order, read afresh on every call.
    virtual QList<DisplayInfo> screens() const = 0;

    static Displays& shared();
    static void setSharedForTesting(Displays* override); // nullptr restores the system's

    // The description an ICC profile carries (its "desc" tag, version 2 or
    // 4 form); nothing when the bytes hold none. Never reads past the data.
    static std::optional<QString> profileDescription(const QByteArray& icc);
};

} // namespace tessik

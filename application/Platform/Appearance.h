#pragma once

#include "Settings/AppSettingsTypes.h"

#include <QList>

class QPalette;

namespace tessik {

// Applies the chosen appearance to the whole application.
class Appearance {
public:
    virtual ~Appearance();
    virtual void apply(AppAppearance appearance) = 0;
};

// Through Qt's palette: light and dark get a palette of their own; system
// sets none, so the desktop's theme decides. Does nothing before the
// application object exists.
class QtAppearance final : public Appearance {
public:
    void apply(AppAppearance appearance) override;

    static QPalette lightPalette();
    static QPalette darkPalette();
};

// Test double: records what was applied, in order.
class AppearanceDouble final : public Appearance {
public:
    void apply(AppAppearance appearance) override { applied.append(appearance); }
    QList<AppAppearance> applied;
};

} // namespace tessik

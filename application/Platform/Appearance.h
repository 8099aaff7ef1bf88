#pragma once

#include <QList>

class QPalette;

namespace tessik {

// Which palette the application asks for; the desktop decides under `system`.
enum class ColorScheme { system, light, dark };

// Applies the chosen appearance to the whole application.
class Appearance {
public:
    virtual ~Appearance();
    virtual void apply(ColorScheme appearance) = 0;
};

// Through Qt's palette: light and dark get a palette of their own; system
// sets none, so the desktop's theme decides. Does nothing before the
// application object exists.
class QtAppearance final : public Appearance {
public:
    void apply(ColorScheme appearance) override;

    static QPalette lightPalette();
    static QPalette darkPalette();
};

// Test double: records what was applied, in order.
class AppearanceDouble final : public Appearance {
public:
    void apply(ColorScheme appearance) override { applied.append(appearance); }
    QList<ColorScheme> applied;
};

} // namespace tessik

#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessik {

// A keyboard shortcut as stored in the preferences: a virtual key code and a
// word of modifier flags. The codes and flag bits are the ones the preference
// files have always held (8 is C, 2 is D; the flags below), so files written
// on any system stay readable; the platform backends translate them.
struct KeyCombo {
    // Modifier flag bits. On Linux command is Ctrl, option is Alt and control
    // is Super, the way Qt maps the same keys.
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t allModifiers = shift | control | option | command;

    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;

    // "Ctrl+Alt+C": the held modifiers by their Linux names, then the key's
    // name. Bits other than the four flags are not shown.
    QString displayString() const;

    // Name of a key code: the special keys first, then the letter, digit and
    // punctuation keys, else "Key " and the code in decimal.
    static QString keyName(std::uint16_t keyCode);

    // The four flags as the classic hot-key mask (command 0x100, shift 0x200,
    // option 0x800, control 0x1000); other bits add nothing.
    std::uint32_t carbonModifiersForTesting() const;

    // Compact JSON object {"keyCode":…,"modifiers":…}.
    QByteArray toJson() const;
    // Both members are required, must be whole numbers in range ("keyCode"
    // 0…65535, "modifiers" non-negative); anything else gives nothing.
    static std::optional<KeyCombo> fromJson(const QByteArray& json);

    // Translation from Qt's key events, for recording a shortcut: the key code
    // of a Qt key (nothing for keys without one) and the flags of Qt modifiers.
    static std::optional<std::uint16_t> keyCodeForQtKey(int qtKey);
    static std::uint64_t modifiersForQt(Qt::KeyboardModifiers qtModifiers);
};

std::size_t qHash(const KeyCombo& combo, std::size_t seed = 0) noexcept;

} // namespace tessik

template <> struct std::hash<tessik::KeyCombo> {
    std::size_t operator()(const tessik::KeyCombo& combo) const noexcept { return tessik::qHash(combo); }
};

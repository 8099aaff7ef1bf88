#pragma once

// A colour that may be missing, used as a std::optional<ColorValue> is, but
// kept outside its owner. A swatch holds the colour it had before an edit in
// one, and few swatches ever have one: eight bytes in every swatch rather
// than 48 keep a big library smaller in memory, and quicker to read in.

#include "Color/ColorValue.h"

#include <memory>
#include <optional>

namespace tessik {

class OptionalColor {
public:
    OptionalColor() noexcept = default;
    OptionalColor(std::nullopt_t) noexcept {}
    OptionalColor(const ColorValue& color) : m_color(std::make_unique<ColorValue>(color)) {}
    OptionalColor(const OptionalColor& other) : m_color(copy(other)) {}
    OptionalColor(OptionalColor&&) noexcept = default;
    OptionalColor& operator=(const OptionalColor& other) {
        if (this != &other) m_color = copy(other);
        return *this;
    }
    OptionalColor& operator=(OptionalColor&&) noexcept = default;
    OptionalColor& operator=(const ColorValue& color) {
        if (m_color)
            *m_color = color;
        else
            m_color = std::make_unique<ColorValue>(color);
        return *this;
    }
    OptionalColor& operator=(std::nullopt_t) noexcept {
        m_color.reset();
        return *this;
    }

    bool has_value() const noexcept { return m_color != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const ColorValue& operator*() const { return *m_color; }
    const ColorValue* operator->() const { return m_color.get(); }
    void reset() noexcept { m_color.reset(); }
    operator std::optional<ColorValue>() const { return m_color ? std::optional(*m_color) : std::nullopt; }

    friend bool operator==(const OptionalColor& a, const OptionalColor& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const OptionalColor& a, const ColorValue& b) { return a.has_value() && *a == b; }

private:
    static std::unique_ptr<ColorValue> copy(const OptionalColor& other) {
        return other.m_color ? std::make_unique<ColorValue>(*other.m_color) : nullptr;
    }

    std::unique_ptr<ColorValue> m_color;
};

} // namespace tessik

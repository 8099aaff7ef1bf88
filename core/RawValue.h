#pragma once

// String-valued enumerations store their raw value; reading one back is an
// exact, case-sensitive match against the raw value of every case.

#include <QString>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>

namespace tessik {

// `toRawValue` of the enumeration is found next to the type.
template <typename Cases>
auto caseWithRawValue(const Cases& cases, const QString& raw)
    -> std::optional<std::decay_t<decltype(*std::begin(cases))>> {
    for (auto value : cases)
        if (toRawValue(value) == raw) return value;
    return std::nullopt;
}

template <typename Enum>
std::optional<Enum> caseWithRawValue(std::initializer_list<Enum> cases, const QString& raw) {
    return caseWithRawValue<std::initializer_list<Enum>>(cases, raw);
}

} // namespace tessik

#pragma once

// View-local state: one value for the life of the view that owns the holder,
// with a signal when it changes. Hover flags, shown flags, search texts and
// "Copied" marks live in these; a child or helper can be handed the holder
// itself as a two-way binding.

#include <QObject>
#include <concepts>
#include <utility>

namespace tessik {

class UIStateBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

template <typename Value> class UIState final : public UIStateBase {
public:
    explicit UIState(Value initial = Value(), QObject* parent = nullptr)
        : UIStateBase(parent), m_value(std::move(initial)) {}

    const Value& value() const { return m_value; }
    const Value& operator*() const { return m_value; }

    // Emits changed() when the value differs (always, for types without ==).
    void set(Value value) {
        if constexpr (std::equality_comparable<Value>) {
            if (value == m_value) return;
        }
        m_value = std::move(value);
        emit changed();
    }
    UIState& operator=(Value value) {
        set(std::move(value));
        return *this;
    }

private:
    Value m_value;
};

} // namespace tessik

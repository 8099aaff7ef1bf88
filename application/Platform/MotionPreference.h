#pragma once

// Whether the desktop asks applications to reduce motion.

namespace tessik {

class MotionPreference {
public:
    virtual ~MotionPreference() = default;
    virtual bool reduceMotion() const = 0;

    // The desktop's setting (read once, through the settings portal);
    // false when the desktop says nothing.
    static MotionPreference& shared();
    static void setSharedForTesting(MotionPreference* override); // tests install a double; nullptr restores
};

// Test double.
class FixedMotionPreference final : public MotionPreference {
public:
    explicit FixedMotionPreference(bool reduce = false) : reduce(reduce) {}
    bool reduceMotion() const override { return reduce; }
    bool reduce;
};

} // namespace tessik

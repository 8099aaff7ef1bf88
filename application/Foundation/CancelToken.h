#pragma once

// The one way work off the main thread is told to stop: a flag shared by the
// work and whoever may drop it (copies share the flag), set on the main
// thread and read anywhere, between the work's steps. A token may be a part
// of a larger one (an extraction of the sheet's, a read of an import's): the
// whole being set sets its parts, a part being set leaves the whole alone.
// The program's end sets every token at once.

#include <atomic>
#include <functional>
#include <memory>

namespace tessik {

class CancelToken {
public:
    CancelToken() : m_node(std::make_shared<Node>()) {}
    void set() const { m_node->flag.store(true); }
    // Set by set(), by the set() of the token this one is a part of, or by
    // the program's end.
    bool isSet() const { return m_node->anySet() || programEnding(); }
    // isSet as a function, for work that asks one.
    std::function<bool()> check() const {
        return [node = m_node] { return node->anySet() || programEnding(); };
    }
    // A token of its own for a part of this work, which a newer part can
    // replace: setting it leaves this one alone, setting this one sets it.
    CancelToken part() const;

    // Every token reads as set from now on: the program is ending.
    static void endProgram();
    static bool programEnding();

private:
    struct Node {
        mutable std::atomic_bool flag{false};
        std::shared_ptr<const Node> whole;
        bool anySet() const {
            for (const Node* node = this; node; node = node->whole.get())
                if (node->flag.load()) return true;
            return false;
        }
    };
    explicit CancelToken(std::shared_ptr<Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<Node> m_node;
};

} // namespace tessik

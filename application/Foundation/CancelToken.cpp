#include "Foundation/CancelToken.h"

namespace tessik {
namespace {

std::atomic_bool ending{false};

} // namespace

CancelToken CancelToken::part() const {
    auto node = std::make_shared<Node>();
    node->whole = m_node;
    return CancelToken(std::move(node));
}

void CancelToken::endProgram() {
    ending.store(true);
}

bool CancelToken::programEnding() {
    return ending.load();
}

} // namespace tessik

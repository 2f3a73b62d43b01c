#pragma once
// The detecting forwarders of the capabilities (TNodeGeometry, TNodeHandDrawing, ...): a
// capability template over a kind's node class TNode answers a question with TNode's member of
// the question's name when TNode has one that takes the question's arguments (without the node)
// and gives a result the question's answer takes; otherwise with the interface's default.
#include <type_traits>
#include <utility>

class CNode;

namespace node_forward {
// For decltype: whether fnCall takes the arguments and its result converts to R.
template <class R, class F, class... A>
std::is_invocable_r<R, F, A...> Takes(const F&, A&&...);
// Takes only a pointer to one of CNode's own members: lookup through a kind's class found the
// name in CNode, not in the kind.
template <class R, class... A>
std::true_type MemberOfCNode(R (CNode::*)(A...));
template <class R, class... A>
std::true_type MemberOfCNode(R (CNode::*)(A...) const);
} // namespace node_forward

// The body of a capability template's function Name returning R, in a template over TNode that
// has a static N(node) giving the node as a TNode: the member KindName of TNode called with the
// arguments, or Base::Name(node, arguments) when TNode has no such member. A member CNode itself
// declares does not count: CNode's calls of those names go through the descriptor and would
// call back here.
#define SYLVA_FORWARD_TO_KIND(R, Base, Name, KindName, Node, ...)                                            \
    auto fnCall = [](auto& kind, auto&&... args) -> decltype(kind.KindName(std::forward<decltype(args)>(args)...)) { \
        return kind.KindName(std::forward<decltype(args)>(args)...);                                         \
    };                                                                                                       \
    auto fnInCNode = [](auto* pKind)                                                                         \
        -> decltype(node_forward::MemberOfCNode(&std::remove_pointer_t<decltype(pKind)>::KindName)) {        \
        return {};                                                                                           \
    };                                                                                                       \
    if constexpr (decltype(node_forward::Takes<R>(fnCall, N(Node), ##__VA_ARGS__))::value &&                 \
                  !std::is_invocable_v<decltype(fnInCNode), TNode*>)                                         \
        return static_cast<R>(fnCall(N(Node), ##__VA_ARGS__));                                               \
    else                                                                                                     \
        return Base::Name(Node, ##__VA_ARGS__);

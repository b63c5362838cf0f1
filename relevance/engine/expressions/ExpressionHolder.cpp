// Listing the nodes of an expression and taking them down with the arena.
#include "relevance/engine/expressions/ExpressionHolder.h"

void ExpressionHolder::Register(Expression& node) {
    nodes.Push(&node);
    root = &node;
}

void ExpressionHolder::Clear() {
    if (root != nullptr && (nodes.IsEmpty() || nodes.Top() != root)) root->~Expression();
    root = nullptr;
    while (!nodes.IsEmpty()) {
        Expression* node = nodes.Top();
        nodes.Pop();
        node->~Expression();
    }
    nodes.PopAll(); // gives back the heap room of a large tree
    arena.ReleaseAll();
}

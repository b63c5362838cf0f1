// StackOf<T>: a growing stack of T over a first block that its owner supplies (see StackBase).
// Entries never move; addresses stay valid until the entry is popped.
#pragma once

#include "foundation/core/stacks/StackBase.h"
#include "foundation/core/stacks/TypedStack.h"

template <class T>
class StackOf : public TypedStack<StackBase, T> {
public:
    // `firstBlock` must outlive the stack and be aligned for T.
    explicit StackOf(Data firstBlock) : TypedStack<StackBase, T>(firstBlock, sizeof(T)) {}
};

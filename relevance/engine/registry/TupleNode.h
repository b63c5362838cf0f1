// TupleNode: one link of a tuple value. A tuple of n members is a chain of n nodes, each holding
// the address of its member's value and the address of the rest: the next node, or after the
// last member the world value (inspector-built tuples leave it null). A tuple value does not own
// its members.
#pragma once

struct TupleNode {
    const void* first = nullptr;
    const void* rest = nullptr;

    // Sets both addresses.
    void PointTo(const void* member, const void* restValue) {
        first = member;
        rest = restValue;
    }
};

// The address of member `index` (from 0) of the tuple starting at `node`: follows the rest
// address `index` times. Defined for indexes below the member count; a chain that ends early
// (a null node) gives null.
inline const void* TupleItem(unsigned long index, const TupleNode* node) {
    for (; index > 0 && node != nullptr; --index)
        node = static_cast<const TupleNode*>(node->rest);
    return node != nullptr ? node->first : nullptr;
}

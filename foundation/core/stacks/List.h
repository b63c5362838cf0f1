// List: an intrusive doubly linked list of ListNodes. The list does not own its nodes. Loops
// (List::Loop) registered on it stay valid while nodes are added and removed under them.
#pragma once

#include "foundation/core/stacks/ListNode.h"
#include "foundation/core/stacks/Sequence.h"

#include <cstdint>

class List : public Sequence<List, ListNode> {
public:
    List() = default;
    // Forgets the nodes still linked (they end unlinked, untouched otherwise) and detaches the
    // loops still registered.
    ~List();

    // Each Add links `node`, first taking it out of any list that holds it. The positions that
    // name another node or a loop throw NotInThisList, changing nothing, when that node or loop
    // does not belong to this list.
    void Add(ListNode& node, BeforeStart);
    void Add(ListNode& node, AfterEnd);
    void Add(ListNode& node, Before, const ListNode& other);
    void Add(ListNode& node, After, const ListNode& other);
    // Before the loop's current node; without one, at the loop's position, so that the loop
    // does not visit the node.
    void Add(ListNode& node, Before, const Loop& loop);
    // After the loop's current node; without one, at the loop's position, so that the loop
    // visits the node next.
    void Add(ListNode& node, After, const Loop& loop);
    // Unlinks `node`; a node that this list does not hold is left alone.
    void Remove(ListNode& node);
    void RemoveAll();
    std::uint32_t Count() const;

    ListNode* First() const { return first; }
    ListNode* Last() const { return last; }
    bool IsEmpty() const { return first == nullptr; }

private:
    void Link(ListNode& node, ListNode* previous, ListNode* next);
    void Unlink(ListNode& node);
    void RequireMember(const ListNode& node) const;
    void RequireMember(const Loop& loop) const;

    ListNode* first = nullptr;
    ListNode* last = nullptr;
};

// List: linking and unlinking nodes, telling the registered loops first.
#include "foundation/core/stacks/List.h"

#include "foundation/core/stacks/StackExceptions.h"

ListNode::~ListNode() {
    if (list) list->Remove(*this);
}

List::~List() {
    // Clearing each node's list pointer keeps its destructor from calling Remove on a destroyed
    // list. The loops are detached afterwards by the Sequence base destructor.
    while (ListNode* node = first) {
        first = node->next;
        node->next = node->previous = nullptr;
        node->list = nullptr;
    }
    last = nullptr;
}

void List::Add(ListNode& node, BeforeStart) {
    Unlink(node);
    WillAdd(node, After{}, nullptr);
    Link(node, nullptr, first);
}

void List::Add(ListNode& node, AfterEnd) {
    Unlink(node);
    // A loop whose current node was removed from the end has a null pendingNext, which matches
    // here, so it visits the new node next.
    WillAdd(node, Before{}, nullptr);
    Link(node, last, nullptr);
}

// A node named as a position was linked through a non-const reference, so relinking its
// neighbours through it is sound.
void List::Add(ListNode& node, Before, const ListNode& other) {
    // Checked before Unlink, so that a throw leaves the node in its old list.
    RequireMember(other);
    // Going on would unlink the node and then link it to itself.
    if (&node == &other) return;
    Unlink(node);
    WillAdd(node, Before{}, &other);
    // other.previous is read only after Unlink, which changes it when the node already stood
    // directly before other.
    Link(node, other.previous, &const_cast<ListNode&>(other));
}

void List::Add(ListNode& node, After, const ListNode& other) {
    RequireMember(other);
    if (&node == &other) return;
    Unlink(node);
    WillAdd(node, After{}, &other);
    Link(node, &const_cast<ListNode&>(other), other.next);
}

void List::Add(ListNode& node, Before, const Loop& loop) {
    RequireMember(loop);
    if (const ListNode* current = loop.Current()) {
        Add(node, Before{}, *current);
    } else if (const ListNode* previous = loop.Previous()) {
        // Going through After makes the node the loop's pendingPrevious and leaves its pendingNext
        // alone, so the loop passes the node by.
        Add(node, After{}, *previous);
    } else {
        Add(node, BeforeStart{});
    }
}

void List::Add(ListNode& node, After, const Loop& loop) {
    RequireMember(loop);
    if (const ListNode* current = loop.Current()) {
        Add(node, After{}, *current);
    } else if (const ListNode* next = loop.Next()) {
        // Going through Before turns the loop's pendingNext into the node, so its next step lands
        // there.
        Add(node, Before{}, *next);
    } else {
        Add(node, AfterEnd{});
    }
}

void List::Remove(ListNode& node) {
    if (node.list != this) return;
    // The loops copy the node's neighbours, so they must be told before the links are cleared.
    WillRemove(node);
    (node.previous ? node.previous->next : first) = node.next;
    (node.next ? node.next->previous : last) = node.previous;
    node.next = node.previous = nullptr;
    node.list = nullptr;
}

void List::RemoveAll() {
    while (first)
        Remove(*first);
}

std::uint32_t List::Count() const {
    std::uint32_t count = 0;
    for (const ListNode* node = first; node; node = node->next)
        ++count;
    return count;
}

void List::Link(ListNode& node, ListNode* previous, ListNode* next) {
    node.previous = previous;
    node.next = next;
    node.list = this;
    (previous ? previous->next : first) = &node;
    (next ? next->previous : last) = &node;
}

void List::Unlink(ListNode& node) {
    // The holder may be another list; calling its Remove lets that list's own loops adjust.
    if (node.list) node.list->Remove(node);
}

void List::RequireMember(const ListNode& node) const {
    if (node.list != this) throw NotInThisList();
}

void List::RequireMember(const Loop& loop) const {
    if (loop.Owner() != this) throw NotInThisList();
}

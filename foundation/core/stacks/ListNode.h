// ListNode: the link that an object embeds (usually as its first base) to sit in a List. A node
// is in at most one list; destroying a linked node removes it from its list.
#pragma once

class List;

class ListNode {
public:
    ListNode() = default;
    ~ListNode();
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    ListNode* Next() const { return next; }
    ListNode* Previous() const { return previous; }
    // The list that holds the node; null when it is unlinked.
    List* Owner() const { return list; }
    bool IsLinked() const { return list != nullptr; }

private:
    friend class List;

    ListNode* next = nullptr;
    ListNode* previous = nullptr;
    List* list = nullptr;
};

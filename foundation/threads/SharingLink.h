// SharingLink: the thread-safe owner count behind SharingPtr and SharedUString. Every link of a
// group points to one heap block holding the count and the mutex that guards it; copying a link
// joins its group, destroying one leaves it, and the last to leave frees the block.
#pragma once

class SharingLink {
public:
    // A new group of one.
    SharingLink();
    SharingLink(const SharingLink& other);
    ~SharingLink();
    SharingLink& operator=(const SharingLink& other);

    void swap(SharingLink& other) noexcept;

    // Whether this link is the only member of its group. A snapshot: another member may be copied
    // or destroyed on another thread right after.
    bool Alone() const;

    // Drops this link from its group under the group's mutex and reports whether it was the last
    // member; the link then belongs to a new group of one. Testing and leaving in one step means
    // that of several owners leaving at once on different threads, exactly one is told it was
    // the last. When the link cannot get a new group (allocation failure) it throws and stays in
    // its group.
    bool Leave();

private:
    struct Block;
    Block* block_;
};

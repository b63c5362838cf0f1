// SharingLink: the thread-safe owner count behind SharingPtr and SharedUString. The links of a
// group share one atomic count, made when a group of one is first copied; copying a link joins
// its group, destroying one leaves it, and the last to leave frees the count.
#pragma once

class SharingLink {
public:
    // The tag of a link that belongs to no group yet: it holds no count block, counts as alone,
    // and a copy of it belongs to no group either. Only owners of nothing use it (a null
    // SharingPtr, a moved-from link), so that they need no allocation.
    struct NoGroup {};

    // A new group of one; nothing is allocated until the link is first copied.
    SharingLink();
    explicit SharingLink(NoGroup) noexcept : block_(nullptr) {}
    SharingLink(const SharingLink& other); // may allocate the count of a group of one
    // Takes over the other's membership; the other belongs to no group afterwards.
    SharingLink(SharingLink&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ~SharingLink();
    SharingLink& operator=(const SharingLink& other);
    SharingLink& operator=(SharingLink&& other) noexcept {
        SharingLink taken(static_cast<SharingLink&&>(other));
        swap(taken);
        return *this;
    }

    void swap(SharingLink& other) noexcept;

    // Whether this link is the only member of its group. A snapshot: another member may be copied
    // or destroyed on another thread right after.
    bool Alone() const;

    // Drops this link from its group in one atomic step and reports whether it was the last
    // member; the link then belongs to a new group of one. Testing and leaving in one step means
    // that of several owners leaving at once on different threads, exactly one is told it was
    // the last. It never allocates or throws: the new group gets its count when it is first
    // copied.
    bool Leave();

    // Leaves the group for good, as the destructor does, and reports whether this was the last
    // member; the link then belongs to no group. Never allocates.
    bool LeaveForGood() noexcept;

private:
    struct Block;
    Block* block_;
};

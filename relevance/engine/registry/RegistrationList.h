// RegistrationList<R> and RegistrationLink<R>: the type registry's lists of registration records
// of one kind. A record ends with its link; constructing the link appends the record to a list,
// destroying it takes the record out again. Either change clears the registry's validated flag,
// so that the next lookup relinks from the lists. Destroying a list unlinks what it still holds.
#pragma once

#include "foundation/core/stacks/ListOf.h"

#include <atomic>
#include <cstdint>

template <class R>
class RegistrationList;

template <class R>
class RegistrationLink : public ListLink<R> {
public:
    // Appends `record` at the end of `list`.
    RegistrationLink(R& record, RegistrationList<R>& list) : ListLink<R>(record) {
        list.Append(*this);
    }
    ~RegistrationLink() {
        // Only registration lists hold registration links.
        if (List* owner = this->Owner()) static_cast<RegistrationList<R>*>(owner)->Remove(*this);
    }
};

template <class R>
class RegistrationList : public ListOf<R> {
public:
    // `validated` is the owning registry's flag; it must outlive the list.
    explicit RegistrationList(std::atomic<bool>& validated) : validated(validated) {}
    ~RegistrationList() {
        this->RemoveAll();
        count = 0;
        validated = false;
    }

    void Append(RegistrationLink<R>& link) {
        ListOf<R>::Add(link, AfterEnd{});
        ++count;
        validated = false;
    }
    void Remove(RegistrationLink<R>& link) {
        if (link.Owner() == this) --count;
        List::Remove(link);
        validated = false;
    }

    // The number of records, kept as links come and go: a link only ever enters a list through
    // Append and leaves through Remove. Walking the list for it would touch every record.
    std::uint32_t Count() const { return count; }

    // Calls `visit` with each record, in list order.
    template <class F>
    void ForEach(F&& visit) const {
        for (ListNode* node = List::First(); node != nullptr; node = node->Next())
            visit(ListOf<R>::DownCast(node)->Object());
    }

private:
    std::atomic<bool>& validated;
    std::uint32_t count = 0;
};

// RegistrationList<R> and RegistrationLink<R>: the type registry's lists of registration records
// of one kind. A record ends with its link; constructing the link appends the record to a list,
// destroying it takes the record out again. Either change clears the registry's validated flag,
// so that the next lookup relinks from the lists. Destroying a list unlinks what it still holds.
// Beside the links, a list keeps the addresses of its records in list order: a link walks the
// records of every file of the program, each in a block of static storage of its own, and a walk
// along the links would wait for each record before it could find the next.
#pragma once

#include "foundation/core/stacks/ListOf.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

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
        records.clear();
        count = 0;
        validated = false;
    }

    void Append(RegistrationLink<R>& link) {
        records.push_back(&link.Object());
        ListOf<R>::Add(link, AfterEnd{});
        ++count;
        validated = false;
    }
    void Remove(RegistrationLink<R>& link) {
        if (link.Owner() == this) {
            --count;
            // Records mostly go in the reverse order of their coming (static objects at exit).
            const auto at = std::find(records.rbegin(), records.rend(), &link.Object());
            if (at != records.rend()) records.erase(std::next(at).base());
        }
        List::Remove(link);
        validated = false;
    }

    // The number of records, kept as links come and go: a link only ever enters a list through
    // Append and leaves through Remove. Walking the list for it would touch every record.
    std::uint32_t Count() const { return count; }

    // Calls `visit` with each record, in list order. The records some places ahead are fetched
    // while the current one is visited.
    template <class F>
    void ForEach(F&& visit) const {
        constexpr std::size_t ahead = 8;
        const std::size_t size = records.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (i + ahead < size) {
                const char* record = reinterpret_cast<const char*>(records[i + ahead]);
                for (std::size_t offset = 0; offset < sizeof(R); offset += 64)
                    __builtin_prefetch(record + offset);
            }
            visit(*records[i]);
        }
    }

private:
    std::atomic<bool>& validated;
    std::uint32_t count = 0;
    // The records of the links, in list order.
    std::vector<R*> records;
};

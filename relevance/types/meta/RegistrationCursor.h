// RegistrationCursor<R>: a cursor over a type registry's list of registration records of one
// kind, as the meta-type iterators walk them: the current registry's list first and then, once,
// the list of a parent registry when there is one. Filters skip records until one matches;
// reading the cursor past the last record throws NoSuchObject, which ends a relevance plural.
#pragma once

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/RegistrationList.h"

template <class R>
class RegistrationCursor {
public:
    using List = RegistrationList<R>;

    // Clears the parent flag and stands on the first record of `current`, or, when that list is
    // empty, on the first of `parent` (null: there is no parent registry).
    void Start(const List& current, const List* parentList) {
        parent = parentList;
        onParent = false;
        node = current.First();
        if (node == nullptr) TryParentRegistry();
    }
    // Moves to the parent's first record, once; answers whether it did.
    bool TryParentRegistry() {
        if (onParent || parent == nullptr) return false;
        onParent = true;
        node = parent->First();
        return true;
    }
    // Moves to the next record, going on to the parent's list at the end of the current one.
    void SkipToNext() {
        if (node == nullptr) return;
        node = node->Next();
        // An empty parent list leaves the cursor at the end, as it should.
        if (node == nullptr) TryParentRegistry();
    }
    // Stays while the current record matches, else moves on until one does or the end.
    template <class Match>
    void SkipTo(Match matches) {
        while (node != nullptr && !matches(Record()))
            SkipToNext();
    }
    bool AtEnd() const { return node == nullptr; }
    bool OnParent() const { return onParent; }
    // The current record; NoSuchObject at the end.
    const R& operator*() const {
        if (node == nullptr) throw NoSuchObject();
        return Record();
    }

    // Start, the filter, and the record (the First operations of the iterators).
    template <class Match>
    const R& First(const List& current, const List* parentList, Match matches) {
        Start(current, parentList);
        SkipTo(matches);
        return **this;
    }
    // SkipToNext, the filter, and the record (the Next operations).
    template <class Match>
    const R& Next(Match matches) {
        SkipToNext();
        SkipTo(matches);
        return **this;
    }

private:
    const R& Record() const { return List::DownCast(node)->Object(); }

    const ListNode* node = nullptr;
    const List* parent = nullptr;
    bool onParent = false;
};

// Matches every record.
struct AnyRegistration {
    template <class R>
    bool operator()(const R&) const {
        return true;
    }
};

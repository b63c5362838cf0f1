// ListLink<T> and ListOf<T>: the typed face of a List. A ListLink<T> is a ListNode (its first and
// only base, so a node pointer converts back without adjustment) that refers to one T; the link
// does not own the T, which must outlive it.
#pragma once

#include "foundation/core/stacks/List.h"

#include <utility>

template <class T>
class ListLink : public ListNode {
public:
    explicit ListLink(T& object) : object(&object) {}

    T& Object() const { return *object; }
    T& operator*() const { return *object; }
    T* operator->() const { return object; }

private:
    T* object;
};

template <class T>
class ListOf : public List {
public:
    // The link of a node of this list; null stays null.
    static ListLink<T>* DownCast(ListNode* node) { return static_cast<ListLink<T>*>(node); }
    static const ListLink<T>* DownCast(const ListNode* node) {
        return static_cast<const ListLink<T>*>(node);
    }

    // The positions of List::Add, taking links of T.
    template <class Position, class... Anchor>
    void Add(ListLink<T>& link, Position position, const Anchor&... anchor) {
        List::Add(link, position, anchor...);
    }

    ListLink<T>* First() const { return DownCast(List::First()); }
    ListLink<T>* Last() const { return DownCast(List::Last()); }

    // A loop that hands out the links and their objects.
    class Loop : public List::Loop {
    public:
        explicit Loop(ListOf& list) : List::Loop(list) {}

        // The link the loop stands on; null when it was removed or the loop has finished.
        ListLink<T>* Link() const { return DownCast(Current()); }
        // The object of the current link; the loop must stand on one.
        T& operator*() const { return Link()->Object(); }
        T* operator->() const { return &Link()->Object(); }
    };
};

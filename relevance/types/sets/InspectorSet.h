// InspectorSet<T>: the relevance "integer set" and "string set", an owned sequence of distinct
// elements in ascending order. Integers are kept as their 64-bit values, ordered numerically;
// strings as their bytes, ordered byte-wise as unsigned values with a proper prefix first (no
// case folding: "B" sorts before "a"). Membership is a binary search; equality, inclusion,
// union, intersection and difference are single merge passes. The aggregator and the element
// iterator are the states of the phrases "set", "union", "intersection" and "elements".
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/ComposedTypeName.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// How elements of relevance type T are kept in a set and given back.
template <class T>
struct SetElement;

template <>
struct SetElement<integer> {
    using Stored = std::int64_t;
    static Stored From(const integer& value) { return value.Value(); }
    static integer To(const Stored& element) { return integer(element); }
};

// A string element is its exact bytes; it comes back as a string of exactly those bytes (not
// normalised again), so every element of a set is contained in it.
template <>
struct SetElement<inspector_string> {
    using Stored = std::string;
    static Stored From(const inspector_string& value);
    static inspector_string To(const Stored& element);
};

template <class T>
class InspectorSet {
public:
    using Element = typename SetElement<T>::Stored;
    using Elements = std::vector<Element>;

    // The empty set.
    InspectorSet() = default;
    // Takes a sequence that is already ascending and free of duplicates.
    explicit InspectorSet(Elements ascending) : elements(std::move(ascending)) {}

    const Elements& Sorted() const { return elements; }
    std::size_t Count() const { return elements.size(); }

    static InspectorSet Union(const InspectorSet& a, const InspectorSet& b);
    static InspectorSet Intersection(const InspectorSet& a, const InspectorSet& b);
    // The elements of a that are not in b.
    static InspectorSet Difference(const InspectorSet& a, const InspectorSet& b);
    static boolean Equal(const InspectorSet& a, const InspectorSet& b);
    static boolean ContainsElement(const InspectorSet& a, const T& element);
    // Whether every element of b is in a.
    static boolean ContainsSet(const InspectorSet& a, const InspectorSet& b);
    static integer Size(Of, const InspectorSet& a);

private:
    Elements elements;
};

// The range copied and sorted; the caller passes distinct values (a tree set's).
template <class T, class Iterator>
InspectorSet<T> CopyToInspectorSet(Iterator first, Iterator last) {
    typename InspectorSet<T>::Elements elements(first, last);
    std::sort(elements.begin(), elements.end());
    return InspectorSet<T>(std::move(elements));
}

// Changes an ordered tree set in place by a sorted range: adds the range's elements, or keeps
// only the tree's elements that are also in the range.
template <class Element, class Iterator>
void in_place_set_union(std::set<Element>& tree, Iterator first, Iterator last) {
    auto at = tree.begin();
    while (at != tree.end() && first != last) {
        if (*at < *first) {
            ++at;
        } else if (*first < *at) {
            tree.insert(at, *first);
            ++first;
        } else {
            ++at;
            ++first;
        }
    }
    tree.insert(first, last);
}

template <class Element, class Iterator>
void in_place_set_intersection(std::set<Element>& tree, Iterator first, Iterator last) {
    auto at = tree.begin();
    while (at != tree.end() && first != last) {
        if (*at < *first) {
            at = tree.erase(at);
        } else if (*first < *at) {
            ++first;
        } else {
            ++at;
            ++first;
        }
    }
    tree.erase(at, tree.end());
}

// The state of "set" (of elements), "union" and "intersection" (of sets): the elements gathered
// so far, and whether no argument set has been folded in yet. Each has exactly one result.
template <class T>
class InspectorSetAggregator {
public:
    void Initialize();
    void Collect(Of, const T& element);
    void Union(Of, const InspectorSet<T>& set);
    void Intersection(Of, const InspectorSet<T>& set);
    InspectorSet<T> FirstFinal();
    InspectorSet<T> NextFinal();

private:
    // The first argument set of a "union" or "intersection" starts the tree as it is.
    bool TakeFirst(const InspectorSet<T>& set);

    std::set<typename InspectorSet<T>::Element> tree;
    bool noSetYet = true;
};

// The state of "elements": a cursor into the set, from its smallest element.
template <class T>
class InspectorSetElementIterator {
public:
    void Start(Of, const InspectorSet<T>& set);
    bool Finished(Of, const InspectorSet<T>& set);
    T Next(Of, const InspectorSet<T>& set);

private:
    std::size_t cursor = 0;
};

inline constexpr char setSuffix[] = " set";

template <class T>
struct InspectorTypeName<InspectorSet<T>>
    : JoinedTypeName<InspectorTypeName<T>, NamePiece<setSuffix>> {};

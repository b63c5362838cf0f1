// The set operations, the aggregator and the element iterator, for integer and string elements.
// Every operation walks sorted sequences once (the standard sorted-range algorithms), so the
// results stay ascending and free of duplicates.
#include "relevance/types/sets/InspectorSet.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <iterator>

namespace {

// Two-operand operations hand both sorted vectors to a standard algorithm, whose result is right
// only because each operand is ascending and distinct. The aggregator instead gathers elements in
// a std::set, which later arguments can grow or shrink in place, and FirstFinal copies that tree
// into the vector form. The element iterator keeps just an index, so the caller must pass the same
// set to each of its calls. Strings cross between their relevance form and std::string through
// SetElement.
template <class T, class Merge>
InspectorSet<T> Merged(const InspectorSet<T>& a, const InspectorSet<T>& b, Merge merge) {
    typename InspectorSet<T>::Elements result;
    merge(a.Sorted().begin(), a.Sorted().end(), b.Sorted().begin(), b.Sorted().end(),
          std::back_inserter(result));
    return InspectorSet<T>(std::move(result));
}

} // namespace

SetElement<inspector_string>::Stored
SetElement<inspector_string>::From(const inspector_string& value) {
    const ConstData bytes = value.Bytes();
    // The explicit length keeps zero bytes inside the string; a copy up to a terminator would cut
    // the element short.
    return Stored(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

inspector_string SetElement<inspector_string>::To(const Stored& element) {
    return AsPlainInspectorString(ConstData(element));
}

template <class T>
InspectorSet<T> InspectorSet<T>::Union(const InspectorSet& a, const InspectorSet& b) {
    // The generic lambda stands in for std::set_union, a function template from which Merge could
    // not be deduced.
    return Merged(a, b, [](auto... arguments) { return std::set_union(arguments...); });
}

template <class T>
InspectorSet<T> InspectorSet<T>::Intersection(const InspectorSet& a, const InspectorSet& b) {
    return Merged(a, b, [](auto... arguments) { return std::set_intersection(arguments...); });
}

template <class T>
InspectorSet<T> InspectorSet<T>::Difference(const InspectorSet& a, const InspectorSet& b) {
    return Merged(a, b, [](auto... arguments) { return std::set_difference(arguments...); });
}

template <class T>
boolean InspectorSet<T>::Equal(const InspectorSet& a, const InspectorSet& b) {
    return boolean(a.elements == b.elements);
}

template <class T>
boolean InspectorSet<T>::ContainsElement(const InspectorSet& a, const T& element) {
    return boolean(
        std::binary_search(a.elements.begin(), a.elements.end(), SetElement<T>::From(element)));
}

template <class T>
boolean InspectorSet<T>::ContainsSet(const InspectorSet& a, const InspectorSet& b) {
    return boolean(
        std::includes(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end()));
}

template <class T>
integer InspectorSet<T>::Size(Of, const InspectorSet& a) {
    return integer(static_cast<std::int64_t>(a.elements.size()));
}

template <class T>
void InspectorSetAggregator<T>::Initialize() {
    tree.clear();
    noSetYet = true;
}

template <class T>
void InspectorSetAggregator<T>::Collect(Of, const T& element) {
    tree.insert(SetElement<T>::From(element));
}

template <class T>
bool InspectorSetAggregator<T>::TakeFirst(const InspectorSet<T>& set) {
    // The flag, not tree.empty(), marks the first set: intersecting {} with {1, 2} leaves the tree
    // empty after the first set, and an emptiness test would then start again from {1, 2}.
    if (!noSetYet) return false;
    tree.insert(set.Sorted().begin(), set.Sorted().end());
    noSetYet = false;
    return true;
}

template <class T>
void InspectorSetAggregator<T>::Union(Of, const InspectorSet<T>& set) {
    if (TakeFirst(set)) return;
    in_place_set_union(tree, set.Sorted().begin(), set.Sorted().end());
}

template <class T>
void InspectorSetAggregator<T>::Intersection(Of, const InspectorSet<T>& set) {
    if (TakeFirst(set)) return;
    // With tree {1, 2, 3, 7} and set {2, 3, 4}, 1 is erased on the way, 2 and 3 match, and 7 goes
    // in the final erase once the set runs out.
    in_place_set_intersection(tree, set.Sorted().begin(), set.Sorted().end());
}

template <class T>
InspectorSet<T> InspectorSetAggregator<T>::FirstFinal() {
    // With no arguments gathered the tree is empty, so even an intersection of no sets gives the
    // empty set.
    return CopyToInspectorSet<T>(tree.begin(), tree.end());
}

template <class T>
InspectorSet<T> InspectorSetAggregator<T>::NextFinal() {
    throw NoSuchObject();
}

template <class T>
void InspectorSetElementIterator<T>::Start(Of, const InspectorSet<T>&) {
    cursor = 0;
}

template <class T>
bool InspectorSetElementIterator<T>::Finished(Of, const InspectorSet<T>& set) {
    return cursor >= set.Count();
}

template <class T>
T InspectorSetElementIterator<T>::Next(Of, const InspectorSet<T>& set) {
    if (cursor >= set.Count()) throw NoSuchObject();
    return SetElement<T>::To(set.Sorted()[cursor++]);
}

// The member templates are defined in this source file, so other sources can link only against the
// element types instantiated here.
template class InspectorSet<integer>;
template class InspectorSet<inspector_string>;
template class InspectorSetAggregator<integer>;
template class InspectorSetAggregator<inspector_string>;
template class InspectorSetElementIterator<integer>;
template class InspectorSetElementIterator<inspector_string>;

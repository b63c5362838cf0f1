// Integer and string sets: their registrations, the merge operations, the aggregates over none,
// one and many sets, the byte order of string elements, and elements that come back as the
// exact bytes that went in.
#include "relevance/types/sets/InspectorSet.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace corevocabulary;

namespace {

using IntegerSet = InspectorSet<integer>;
using StringSet = InspectorSet<inspector_string>;

// Test sets are built by feeding values through the aggregator, so they may be written unsorted
// and with repeats, and results are read back through the element iterator into plain vectors.
// Most expectations therefore exercise those two classes along with the operation they name.
// Folded drives the aggregator over whole sets, and the vocabulary test checks the registered
// names and types instead of values.
IntegerSet Integers(std::vector<std::int64_t> values) {
    InspectorSetAggregator<integer> aggregator;
    aggregator.Initialize();
    for (std::int64_t value : values)
        aggregator.Collect(Of{}, integer(value));
    return aggregator.FirstFinal();
}

StringSet Strings(std::vector<std::string> values) {
    InspectorSetAggregator<inspector_string> aggregator;
    aggregator.Initialize();
    for (const std::string& value : values)
        aggregator.Collect(Of{}, Literal(value));
    return aggregator.FirstFinal();
}

// From turns each element back into its stored form, so the result compares directly with a vector
// of 64-bit integers or std::string.
template <class T>
std::vector<typename InspectorSet<T>::Element> ElementsOf(const InspectorSet<T>& set) {
    InspectorSetElementIterator<T> iterator;
    std::vector<typename InspectorSet<T>::Element> elements;
    iterator.Start(Of{}, set);
    while (!iterator.Finished(Of{}, set))
        elements.push_back(SetElement<T>::From(iterator.Next(Of{}, set)));
    return elements;
}

enum class Fold { unionOf, intersectionOf };

// An empty list skips the loop, so FirstFinal then runs on an aggregator that has only been
// initialized.
IntegerSet Folded(Fold fold, const std::vector<IntegerSet>& sets) {
    InspectorSetAggregator<integer> aggregator;
    aggregator.Initialize();
    for (const IntegerSet& set : sets) {
        if (fold == Fold::unionOf)
            aggregator.Union(Of{}, set);
        else
            aggregator.Intersection(Of{}, set);
    }
    IntegerSet result = aggregator.FirstFinal();
    // Runs on each fold, so the rule of exactly one result is checked for none, one and many sets
    // alike.
    EXPECT_THROW(aggregator.NextFinal(), NoSuchObject);
    return result;
}

using Values = std::vector<std::int64_t>;

} // namespace

TEST(InspectorSetVocabulary, BothSetTypesAreRegistered) {
    for (const char* element : {"integer", "string"}) {
        // The tables below hold c_str() pointers into this string, so it must stay alive and
        // unchanged through the loop body.
        const std::string set = std::string(element) + " set";
        EXPECT_NO_THROW(TypeNamed(set.c_str())) << set;
        ExpectProperties({
            {set.c_str(), "size", "sizes", "", "integer", DependsOnlyOnParameters},
            {set.c_str(), "element", "elements", "", element, DependsOnlyOnParameters},
            {element, "set", "sets", "", set.c_str(), DependsOnlyOnParameters},
            {set.c_str(), "union", "unions", "", set.c_str(), DependsOnlyOnParameters},
            {set.c_str(), "intersection", "intersections", "", set.c_str(),
             DependsOnlyOnParameters},
        });
        ExpectOperators({
            {BinaryOperatorID::plus, set.c_str(), set.c_str(), set.c_str()},
            {BinaryOperatorID::minus, set.c_str(), set.c_str(), set.c_str()},
            {BinaryOperatorID::times, set.c_str(), set.c_str(), set.c_str()},
            {BinaryOperatorID::equal, set.c_str(), set.c_str(), "boolean"},
            {BinaryOperatorID::contains, set.c_str(), element, "boolean"},
            {BinaryOperatorID::contains, set.c_str(), set.c_str(), "boolean"},
        });
        // Sets have equality and inclusion but no ordering, and no cast to string.
        EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, set.c_str(), set.c_str()));
        EXPECT_ANY_THROW(CastOf(set.c_str(), "string"));
    }
}

// The seven strings give six elements because "B" appears twice. "B" (66) sorts before "a" (97),
// and the byte C3 (195) sorts after "b" (98) only when bytes compare as unsigned.
TEST(InspectorSet, DuplicatesCollapseAndElementsAscend) {
    EXPECT_EQ(ElementsOf(Integers({3, 1, 3})), (Values{1, 3}));
    EXPECT_EQ(ElementsOf(Integers({3, -5, 0})), (Values{-5, 0, 3}));
    EXPECT_EQ(ElementsOf(Integers({})), Values{});
    EXPECT_EQ(Integers({3, 1, 3}).Count(), 2u);
    EXPECT_EQ(IntegerSet::Size(Of{}, Integers({})).Value(), 0);
    // Byte order of unsigned bytes, a proper prefix first, no case folding.
    EXPECT_EQ(ElementsOf(Strings({"abc", "a", "B", "ab", "\xC3\xA9", "b", "B"})),
              (std::vector<std::string>{"B", "a", "ab", "abc", "b", "\xC3\xA9"}));
}

TEST(InspectorSet, MergeOperations) {
    // The operands share 2 and 3, while 1 is only in a and 4 only in b, so union, intersection and
    // difference each give a different result.
    const IntegerSet a = Integers({1, 2, 3}), b = Integers({2, 3, 4}), none = Integers({});
    EXPECT_EQ(ElementsOf(IntegerSet::Union(a, b)), (Values{1, 2, 3, 4}));
    EXPECT_EQ(ElementsOf(IntegerSet::Intersection(a, b)), (Values{2, 3}));
    EXPECT_EQ(ElementsOf(IntegerSet::Difference(a, b)), (Values{1}));
    EXPECT_EQ(ElementsOf(IntegerSet::Difference(a, none)), (Values{1, 2, 3}));
    EXPECT_EQ(ElementsOf(IntegerSet::Difference(a, a)), Values{});
    EXPECT_TRUE(IntegerSet::Equal(Integers({3, 1, 2}), Integers({2, 3, 1})));
    EXPECT_FALSE(IntegerSet::Equal(a, b));
    EXPECT_FALSE(IntegerSet::Equal(a, Integers({1, 2})));
    // The empty set is included in any set, itself among them.
    EXPECT_TRUE(IntegerSet::ContainsSet(a, none));
    EXPECT_TRUE(IntegerSet::ContainsSet(a, a));
    EXPECT_TRUE(IntegerSet::ContainsSet(a, Integers({1, 3})));
    EXPECT_FALSE(IntegerSet::ContainsSet(a, b));
    EXPECT_TRUE(IntegerSet::ContainsSet(none, none));
    EXPECT_TRUE(IntegerSet::ContainsElement(a, integer(2)));
    EXPECT_FALSE(IntegerSet::ContainsElement(a, integer(4)));
    EXPECT_FALSE(IntegerSet::ContainsElement(none, integer(0)));
    EXPECT_TRUE(StringSet::ContainsElement(Strings({"b", "a"}), Literal("a")));
    EXPECT_FALSE(StringSet::ContainsElement(Strings({"b", "a"}), Literal("A")));
}

TEST(InspectorSet, UnionAndIntersectionOfNoneOneAndManySets) {
    // 7 lies beyond all of b, so intersecting must also drop what is left of the tree when b runs
    // out. In the union, 4 is inserted ahead of 7, and 9 is added after the walk has reached the
    // tree's end.
    const IntegerSet a = Integers({1, 2, 3, 7}), b = Integers({2, 3, 4}), c = Integers({3, 4, 9});
    EXPECT_EQ(ElementsOf(Folded(Fold::unionOf, {})), Values{});
    EXPECT_EQ(ElementsOf(Folded(Fold::intersectionOf, {})), Values{});
    EXPECT_EQ(ElementsOf(Folded(Fold::unionOf, {a})), (Values{1, 2, 3, 7}));
    EXPECT_EQ(ElementsOf(Folded(Fold::intersectionOf, {a})), (Values{1, 2, 3, 7}));
    EXPECT_EQ(ElementsOf(Folded(Fold::unionOf, {a, b, c})), (Values{1, 2, 3, 4, 7, 9}));
    // b leaves {2, 3}; c then removes 2 and matches 3.
    EXPECT_EQ(ElementsOf(Folded(Fold::intersectionOf, {a, b, c})), (Values{3}));
    // An empty later set ends the walk before it starts, and the final erase clears the whole
    // tree.
    EXPECT_EQ(ElementsOf(Folded(Fold::intersectionOf, {a, Integers({})})), Values{});
    // An empty first set still counts as the first.
    EXPECT_EQ(ElementsOf(Folded(Fold::intersectionOf, {Integers({}), a})), Values{});
    // The second set meets an empty tree, so all of its elements arrive through the insert after
    // the loop.
    EXPECT_EQ(ElementsOf(Folded(Fold::unionOf, {Integers({}), a})), (Values{1, 2, 3, 7}));
}

// Elements come back as exactly their bytes: text that is not in normal form C, and bytes that
// are not UTF-8, are elements of the set they came from.
TEST(InspectorSet, EveryElementIsContainedInItsSet) {
    // The first string is "e" plus a combining accent, three bytes that normal form C would turn
    // into the two bytes C3 A9. Had the iterator returned that form, the binary search would miss
    // the stored element. C8 alone is a lead byte with no continuation.
    const StringSet set = Strings({"e\xCC\x81", "\xC8", "x"});
    InspectorSetElementIterator<inspector_string> iterator;
    iterator.Start(Of{}, set);
    int count = 0;
    while (!iterator.Finished(Of{}, set)) {
        const inspector_string element = iterator.Next(Of{}, set);
        EXPECT_TRUE(StringSet::ContainsElement(set, element)) << BytesOf(element);
        ++count;
    }
    // Shows that the loop ran for each of the three strings; with no iterations the checks inside
    // it would pass unnoticed.
    EXPECT_EQ(count, 3);
    // The cursor now equals Count(), so another call throws instead of reading past the vector.
    EXPECT_THROW(iterator.Next(Of{}, set), NoSuchObject);
}

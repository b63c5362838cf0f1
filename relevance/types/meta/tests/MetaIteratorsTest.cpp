// The meta-type iterators and values over the global registry that the core and meta types fill
// at start-up: every filtered walk yields exactly the registrations that match, in registration
// order; the type walk follows the sorted type table; and the values' properties and text forms.
#include "foundation/core/stacks/StackAllocator.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/meta/BinaryOperator.h"
#include "relevance/types/meta/InspectorCast.h"
#include "relevance/types/meta/InspectorProperty.h"
#include "relevance/types/meta/InspectorType.h"
#include "relevance/types/meta/UnaryOperator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Checks each filtered walk of the meta-type iterators against a plain scan of the same
// registration list. Walk drives an iterator through its first and next calls and keeps the
// addresses of the records it meets, while Matching collects the addresses that a predicate picks
// from the list. Comparing the two vectors tests identity, order and the absence of repeats
// together. Most expectations follow whatever the linked types registered; a few pin a count or a
// particular record. The later tests cover the type walk, the properties of type values and the
// text forms, which need an allocator provider.
TypeRegistry& Registry() {
    return GetEngineContext().GetTypeRegistry();
}

// The length comes from strlen, so the terminating zero stays outside the string and "" gives a
// length of zero, which is how the tests name the world type.
inspector_string Text(const char* text) {
    return AsPlainInspectorString(ConstData(text, std::strlen(text)));
}

// Gives gtest a std::string that it can compare with a literal and print when an expectation
// fails.
std::string String(const inspector_string& text) {
    return MakeString(text.Bytes());
}

// Looks the type up by its exact name. An unknown name throws NoSuchObject, which the tests of
// misspelled names rely on.
inspector_type TypeOf(const char* name) {
    return type_by_name(Text(name));
}

// The records hold their names as C strings, so == would compare addresses; strcmp compares the
// characters, with case. Neither argument may be null.
bool Is(const char* name, const char* expected) {
    return std::strcmp(name, expected) == 0;
}

// The records of a walk: `first` once, then `next` until NoSuchObject.
template <class V, class R = std::remove_cvref_t<decltype(std::declval<V>().Registration())>>
std::vector<const R*> Walk(std::function<V()> first, std::function<V()> next) {
    // The vector is declared outside the try block so that the records gathered before
    // NoSuchObject survive it. A filter that matches nothing throws from `first` and leaves the
    // vector empty. Other exceptions pass through and fail the test.
    std::vector<const R*> records;
    try {
        // The loop has no condition because the iterators report their end only by throwing.
        // Registration() must refer to a record that outlives `value`, since its address is kept
        // after `value` has been replaced.
        for (V value = first();; value = next())
            records.push_back(&value.Registration());
    } catch (const NoSuchObject&) {
    }
    return records;
}

// The records of `list` that `matches` holds for, in list order.
template <class R>
std::vector<const R*> Matching(const RegistrationList<R>& list,
                               const std::function<bool(const R&)>& matches) {
    // ForEach sets the reference order against which the walks are compared, so a walk that finds
    // the right records in another order fails too.
    std::vector<const R*> records;
    list.ForEach([&](const R& r) {
        if (matches(r)) records.push_back(&r);
    });
    return records;
}

using Properties = std::vector<const PropertyRegistration*>;

TEST(PropertyIterator, EveryFilterYieldsExactlyTheMatchingRegistrationsInOrder) {
    const auto& list = Registry().PropertyRegistrations();
    const inspector_type integerType = TypeOf("integer");
    const inspector_type booleanType = TypeOf("boolean");
    const inspector_type world = TypeOf("");
    // One iterator serves all the walks of this test. Each first call starts afresh, so what an
    // earlier walk left behind must not affect the next one.
    inspector_property_iterator it;
    using V = inspector_property;

    // Both lambdas capture `it` by reference and so share its position. A copy in either one would
    // make `next` step an iterator that never started.
    const Properties all = Walk<V>([&] { return it.First(); }, [&] { return it.Next(); });
    EXPECT_EQ(all, Matching<PropertyRegistration>(list, [](const auto&) { return true; }));
    // Two empty vectors would also compare equal, so this proves that the registry was filled
    // before the test ran.
    EXPECT_GT(all.size(), 20u);

    const inspector_string minimum = Text("minimum");
    // The next call takes the filter again, so each pair must pass the same arguments. A different
    // name in the second lambda would change the filter in the middle of the walk.
    EXPECT_EQ(Walk<V>([&] { return it.FirstWithName(minimum); },
                      [&] { return it.NextWithName(minimum); }),
              Matching<PropertyRegistration>(list, [](const PropertyRegistration& r) {
                  // A name filter accepts a record through either its singular or its plural
                  // phrase, and a record that matches by both still appears once.
                  return Is(r.singular, "minimum") || Is(r.plural, "minimum");
              }));

    const Properties ofInteger =
        Walk<V>([&] { return it.FirstWithDirectObject(Of{}, integerType); },
                [&] { return it.NextWithDirectObject(Of{}, integerType); });
    // Direct object means the exact type named in the record. Properties registered on a parent or
    // a derived type, such as "integer with multiplicity", do not belong here.
    EXPECT_EQ(ofInteger, Matching<PropertyRegistration>(list, [](const PropertyRegistration& r) {
                  return Is(r.objectTypeName, "integer");
              }));

    // The properties of the world type are the world properties.
    EXPECT_EQ(Walk<V>([&] { return it.FirstWithDirectObject(Of{}, world); },
                      [&] { return it.NextWithDirectObject(Of{}, world); }),
              Matching<PropertyRegistration>(
                  list, [](const PropertyRegistration& r) { return Is(r.objectTypeName, ""); }));

    EXPECT_EQ(Walk<V>([&] { return it.FirstWithResult(booleanType); },
                      [&] { return it.NextWithResult(booleanType); }),
              Matching<PropertyRegistration>(list, [](const PropertyRegistration& r) {
                  return Is(r.resultTypeName, "boolean");
              }));

    // The plural "minima" finds the record here, while the text form test below finds one through
    // the singular "minimum".
    const Properties minimumOfInteger =
        Walk<V>([&] { return it.FirstWithNameAndDirectObject(Text("minima"), Of{}, integerType); },
                [&] { return it.NextWithNameAndDirectObject(Text("minima"), Of{}, integerType); });
    // An ASSERT, because the next line indexes the vector and must not run when it is empty.
    ASSERT_EQ(minimumOfInteger.size(), 1u);
    EXPECT_STREQ(minimumOfInteger[0]->resultTypeName, "integer");

    const Properties bitOfInteger =
        Walk<V>([&] { return it.FirstWithResultAndDirectObject(booleanType, Of{}, integerType); },
                [&] { return it.NextWithResultAndDirectObject(booleanType, Of{}, integerType); });
    // With two filters a record has to pass both: a boolean property of another type, or an
    // integer property with another result, is skipped.
    EXPECT_EQ(bitOfInteger, Matching<PropertyRegistration>(list, [](const PropertyRegistration& r) {
                  return Is(r.resultTypeName, "boolean") && Is(r.objectTypeName, "integer");
              }));
    ASSERT_FALSE(bitOfInteger.empty());
    // Pins the registration order: the first boolean property of integer is "bit", which the text
    // form test below also depends on.
    EXPECT_STREQ(bitOfInteger[0]->singular, "bit");

    // Names are compared exactly.
    EXPECT_THROW(it.FirstWithName(Text("Minimum")), NoSuchObject);
}

TEST(PropertyIterator, AfterTheEndEveryStepStaysAtTheEnd) {
    inspector_property_iterator it;
    // A search without a match leaves the iterator at its end, which is the state that the
    // remaining checks start from.
    EXPECT_THROW(it.FirstWithName(Text("no such property")), NoSuchObject);
    EXPECT_THROW(it.Next(), NoSuchObject);
    EXPECT_THROW(*it, NoSuchObject);
    // At the end no parent list is left to step into, so the call reports false and does not
    // revive the walk.
    EXPECT_FALSE(it.TryParentRegistry());
}

TEST(OperatorAndCastIterators, FiltersYieldExactlyTheMatchingRegistrations) {
    TypeRegistry& registry = Registry();
    const inspector_type booleanType = TypeOf("boolean");
    const inspector_type integerType = TypeOf("integer");

    unary_operator_iterator unary;
    const auto minus = Walk<unary_operator>([&] { return unary.FirstWithName(Text("minus")); },
                                            [&] { return unary.NextWithName(Text("minus")); });
    // The word and the symbol are two names of one operator, so both walks must give the same
    // records.
    EXPECT_EQ(minus, Walk<unary_operator>([&] { return unary.FirstWithName(Text("-")); },
                                          [&] { return unary.NextWithName(Text("-")); }));
    // Minus is the only unary operator registered, so the unfiltered walk equals the one by name.
    // Registering another unary operator breaks this expectation and the next.
    EXPECT_EQ(minus,
              Walk<unary_operator>([&] { return unary.First(); }, [&] { return unary.Next(); }));
    EXPECT_EQ(minus, Matching<UnaryOperatorRegistration>(registry.UnaryOperatorRegistrations(),
                                                         [](const auto&) { return true; }));
    // A plus sign names no unary operator, even though it is a usual binary symbol.
    EXPECT_THROW(unary.FirstWithName(Text("+")), NoSuchObject);
    EXPECT_EQ(Walk<unary_operator>([&] { return unary.FirstWithResult(integerType); },
                                   [&] { return unary.NextWithResult(integerType); }),
              Matching<UnaryOperatorRegistration>(registry.UnaryOperatorRegistrations(),
                                                  [](const UnaryOperatorRegistration& r) {
                                                      return Is(r.resultTypeName, "integer");
                                                  }));

    binary_operator_iterator binary;
    const auto lessThan = Walk<binary_operator>([&] { return binary.FirstWithName(Text("<")); },
                                                [&] { return binary.NextWithName(Text("<")); });
    // The reference picks records by operator id, which shows that the symbol selects every
    // operand pairing of the operator and nothing else.
    EXPECT_EQ(lessThan,
              Matching<BinaryOperatorRegistration>(registry.BinaryOperatorRegistrations(),
                                                   [](const BinaryOperatorRegistration& r) {
                                                       return r.id == BinaryOperatorID::lessThan;
                                                   }));
    EXPECT_EQ(lessThan,
              (Walk<binary_operator>([&] { return binary.FirstWithName(Text("less than")); },
                                     [&] { return binary.NextWithName(Text("less than")); })));
    EXPECT_EQ(Walk<binary_operator>([&] { return binary.FirstReturning(booleanType); },
                                    [&] { return binary.NextReturning(booleanType); }),
              Matching<BinaryOperatorRegistration>(registry.BinaryOperatorRegistrations(),
                                                   [](const BinaryOperatorRegistration& r) {
                                                       return Is(r.resultTypeName, "boolean");
                                                   }));

    inspector_cast_iterator cast;
    const auto fromBoolean = Walk<inspector_cast>([&] { return cast.FirstFrom(Of{}, booleanType); },
                                                  [&] { return cast.NextFrom(Of{}, booleanType); });
    // The count and the order are both pinned: boolean casts first to string and then to itself.
    // Another cast from boolean changes this test.
    ASSERT_EQ(fromBoolean.size(), 2u);
    EXPECT_STREQ(fromBoolean[0]->castName, "string");
    EXPECT_STREQ(fromBoolean[1]->castName, "boolean");
    EXPECT_EQ(
        Walk<inspector_cast>([&] { return cast.FirstWithName(Text("string")); },
                             [&] { return cast.NextWithName(Text("string")); }),
        Matching<CastRegistration>(registry.CastRegistrations(), [](const CastRegistration& r) {
            // The cast name is compared, not the result type. The two can differ, as with the cast
            // "bits", whose result type is "bit set".
            return Is(r.castName, "string");
        }));
    EXPECT_EQ(
        Walk<inspector_cast>([&] { return cast.FirstReturning(booleanType); },
                             [&] { return cast.NextReturning(booleanType); }),
        Matching<CastRegistration>(registry.CastRegistrations(), [](const CastRegistration& r) {
            // Here the result type decides, whatever the cast is called.
            return Is(r.resultTypeName, "boolean");
        }));
}

TEST(TypeIterator, WalksTheRegisteredTypesInAscendingByteOrder) {
    inspector_type_iterator it;
    std::vector<std::string> names;
    try {
        // Walk cannot be used here because it collects registration records, while this iterator
        // yields types; the loop ends through NoSuchObject in the same way.
        for (inspector_type type = it.First();; type = it.Next())
            names.push_back(type.Type().Name());
    } catch (const NoSuchObject&) {
    }
    const auto registered = Registry().RegisteredTypes();
    // The vector is built from the registry's own table, so this checks completeness, and the loop
    // below checks the order independently of that table.
    EXPECT_EQ(names, std::vector<std::string>(registered.begin(), registered.end()));
    // front() on an empty vector is undefined, so the test stops here if nothing was walked.
    ASSERT_FALSE(names.empty());
    // The world type has the empty name, which sorts before any other.
    EXPECT_EQ(names.front(), "");
    // Starts at 1 because each name is compared with the one before it. The strict comparison also
    // rules out duplicates, and std::string orders characters as unsigned bytes.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1], names[i]);
    // The walk can start again.
    EXPECT_STREQ(it.First().Type().Name(), "");
}

TEST(TypeValues, NameSizeParentAndEquality) {
    const inspector_type integerType = TypeOf("integer");
    EXPECT_EQ(String(name_of_type(Of{}, integerType)), "integer");
    // The size is counted in bytes: an integer holds 64 bits.
    EXPECT_EQ(size_of_type(Of{}, integerType).Value(), 8);
    // A type without a parent has no value for this property, so the call throws where an empty
    // type might be expected.
    EXPECT_THROW(parent_of_type(Of{}, integerType), NoSuchObject);
    EXPECT_TRUE(parent_of_type(Of{}, TypeOf("integer with multiplicity")) == integerType);
    EXPECT_FALSE(TypeOf("string") == integerType);
    // Two separate lookups of a tuple type must compare equal, however the type comes into being.
    EXPECT_TRUE(TypeOf("( integer, string )") == TypeOf("( integer, string )"));
    // Type names must match to the letter: the spellings fail through a capital, an unknown name,
    // a missing closing bracket, a missing space after the comma, and a broken tuple. The streamed
    // name shows which one failed.
    for (const char* unknown : {"Integer", "no such type", "( integer", "( integer,string )", "(x"})
        EXPECT_THROW(TypeOf(unknown), NoSuchObject) << unknown;
}

// The text forms are made in the evaluation's inspector memory.
class TextForms : public testing::Test {
protected:
    // Declared before `provider`, which refers to it. Members are destroyed in reverse order, so
    // the provider goes first and never outlives its memory.
    StackAllocator<4096> arena;
    InspectorAllocatorProvider provider{arena};
};

TEST_F(TextForms, OfEachKindOfRegistration) {
    inspector_property_iterator properties;
    // An indexed property shows its index type in angle brackets between the name and "of".
    EXPECT_EQ(String(asString(properties.FirstWithResultAndDirectObject(TypeOf("boolean"), Of{},
                                                                        TypeOf("integer")))),
              "bit <integer> of <integer>: boolean");
    // A world property has no object, so the "of" part is left out.
    EXPECT_EQ(String(asString(properties.FirstWithName(Text("greatest integer")))),
              "greatest integer: integer");
    // The search used "minimum" but the text says "minima": the printed name comes from the
    // record, not from the search.
    EXPECT_EQ(String(asString(properties.FirstWithNameAndDirectObject(Text("minimum"), Of{},
                                                                      TypeOf("integer")))),
              "minima of <integer>: integer");

    unary_operator_iterator unary;
    EXPECT_EQ(String(asString(unary.FirstWithResult(TypeOf("integer")))), "- <integer>: integer");

    binary_operator_iterator binary;
    // Found by its word, yet printed with its symbol in the next check; the two properties after
    // that return word and symbol separately.
    const binary_operator concatenation = binary.FirstWithName(Text("concatenate"));
    EXPECT_EQ(String(asString(concatenation)), "<string> & <string>: string");
    EXPECT_EQ(String(name_of_operator(Of{}, concatenation)), "concatenate");
    EXPECT_EQ(String(symbol_of_operator(Of{}, concatenation)), "&");

    inspector_cast_iterator casts;
    // Relies on the cast to string being registered before the cast to boolean, as the cast test
    // above pins.
    EXPECT_EQ(String(asString(casts.FirstFrom(Of{}, TypeOf("boolean")))),
              "<boolean> as string: string");
    EXPECT_EQ(String(asString(TypeOf("integer"))), "integer");
}

} // namespace

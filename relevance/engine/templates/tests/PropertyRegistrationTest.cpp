// Properties registered through the templates and read back through the registry's accessors.
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/tests/TemplateVocabulary.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Getters of several signature shapes are registered as locals inside each test, looked up as
// accessors by type name and phrase, and called with raw index and object pointers. Some getters
// count their runs in `calls` and record the index they saw, so a test can tell a getter that was
// skipped from one that ran and had no value; the fixture clears both before each test. The
// iterated properties near the end go through Values, which builds the iterator state, asks first
// and then next until there is no value, and destroys the state.
int calls = 0;
std::uint64_t lastIndex = 0;

TestInteger IdOfThing(Of, const Thing& thing) {
    ++calls;
    return TestInteger{thing.id};
}
// Takes a Thing and nothing else, so Prop registers it as indexed by a thing, while Property
// registers the same function as a property of a thing.
TestInteger Doubled(const Thing& thing) {
    return TestInteger{2 * thing.id};
}
TestInteger SumOfThing(const TestInteger& index, Of, const Thing& thing) {
    return TestInteger{index.value + thing.id};
}
TestInteger Answer() {
    return TestInteger{42};
}
// Counts before throwing, so the count shows that the getter ran although no value came out.
TestInteger MissingOfThing(Of, const Thing&) {
    ++calls;
    throw NoSuchObject();
}
// The answer depends on the id alone: with null storage Construct does nothing and an even id
// still answers true.
bool EvenIdOfThing(InspectorResult<TestInteger> result, Of, const Thing& thing) {
    if (thing.id % 2 != 0) return false;
    result.Construct(TestInteger{thing.id});
    return true;
}
// Index and id land in different decimal places, so one number shows that both arrived: index 3 on
// id 7 gives 37.
TestInteger ItemOfThing(std::uint64_t index, const Thing& thing) {
    ++calls;
    lastIndex = index;
    return TestInteger{static_cast<std::int64_t>(index) * 10 + thing.id};
}
TestInteger Item(std::uint64_t index) {
    ++calls;
    lastIndex = index;
    return TestInteger{static_cast<std::int64_t>(index)};
}
// The result is a constant because the index under test may not fit a signed integer; the index is
// checked through `lastIndex` instead.
bool ItemNoThrow(InspectorResult<TestInteger> result, std::uint64_t index) {
    ++calls;
    lastIndex = index;
    result.Construct(TestInteger{1});
    return true;
}
TestInteger LengthOfName(const inspector_string& name, const Thing&) {
    return TestInteger{name.Bytes().Size()};
}

class PropertyRegistrationTest : public testing::Test {
protected:
    void SetUp() override {
        calls = 0;
        lastIndex = 0;
    }

    // Runs the accessor's single getter on the values; the result, or nothing.
    std::optional<std::int64_t> Get(const PropertyAccessor& accessor, const void* index,
                                    const void* object) {
        ResultSlot<TestInteger> slot;
        // The state argument is null because the thunks of single-valued properties ignore it. The
        // slot's value is read only once Made has confirmed that there is one.
        if (!slot.Made(accessor.Get(PropertyAccessor::relativeFirst, slot.Storage(), index, object,
                                    nullptr)))
            return std::nullopt;
        return slot.Value().value;
    }

    // As a fixture member it is built before a test body registers anything and destroyed after
    // the body's local registrations have unregistered themselves.
    TemplateVocabulary vocabulary;
    Thing seven{7};
};

} // namespace

TEST_F(PropertyRegistrationTest, PropChoosesTheTemplateFromTheGettersSignature) {
    // Only this registration passes a fingerprint function; `sum` leaves it out, so the checks
    // below cover both the given and the default one.
    Prop id("id", "ids", &IdOfThing, DependsOnlyOnParameters);
    Prop sum("sum", "sums", &SumOfThing);
    Prop answer("answer", "answers", &Answer);
    Prop twice("twice", "twices", &Doubled); // one plain argument: by index of the world

    const PropertyAccessor& idAccessor = vocabulary.Accessor("thing", "id");
    EXPECT_EQ(idAccessor.resultType, &vocabulary.TypeNamed("integer"));
    EXPECT_EQ(idAccessor.fingerprint, &DependsOnlyOnParameters);
    EXPECT_FALSE(idAccessor.iterated);
    EXPECT_EQ(Get(idAccessor, nullptr, &seven), 7);
    // the plural phrase names the same property
    EXPECT_EQ(&vocabulary.Accessor("thing", "ids"), &idAccessor);

    const TestInteger three{3};
    const PropertyAccessor& sumAccessor = vocabulary.Accessor("thing", "sum", "integer");
    EXPECT_EQ(sumAccessor.fingerprint, UnknownDependency);
    EXPECT_EQ(Get(sumAccessor, &three, &seven), 10);

    EXPECT_EQ(Get(vocabulary.Accessor("", "answer"), nullptr, nullptr), 42);
    // The thing goes in as the index and the object stays null, since this is a property of the
    // world: 2 * 7 = 14.
    EXPECT_EQ(Get(vocabulary.Accessor("", "twice", "thing"), &seven, nullptr), 14);
}

TEST_F(PropertyRegistrationTest, NamedTemplatesRegisterTheirIndexAndObjectTypes) {
    // The order of template arguments differs: Property and NamedProperty name the object type
    // first, PropertyByIndexOfObject the result, then the index, then the object.
    Property<Thing, TestInteger> doubled("doubled", "doubleds", &Doubled);
    NamedProperty<Thing, TestInteger> length("length", "lengths", &LengthOfName);
    PropertyByIndexOfObject<TestInteger, TestInteger, Thing> sum("sum", "sums", &SumOfThing);
    PropertyOfWorld<TestInteger> answer("answer", "answers", &Answer);

    EXPECT_EQ(Get(vocabulary.Accessor("thing", "doubled"), nullptr, &seven), 14);
    const inspector_string name = AsInspectorString(ConstData("abcd"));
    EXPECT_EQ(Get(vocabulary.Accessor("thing", "length", "string"), &name, &seven), 4);
    const TestInteger one{1};
    EXPECT_EQ(Get(vocabulary.Accessor("thing", "sum", "integer"), &one, &seven), 8);
    EXPECT_EQ(Get(vocabulary.Accessor("", "answer"), nullptr, nullptr), 42);
}

TEST_F(PropertyRegistrationTest, ANegativeIndexToANumberedPropertyNeverReachesTheGetter) {
    NumberedProperty<Thing, TestInteger> item("item", "items", &ItemOfThing);
    NumberedGlobalProperty<TestInteger> global("global item", "global items", &Item);
    const PropertyAccessor& ofThing = vocabulary.Accessor("thing", "item", "integer");
    const PropertyAccessor& ofWorld = vocabulary.Accessor("", "global item", "integer");

    struct Case {
        std::int64_t index;
        std::optional<std::int64_t> ofThing;
        std::optional<std::int64_t> ofWorld;
    };
    // Zero is the lowest index that reaches the getters: it gives 0 * 10 + 7 = 7 on the thing and
    // 0 on the world. INT64_MIN covers the far end of the refused range.
    const Case cases[] = {
        {-1, std::nullopt, std::nullopt},
        {INT64_MIN, std::nullopt, std::nullopt},
        {0, 7, 0},
        {3, 37, 3},
    };
    for (const Case& c : cases) {
        calls = 0;
        const TestInteger index{c.index};
        EXPECT_EQ(Get(ofThing, &index, &seven), c.ofThing) << c.index;
        EXPECT_EQ(Get(ofWorld, &index, nullptr), c.ofWorld) << c.index;
        // One call from each of the two properties, or none when the index is refused. This has to
        // come before the existence query below, which runs the getter once more for an admitted
        // index.
        EXPECT_EQ(calls, c.index < 0 ? 0 : 2) << c.index;
        // asking only whether there is a value gives the same answer
        EXPECT_EQ(ofThing.Get(PropertyAccessor::relativeFirst, nullptr, &index, &seven, nullptr),
                  c.ofThing.has_value());
    }
}

TEST_F(PropertyRegistrationTest, ABoolGetterOfANumberedWorldPropertySeesEveryIndex) {
    NumberedGlobalProperty<TestInteger> item("item", "items", &ItemNoThrow);
    const TestInteger minusOne{-1};
    EXPECT_EQ(Get(vocabulary.Accessor("", "item", "integer"), &minusOne, nullptr), 1);
    EXPECT_EQ(calls, 1);
    // Converting -1 to an unsigned 64-bit number wraps to the largest one, which is what the
    // getter receives.
    EXPECT_EQ(lastIndex, UINT64_MAX);
}

TEST_F(PropertyRegistrationTest, BoolGettersDecideThroughTheResultHandle) {
    Prop even("even id", "even ids", &EvenIdOfThing);
    const PropertyAccessor& accessor = vocabulary.Accessor("thing", "even id");
    const Thing eight{8};
    EXPECT_EQ(Get(accessor, nullptr, &eight), 8);
    EXPECT_EQ(Get(accessor, nullptr, &seven), std::nullopt);
    // Null storage asks only for existence, and the getter's own answer comes back unchanged: true
    // for 8, false for 7.
    EXPECT_TRUE(accessor.Get(PropertyAccessor::relativeFirst, nullptr, nullptr, &eight, nullptr));
    EXPECT_FALSE(accessor.Get(PropertyAccessor::relativeFirst, nullptr, nullptr, &seven, nullptr));
}

TEST_F(PropertyRegistrationTest, NoSuchObjectMeansNoValueAlsoWhenOnlyExistenceIsAsked) {
    Prop missing("missing", "missings", &MissingOfThing);
    const PropertyAccessor& accessor = vocabulary.Accessor("thing", "missing");
    EXPECT_EQ(Get(accessor, nullptr, &seven), std::nullopt);
    EXPECT_FALSE(accessor.Get(PropertyAccessor::relativeFirst, nullptr, nullptr, &seven, nullptr));
    // One run from Get and one from the existence query: without storage the getter still has to
    // run, as only its throw tells that there is no value.
    EXPECT_EQ(calls, 2);
}

TEST_F(PropertyRegistrationTest, ThePropertyGoesWithItsRegistrationObject) {
    {
        // The inner block ends the registration's life, so the second lookup happens after its
        // destructor has unregistered the property.
        Prop id("id", "ids", &IdOfThing);
        EXPECT_NO_THROW(vocabulary.Accessor("thing", "id"));
    }
    EXPECT_ANY_THROW(vocabulary.Accessor("thing", "id"));
}

TEST(GenericNullGetter, ReportsNoValue) {
    EXPECT_FALSE(GenericNullGetter(nullptr, nullptr, nullptr, nullptr, nullptr));
}

namespace {

// Counts up from the object's id to id + 3, ending by NoSuchObject.
struct CountingIterator {
    std::int64_t at = 0;
    std::int64_t end = 0;
    // Sets both bounds afresh and then takes the first value through Next, so nothing from an
    // earlier series survives. For id 7 the bounds are 7 and 10: the values are 7, 8 and 9, and
    // the fourth request throws.
    TestInteger First(Of, const Thing& thing) {
        at = thing.id;
        end = thing.id + 3;
        return Next(Of{}, thing);
    }
    TestInteger Next(Of, const Thing&) {
        if (at == end) throw NoSuchObject();
        return TestInteger{at++};
    }
};

// The three-member form over the world: the numbers below a limit set by the index.
struct BelowIterator {
    std::int64_t at = 0;
    std::int64_t limit = 0;
    void Start(const TestInteger& index) {
        at = 0;
        limit = index.value;
    }
    bool Done(const TestInteger&) { return at >= limit; }
    // Taking the value also advances, so Current must be called exactly once for each time Done
    // answers false; a second call would skip a number.
    TestInteger Current(const TestInteger&) { return TestInteger{at++}; }
};

// An iterator with no values at all.
struct EmptyIterator {
    TestInteger First(const Thing&) { throw NoSuchObject(); }
    TestInteger Next(const Thing&) { throw NoSuchObject(); }
};

// All values of an iterated property, the state made and destroyed as the engine does.
std::vector<std::int64_t> Values(const PropertyAccessor& accessor, const void* index,
                                 const void* object) {
    // The spare bytes leave room to move the start up to an aligned address, since a byte vector
    // by itself does not promise the alignment a state may need.
    std::vector<unsigned char> state(accessor.stateSize + alignof(std::max_align_t));
    // The negated address modulo the alignment is the distance to the next boundary: with
    // alignment 16, an address ending in hex 8 moves up 8 bytes, and an aligned one stays put.
    void* aligned = state.data() +
                    (-reinterpret_cast<std::uintptr_t>(state.data()) % alignof(std::max_align_t));
    // The same state must be passed to every Get between this call and the destructor, because the
    // iterator keeps its position there.
    accessor.constructor(aligned);
    std::vector<std::int64_t> values;
    auto slot = PropertyAccessor::relativeFirst;
    for (;;) {
        // A new slot for each round, so each result is constructed in storage that holds no
        // earlier value.
        ResultSlot<TestInteger> result;
        if (!result.Made(accessor.Get(slot, result.Storage(), index, object, aligned))) break;
        values.push_back(result.Value().value);
        slot = PropertyAccessor::relativeNext;
    }
    accessor.destructor(aligned);
    return values;
}

} // namespace

TEST_F(PropertyRegistrationTest, IteratedPropertiesYieldTheirSeriesAndRestartForEachObject) {
    IteratedPropertyOfObject<CountingIterator, TestInteger, Thing> counts(
        "count", "counts", &CountingIterator::First, &CountingIterator::Next);
    const PropertyAccessor& accessor = vocabulary.Accessor("thing", "count");
    EXPECT_TRUE(accessor.iterated);
    // The state the engine is asked to provide is exactly one iterator object.
    EXPECT_EQ(accessor.stateSize, sizeof(CountingIterator));
    EXPECT_EQ(Values(accessor, nullptr, &seven), (std::vector<std::int64_t>{7, 8, 9}));
    const Thing one{1};
    EXPECT_EQ(Values(accessor, nullptr, &one), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(PropertyRegistrationTest, TheThreeMemberFormStartsAsksDoneAndTakesCurrent) {
    IteratedPropertyByIndexOfWorld<BelowIterator, TestInteger, TestInteger> below(
        "below", "belows", &BelowIterator::Start, &BelowIterator::Done, &BelowIterator::Current);
    const PropertyAccessor& accessor = vocabulary.Accessor("", "below", "integer");
    const TestInteger three{3}, zero{0};
    EXPECT_EQ(Values(accessor, &three, nullptr), (std::vector<std::int64_t>{0, 1, 2}));
    // With limit 0 Done answers true straight after Start, so Current is never reached and the
    // series is empty.
    EXPECT_EQ(Values(accessor, &zero, nullptr), std::vector<std::int64_t>{});
}

TEST_F(PropertyRegistrationTest, AnIteratorWithoutValuesReportsNothing) {
    // Only the names are passed here, with no member pointers. First throws at once, so the loop
    // in Values ends before storing anything.
    IteratedProperty<EmptyIterator, Thing, TestInteger> none("none", "nones");
    EXPECT_EQ(Values(vocabulary.Accessor("thing", "none"), nullptr, &seven),
              std::vector<std::int64_t>{});
}

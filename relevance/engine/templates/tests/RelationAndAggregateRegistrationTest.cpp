// Relations, aggregates and the comparison bundles registered through the templates and run
// through the registry's accessors as the engine runs them.
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TupleDefinition.h"
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/tests/TemplateVocabulary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The vocabulary's integers compare by value (found by argument-dependent lookup).
bool operator==(const TestInteger& a, const TestInteger& b) {
    return a.value == b.value;
}
bool operator<(const TestInteger& a, const TestInteger& b) {
    return a.value < b.value;
}
bool operator<=(const TestInteger& a, const TestInteger& b) {
    return a.value <= b.value;
}

namespace {

// An answer that is not a bool but converts to one only explicitly, as a boolean value type may.
struct Truth {
    bool value;
    explicit operator bool() const { return value; }
};
Truth DividesEvenly(const TestInteger& a, const TestInteger& b) {
    return Truth{b.value != 0 && a.value % b.value == 0};
}

// A value compared by its key only, so that equal values can be told apart by their tag.
struct Ranked {
    static constexpr const char* inspectorTypeName = "ranked";
    std::int64_t key = 0;
    char tag = ' ';
};
bool operator<(const Ranked& a, const Ranked& b) {
    return a.key < b.key;
}
bool operator==(const Ranked& a, const Ranked& b) {
    return a.key == b.key;
}
bool operator<=(const Ranked& a, const Ranked& b) {
    return a.key <= b.key;
}

// One aggregation state made and destroyed as the property expression does, and the engine's
// calls: Initialize, the per-value getter for each value, then the finals until no value.
class Aggregation {
public:
    explicit Aggregation(const PropertyAccessor& accessor)
        : accessor(accessor), storage(accessor.stateSize + alignof(std::max_align_t)) {
        state = storage.data() +
                (-reinterpret_cast<std::uintptr_t>(storage.data()) % alignof(std::max_align_t));
        accessor.constructor(state);
    }
    ~Aggregation() { accessor.destructor(state); }
    Aggregation(const Aggregation&) = delete;
    Aggregation& operator=(const Aggregation&) = delete;

    // The results of aggregating `values`, each read by `read` from its storage.
    template <class R, class T, class Read>
    auto Run(const std::vector<T>& values, Read read, const void* index = nullptr) {
        EXPECT_FALSE(Call(PropertyAccessor::initialFirst, nullptr, index, nullptr));
        for (const T& value : values)
            EXPECT_FALSE(Call(PropertyAccessor::relativeFirst, nullptr, index, &value));
        std::vector<decltype(read(std::declval<const R&>()))> results;
        auto slot = PropertyAccessor::finalFirst;
        for (;;) {
            ResultSlot<R> result;
            if (!result.Made(Call(slot, result.Storage(), index, nullptr))) break;
            results.push_back(read(result.Value()));
            slot = PropertyAccessor::finalNext;
        }
        return results;
    }

private:
    bool Call(PropertyAccessor::Getter slot, void* result, const void* index, const void* object) {
        return accessor.Get(slot, result, index, object, state);
    }

    const PropertyAccessor& accessor;
    std::vector<unsigned char> storage;
    void* state = nullptr;
};

std::int64_t ValueOf(const TestInteger& integer) {
    return integer.value;
}

class RelationAndAggregateTest : public testing::Test {
protected:
    // The truth byte that the operator `id` of two integers stores.
    int Relate(BinaryOperatorID id, std::int64_t left, std::int64_t right) {
        const GuardType& integer = vocabulary.TypeNamed("integer");
        const BinaryAccessor& relation = integer.BinaryOperator(id, integer);
        EXPECT_EQ(relation.resultType, &vocabulary.TypeNamed("boolean"));
        std::uint8_t truth = 7;
        const TestInteger a{left}, b{right};
        EXPECT_TRUE(relation.Get(&truth, &a, &b));
        return truth;
    }

    TemplateVocabulary vocabulary;
    Type<TestBoolean, FingerprintingChoice::notFingerprinted> boolean;
};

} // namespace

TEST_F(RelationAndAggregateTest, RelationsStoreTheTruthOfTheirFunctionAsOneByte) {
    RelationEqual<TestInteger, TestInteger> equal(DependsOnlyOnParameters);
    RelationLess<TestInteger, TestInteger> less(DependsOnlyOnParameters);
    RelationLessOrEqual<TestInteger, TestInteger> lessOrEqual(DependsOnlyOnParameters);
    RelationContains<TestInteger, TestInteger> divides(UnknownDependency, &DividesEvenly);
    struct Case {
        BinaryOperatorID::Value id;
        std::int64_t left, right;
        int truth;
    };
    const Case cases[] = {
        {BinaryOperatorID::equal, 3, 3, 1},           {BinaryOperatorID::equal, 3, -3, 0},
        {BinaryOperatorID::lessThan, -4, 2, 1},       {BinaryOperatorID::lessThan, 2, 2, 0},
        {BinaryOperatorID::lessThanOrEqual, 2, 2, 1}, {BinaryOperatorID::lessThanOrEqual, 3, 2, 0},
        {BinaryOperatorID::contains, 12, 4, 1},       {BinaryOperatorID::contains, 12, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Relate(c.id, c.left, c.right), c.truth)
            << BinaryOperatorID(c.id).Name() << " " << c.left << " " << c.right;

    const GuardType& integer = vocabulary.TypeNamed("integer");
    EXPECT_EQ(integer.BinaryOperator(BinaryOperatorID::equal, integer).fingerprint,
              &DependsOnlyOnParameters);
    EXPECT_EQ(integer.BinaryOperator(BinaryOperatorID::contains, integer).fingerprint, nullptr);
    EXPECT_EQ(integer.ExactBinaryOperator(BinaryOperatorID::startsWith, integer), nullptr);
}

TEST_F(RelationAndAggregateTest, ARelationWithoutResultStorageCallsNothing) {
    static int called = 0;
    RelationStartsWith<TestInteger, TestInteger> startsWith(
        DependsOnlyOnParameters, +[](const TestInteger&, const TestInteger&) {
            ++called;
            return true;
        });
    const GuardType& integer = vocabulary.TypeNamed("integer");
    const TestInteger a{1};
    integer.BinaryOperator(BinaryOperatorID::startsWith, integer).CallGetter(nullptr, &a, &a);
    EXPECT_EQ(called, 0);
}

namespace {

// Records the calls it gets; sums its values and gives the sum and then the count.
struct RecordingSum {
    std::string calls;
    std::int64_t sum = 0, count = 0;
    int finals = 0;
    void Start() {
        calls += "S";
        sum = count = finals = 0;
    }
    void Add(Of, const TestInteger& value) {
        calls += "A";
        sum += value.value;
        ++count;
    }
    TestInteger First() {
        calls += "F";
        finals = 1;
        return TestInteger{sum};
    }
    TestInteger Next() {
        calls += "N";
        if (finals++ == 2) throw NoSuchObject();
        return TestInteger{count};
    }
};

// Joins the values' ids with the index's value between them.
struct Joiner {
    std::string text;
    bool first = true;
    void Start() {
        text.clear();
        first = true;
    }
    void Join(const TestInteger& separator, Of, const Thing& thing) {
        if (!first) text += std::to_string(separator.value);
        text += std::to_string(thing.id);
        first = false;
    }
    TestInteger Final() { return TestInteger{std::stoll(text)}; }
    TestInteger None() { throw NoSuchObject(); }
};

} // namespace

TEST_F(RelationAndAggregateTest, AnAggregateStartsTakesEveryValueAndYieldsItsFinals) {
    AggregatePropertyOfObject<RecordingSum, TestInteger, TestInteger> sums(
        "recorded sum", "recorded sums", &RecordingSum::Start, &RecordingSum::Add,
        &RecordingSum::First, &RecordingSum::Next, DependsOnlyOnParameters);
    const PropertyAccessor& accessor = vocabulary.Accessor("integer", "recorded sum");
    EXPECT_TRUE(accessor.iterated);
    EXPECT_EQ(accessor.stateSize, sizeof(RecordingSum));
    EXPECT_EQ(accessor.resultType, &vocabulary.TypeNamed("integer"));
    EXPECT_EQ(accessor.getters[PropertyAccessor::initialNext], &GenericNullGetter);
    EXPECT_EQ(accessor.getters[PropertyAccessor::relativeNext], &GenericNullGetter);

    Aggregation aggregation(accessor);
    EXPECT_EQ(aggregation.Run<TestInteger>(std::vector<TestInteger>{{1}, {2}, {3}}, &ValueOf),
              (std::vector<std::int64_t>{6, 3}));
    // the state is reused: the next evaluation starts afresh
    EXPECT_EQ(aggregation.Run<TestInteger>(std::vector<TestInteger>{}, &ValueOf),
              (std::vector<std::int64_t>{0, 0}));
}

TEST_F(RelationAndAggregateTest, AnIndexedAggregateHandsTheIndexToEveryValue) {
    AggregatePropertyByIndexOfObject<Joiner, TestInteger, TestInteger, Thing> joined(
        "joined", "joineds", &Joiner::Start, &Joiner::Join, &Joiner::Final, &Joiner::None);
    Aggregation aggregation(vocabulary.Accessor("thing", "joined", "integer"));
    const TestInteger zero{0};
    EXPECT_EQ(aggregation.Run<TestInteger>(std::vector<Thing>{{1}, {2}, {3}}, &ValueOf, &zero),
              (std::vector<std::int64_t>{10203}));
}

TEST_F(RelationAndAggregateTest, MinimumMaximumAndExtremaKeepTheFirstOfEqualValues) {
    Type<Ranked, FingerprintingChoice::notFingerprinted> ranked;
    ComparableInspectorRegistration<Ranked> comparable(DependsOnlyOnParameters);
    auto tagged = [](const Ranked& value) { return std::to_string(value.key) + value.tag; };
    auto pair = [&](const InspectorTuple2<Ranked, Ranked>& tuple) {
        return tagged(tuple.First()) + "," + tagged(tuple.Second());
    };
    using Many = std::vector<Ranked>;
    const Many values{{2, 'a'}, {1, 'b'}, {3, 'c'}, {1, 'd'}, {3, 'e'}};
    struct Case {
        const char* phrase;
        Many values;
        std::vector<std::string> results;
    };
    const Case singles[] = {
        {"minimum", values, {"1b"}},
        {"maximum", values, {"3c"}},
        {"minimum", {}, {}},
        {"maximum", {{5, 'x'}}, {"5x"}},
    };
    for (const Case& c : singles) {
        Aggregation aggregation(vocabulary.Accessor("ranked", c.phrase));
        EXPECT_EQ(aggregation.Run<Ranked>(c.values, tagged), c.results) << c.phrase;
    }
    const Case pairs[] = {
        {"extrema", values, {"1b,3c"}},
        {"extrema", {{5, 'x'}}, {"5x,5x"}},
        {"extrema", {}, {}},
    };
    const PropertyAccessor& extrema = vocabulary.Accessor("ranked", "extrema");
    EXPECT_EQ(extrema.resultType, vocabulary.Find("( ranked, ranked )"));
    for (const Case& c : pairs) {
        Aggregation aggregation(extrema);
        EXPECT_EQ((aggregation.Run<InspectorTuple2<Ranked, Ranked>>(c.values, pair)), c.results)
            << c.values.size();
    }
    // the bundle's comparisons use the type's own operators
    const GuardType& type = vocabulary.TypeNamed("ranked");
    const Ranked one{1, 'a'}, otherOne{1, 'b'};
    std::uint8_t truth = 0;
    type.BinaryOperator(BinaryOperatorID::equal, type).CallGetter(&truth, &one, &otherOne);
    EXPECT_EQ(truth, 1);
}

TEST_F(RelationAndAggregateTest, UniqueValuesCountEachValueInAscendingOrder) {
    UniqueValuesInspectorRegistration<TestInteger> unique(DependsOnlyOnParameters);
    const GuardType& withMultiplicity = vocabulary.TypeNamed("integer with multiplicity");
    EXPECT_EQ(withMultiplicity.Parent(), &vocabulary.TypeNamed("integer"));
    EXPECT_EQ(withMultiplicity.ValueSize(), sizeof(WithMultiplicity<TestInteger>));

    const PropertyAccessor& accessor = vocabulary.Accessor("integer", "unique value");
    EXPECT_EQ(accessor.resultType, &withMultiplicity);
    const PropertyAccessor& multiplicity =
        vocabulary.Accessor("integer with multiplicity", "multiplicity");
    auto describe = [&](const WithMultiplicity<TestInteger>& value) {
        ResultSlot<EngineInteger> count;
        EXPECT_TRUE(count.Made(multiplicity.Get(PropertyAccessor::relativeFirst, count.Storage(),
                                                nullptr, &value, nullptr)));
        // the value is usable as an integer: its own value comes first
        return std::to_string(static_cast<const TestInteger&>(value).value) + "x" +
               std::to_string(count.Value().value);
    };
    Aggregation aggregation(accessor);
    EXPECT_EQ(aggregation.Run<WithMultiplicity<TestInteger>>(
                  std::vector<TestInteger>{{3}, {1}, {3}}, describe),
              (std::vector<std::string>{"1x1", "3x2"}));
    EXPECT_EQ(aggregation.Run<WithMultiplicity<TestInteger>>(std::vector<TestInteger>{}, describe),
              std::vector<std::string>{});
}

// A plain (non-class) value type.
template <>
struct InspectorTypeName<double> {
    static constexpr const char* value = "real";
};

TEST(WithMultiplicity, APlainValueComesFirstAndNamesTheDerivedType) {
    const WithMultiplicity<double> value(2.5, 4);
    EXPECT_EQ(*reinterpret_cast<const double*>(&value), 2.5);
    EXPECT_EQ(value.Multiplicity(), 4);
    EXPECT_STREQ(inspectorTypeNameOf<WithMultiplicity<double>>, "real with multiplicity");
    TemplateVocabulary vocabulary;
    Type<double, FingerprintingChoice::notFingerprinted> real;
    DerivedType<WithMultiplicity<double>, double, FingerprintingChoice::notFingerprinted> derived;
    EXPECT_TRUE(
        vocabulary.TypeNamed("real with multiplicity").InheritsFrom(vocabulary.TypeNamed("real")));
}

TEST(InspectorTuple2, CopiesPointAtTheSameMembersThroughTheirOwnNodes) {
    const TestInteger first{1};
    const Thing second{2};
    const InspectorTuple2<TestInteger, Thing> original(first, second);
    const InspectorTuple2<TestInteger, Thing> copy(original);
    const auto* node = reinterpret_cast<const TupleNode*>(&copy);
    EXPECT_EQ(TupleItem(0, node), &first);
    EXPECT_EQ(TupleItem(1, node), &second);
    EXPECT_EQ(node->rest, reinterpret_cast<const TupleNode*>(&copy) + 1);
    EXPECT_STREQ((inspectorTypeNameOf<InspectorTuple2<TestInteger, Thing>>), "( integer, thing )");
    EXPECT_EQ(TupleTypeName(ConstData("integer"), ConstData("( thing )")), "( integer, thing )");
}

TEST(InspectorTuple2, ReadsAnEngineTupleAlongItsChainWhereverTheNodesLie) {
    const TestInteger first{1}, wrong{-1};
    const Thing second{2};
    // The engine's second node lies elsewhere; what follows the first node is unrelated.
    TupleNode elsewhere;
    elsewhere.PointTo(&second, nullptr);
    TupleNode adjacent[2];
    adjacent[0].PointTo(&first, &elsewhere);
    adjacent[1].PointTo(&wrong, nullptr);
    const auto& tuple = *reinterpret_cast<const InspectorTuple2<TestInteger, Thing>*>(adjacent);
    EXPECT_EQ(&tuple.First(), &first);
    EXPECT_EQ(&tuple.Second(), &second);
    // a copy gets nodes of its own over the same members
    const InspectorTuple2<TestInteger, Thing> copy(tuple);
    EXPECT_EQ(&copy.Second(), &second);
}

TEST(InspectorTuple3, BuildsAChainOfThreeNodesAndReadsOneAlongItsChain) {
    const TestInteger first{1}, third{3}, wrong{-1};
    const Thing second{2};
    const InspectorTuple3<TestInteger, Thing, TestInteger> built(first, second, third);
    const auto* node = reinterpret_cast<const TupleNode*>(&built);
    EXPECT_EQ(TupleItem(0, node), &first);
    EXPECT_EQ(TupleItem(1, node), &second);
    EXPECT_EQ(TupleItem(2, node), &third);
    EXPECT_EQ(TupleItem(3, node), nullptr);
    const InspectorTuple3<TestInteger, Thing, TestInteger> copy(built);
    EXPECT_NE(reinterpret_cast<const TupleNode*>(&copy)->rest, node->rest);
    EXPECT_EQ(&copy.Third(), &third);

    // As the engine chains a three-member tuple: apart, ending in the world value.
    const TestWorld world;
    TupleNode last, middle, adjacent[3];
    last.PointTo(&third, &world);
    middle.PointTo(&second, &last);
    adjacent[0].PointTo(&first, &middle);
    adjacent[1].PointTo(&wrong, nullptr);
    adjacent[2].PointTo(&wrong, nullptr);
    const auto& tuple =
        *reinterpret_cast<const InspectorTuple3<TestInteger, Thing, TestInteger>*>(adjacent);
    EXPECT_EQ(&tuple.First(), &first);
    EXPECT_EQ(&tuple.Second(), &second);
    EXPECT_EQ(&tuple.Third(), &third);

    EXPECT_STREQ((inspectorTypeNameOf<InspectorTuple3<TestInteger, Thing, TestInteger>>),
                 "( integer, thing, integer )");
    TemplateVocabulary vocabulary;
    EXPECT_NE(vocabulary.Find("( integer, thing, integer )"), nullptr);
}

namespace {

// Gives a value at every stage and records the order of the calls: the initial stage gives the
// number of evaluations so far and then nothing, each value is given back twice (with the
// index added), and the final stage gives the sum once.
struct EveryStage {
    std::string calls;
    std::int64_t evaluations = 0, sum = 0;
    int repeats = 0;
    TestInteger FirstInitial() {
        calls += "I";
        sum = 0;
        return TestInteger{++evaluations};
    }
    TestInteger NextInitial() {
        calls += "i";
        throw NoSuchObject();
    }
    TestInteger First(const TestInteger& index, Of, const TestInteger& value) {
        calls += "F";
        sum += value.value;
        repeats = 1;
        return TestInteger{value.value + index.value};
    }
    TestInteger Next(const TestInteger& index, Of, const TestInteger& value) {
        calls += "N";
        if (repeats-- == 0) throw NoSuchObject();
        return TestInteger{value.value + index.value};
    }
    TestInteger FirstFinal() {
        calls += "Z";
        return TestInteger{sum};
    }
    TestInteger NextFinal() {
        calls += "z";
        throw NoSuchObject();
    }
};

// Runs the six getters as the property expression does and lists every value given.
std::vector<std::int64_t> EveryValue(const PropertyAccessor& accessor, void* state,
                                     const std::vector<TestInteger>& values,
                                     const TestInteger& index) {
    std::vector<std::int64_t> given;
    auto run = [&](PropertyAccessor::Getter first, const void* object) {
        for (auto slot = first;; slot = static_cast<PropertyAccessor::Getter>(first + 1)) {
            ResultSlot<TestInteger> result;
            if (!result.Made(accessor.Get(slot, result.Storage(), &index, object, state))) break;
            given.push_back(result.Value().value);
        }
    };
    run(PropertyAccessor::initialFirst, nullptr);
    for (const TestInteger& value : values)
        run(PropertyAccessor::relativeFirst, &value);
    run(PropertyAccessor::finalFirst, nullptr);
    return given;
}

} // namespace

TEST_F(RelationAndAggregateTest, AnIteratedAggregateGivesTheValuesOfEveryStage) {
    IteratedAggregatePropertyByIndexOfObject<EveryStage, TestInteger, TestInteger, TestInteger>
        staged("staged", "stageds", &EveryStage::FirstInitial, &EveryStage::NextInitial,
               &EveryStage::First, &EveryStage::Next, &EveryStage::FirstFinal,
               &EveryStage::NextFinal, DependsOnlyOnParameters);
    const PropertyAccessor& accessor = vocabulary.Accessor("integer", "stageds", "integer");
    EXPECT_TRUE(accessor.iterated);
    EXPECT_EQ(accessor.stateSize, sizeof(EveryStage));
    EXPECT_EQ(accessor.fingerprint, &DependsOnlyOnParameters);
    for (auto slot : {PropertyAccessor::initialFirst, PropertyAccessor::initialNext,
                      PropertyAccessor::relativeFirst, PropertyAccessor::relativeNext,
                      PropertyAccessor::finalFirst, PropertyAccessor::finalNext})
        EXPECT_NE(accessor.getters[slot], &GenericNullGetter);

    alignas(EveryStage) unsigned char storage[sizeof(EveryStage)];
    accessor.constructor(storage);
    const TestInteger ten{10};
    EXPECT_EQ(EveryValue(accessor, storage, {{1}, {2}}, ten),
              (std::vector<std::int64_t>{1, 11, 11, 12, 12, 3}));
    EXPECT_EQ(reinterpret_cast<EveryStage*>(storage)->calls, "IiFNNFNNZz");
    // the state is reused: the next evaluation starts afresh and counts
    EXPECT_EQ(EveryValue(accessor, storage, {}, ten), (std::vector<std::int64_t>{2, 0}));
    // without result storage the members still run
    EXPECT_TRUE(accessor.Get(PropertyAccessor::initialFirst, nullptr, &ten, nullptr, storage));
    EXPECT_EQ(reinterpret_cast<EveryStage*>(storage)->evaluations, 3);
    accessor.destructor(storage);
}

TEST_F(RelationAndAggregateTest, AnIteratedAggregateOfObjectsTakesEachValueWithoutIndex) {
    struct Joined {
        std::string text;
        TestInteger Start() {
            text.clear();
            throw NoSuchObject();
        }
        TestInteger Add(Of, const Thing& thing) {
            text += std::to_string(thing.id);
            throw NoSuchObject();
        }
        TestInteger Skip(Of, const Thing&) { throw NoSuchObject(); }
        TestInteger Final() { return TestInteger{std::stoll("0" + text)}; }
        TestInteger None() { throw NoSuchObject(); }
    };
    IteratedAggregatePropertyOfObject<Joined, TestInteger, Thing> joined(
        "joined", "joineds", &Joined::Start, &Joined::None, &Joined::Add, &Joined::Skip,
        &Joined::Final, &Joined::None);
    const PropertyAccessor& accessor = vocabulary.Accessor("thing", "joined");
    EXPECT_EQ(accessor.indexType, &vocabulary.TypeNamed(""));
    Aggregation aggregation(accessor);
    EXPECT_EQ(aggregation.Run<TestInteger>(std::vector<Thing>{{4}, {0}, {2}}, &ValueOf),
              (std::vector<std::int64_t>{402}));
    EXPECT_EQ(aggregation.Run<TestInteger>(std::vector<Thing>{}, &ValueOf),
              (std::vector<std::int64_t>{0}));
}

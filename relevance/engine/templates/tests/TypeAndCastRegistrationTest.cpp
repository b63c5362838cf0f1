// Types and casts registered through the templates and read back through the registry.
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/UnaryAccessor.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/tests/TemplateVocabulary.h"

#include <gtest/gtest.h>

namespace {

int destroyed = 0;

struct Tracked {
    static constexpr const char* inspectorTypeName = "tracked";
    ~Tracked() { ++destroyed; }
    std::int64_t value = 0;
};

TestInteger IdAsInteger(const Thing& thing) {
    if (thing.id < 0) throw NoSuchObject();
    return TestInteger{thing.id};
}

} // namespace

TEST(TypeRegistration, RegistersNameSizeDestroyAndFingerprint) {
    TemplateVocabulary vocabulary;
    const GuardType& thing = vocabulary.TypeNamed("thing");
    EXPECT_EQ(thing.ValueSize(), sizeof(Thing));
    EXPECT_EQ(thing.Parent(), nullptr);
    ASSERT_NE(thing.Fingerprint(), nullptr);
    const Thing value{5};
    Fingerprinter direct, throughType;
    FingerprintBytewise(direct, value.id);
    thing.Fingerprint()(throughType, &value);
    EXPECT_EQ(throughType.Sum(), direct.Sum());
    EXPECT_EQ(vocabulary.TypeNamed("string").Fingerprint(), nullptr);
}

TEST(TypeRegistration, TheDestroyFunctionRunsTheValuesDestructorInPlace) {
    TemplateVocabulary vocabulary;
    Type<Tracked, FingerprintingChoice::notFingerprinted> tracked;
    alignas(Tracked) unsigned char storage[sizeof(Tracked)];
    ::new (storage) Tracked();
    destroyed = 0;
    vocabulary.TypeNamed("tracked").DestroyValue(storage);
    EXPECT_EQ(destroyed, 1);
}

TEST(TypeRegistration, ADerivedTypeHasItsParentAndGoesWithItsObject) {
    TemplateVocabulary vocabulary;
    {
        DerivedType<LabelledThing, Thing, FingerprintingChoice::notFingerprinted> labelled;
        const GuardType& type = vocabulary.TypeNamed("labelled thing");
        EXPECT_EQ(type.Parent(), &vocabulary.TypeNamed("thing"));
        EXPECT_TRUE(type.InheritsFrom(vocabulary.TypeNamed("thing")));
    }
    EXPECT_EQ(vocabulary.Find("labelled thing"), nullptr);
}

TEST(CastRegistration, ConvertsThroughTheTypedFunction) {
    TemplateVocabulary vocabulary;
    Cast<Thing, TestInteger> asInteger("integer", &IdAsInteger, DependsOnlyOnParameters);
    const UnaryAccessor& cast = vocabulary.TypeNamed("thing").Cast(ConstData("integer"));
    EXPECT_EQ(cast.resultType, &vocabulary.TypeNamed("integer"));
    EXPECT_EQ(cast.fingerprint, &DependsOnlyOnParameters);

    ResultSlot<TestInteger> result;
    const Thing nine{9};
    ASSERT_TRUE(result.Made(cast.Get(result.Storage(), &nine)));
    EXPECT_EQ(result.Value().value, 9);

    ResultSlot<TestInteger> none;
    const Thing negative{-1};
    EXPECT_FALSE(none.Made(cast.Get(none.Storage(), &negative)));
}

namespace {

TestInteger Add(const TestInteger& a, const TestInteger& b) {
    return TestInteger{a.value + b.value};
}
TestInteger Shift(const Thing& thing, const TestInteger& by) {
    return TestInteger{thing.id + by.value};
}
TestInteger Negate(const TestInteger& a) {
    return TestInteger{-a.value};
}

} // namespace

TEST(OperatorRegistration, BinaryOperatorsRegisterTheirIdAndOperandTypes) {
    TemplateVocabulary vocabulary;
    OperatorPlus<TestInteger, TestInteger, TestInteger> plus(DependsOnlyOnParameters, &Add);
    BinaryOperatorMinus<Thing, TestInteger, TestInteger> minus(UnknownDependency, &Shift);
    const GuardType& integer = vocabulary.TypeNamed("integer");

    const BinaryAccessor& sum = integer.BinaryOperator(BinaryOperatorID::plus, integer);
    EXPECT_EQ(sum.id, BinaryOperatorID::plus);
    EXPECT_EQ(sum.fingerprint, &DependsOnlyOnParameters);
    ResultSlot<TestInteger> result;
    const TestInteger two{2}, three{3};
    ASSERT_TRUE(result.Made(sum.Get(result.Storage(), &two, &three)));
    EXPECT_EQ(result.Value().value, 5);

    const BinaryAccessor& shift =
        vocabulary.TypeNamed("thing").BinaryOperator(BinaryOperatorID::minus, integer);
    ResultSlot<TestInteger> shifted;
    const Thing seven{7};
    ASSERT_TRUE(shifted.Made(shift.Get(shifted.Storage(), &seven, &two)));
    EXPECT_EQ(shifted.Value().value, 9);
    EXPECT_EQ(integer.ExactBinaryOperator(BinaryOperatorID::times, integer), nullptr);
}

TEST(OperatorRegistration, UnaryMinusRegistersOnItsOperandType) {
    TemplateVocabulary vocabulary;
    UnaryOperatorMinus<TestInteger, TestInteger> minus(DependsOnlyOnParameters, &Negate);
    const UnaryAccessor& negate =
        vocabulary.TypeNamed("integer").UnaryOperator(UnaryOperatorID::minus);
    ResultSlot<TestInteger> result;
    const TestInteger four{4};
    ASSERT_TRUE(result.Made(negate.Get(result.Storage(), &four)));
    EXPECT_EQ(result.Value().value, -4);
}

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

Integer IdAsInteger(const Thing& thing) {
    if (thing.id < 0) throw NoSuchObject();
    return Integer{thing.id};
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
    Cast<Thing, Integer> asInteger("integer", &IdAsInteger, DependsOnlyOnParameters);
    const UnaryAccessor& cast = vocabulary.TypeNamed("thing").Cast(ConstData("integer"));
    EXPECT_EQ(cast.resultType, &vocabulary.TypeNamed("integer"));
    EXPECT_EQ(cast.fingerprint, &DependsOnlyOnParameters);

    ResultSlot<Integer> result;
    const Thing nine{9};
    ASSERT_TRUE(result.Made(cast.Get(result.Storage(), &nine)));
    EXPECT_EQ(result.Value().value, 9);

    ResultSlot<Integer> none;
    const Thing negative{-1};
    EXPECT_FALSE(none.Made(cast.Get(none.Storage(), &negative)));
}

namespace {

Integer Add(const Integer& a, const Integer& b) {
    return Integer{a.value + b.value};
}
Integer Shift(const Thing& thing, const Integer& by) {
    return Integer{thing.id + by.value};
}
Integer Negate(const Integer& a) {
    return Integer{-a.value};
}

} // namespace

TEST(OperatorRegistration, BinaryOperatorsRegisterTheirIdAndOperandTypes) {
    TemplateVocabulary vocabulary;
    OperatorPlus<Integer, Integer, Integer> plus(DependsOnlyOnParameters, &Add);
    BinaryOperatorMinus<Thing, Integer, Integer> minus(UnknownDependency, &Shift);
    const GuardType& integer = vocabulary.TypeNamed("integer");

    const BinaryAccessor& sum = integer.BinaryOperator(BinaryOperatorID::plus, integer);
    EXPECT_EQ(sum.id, BinaryOperatorID::plus);
    EXPECT_EQ(sum.fingerprint, &DependsOnlyOnParameters);
    ResultSlot<Integer> result;
    const Integer two{2}, three{3};
    ASSERT_TRUE(result.Made(sum.Get(result.Storage(), &two, &three)));
    EXPECT_EQ(result.Value().value, 5);

    const BinaryAccessor& shift =
        vocabulary.TypeNamed("thing").BinaryOperator(BinaryOperatorID::minus, integer);
    ResultSlot<Integer> shifted;
    const Thing seven{7};
    ASSERT_TRUE(shifted.Made(shift.Get(shifted.Storage(), &seven, &two)));
    EXPECT_EQ(shifted.Value().value, 9);
    EXPECT_EQ(integer.ExactBinaryOperator(BinaryOperatorID::times, integer), nullptr);
}

TEST(OperatorRegistration, UnaryMinusRegistersOnItsOperandType) {
    TemplateVocabulary vocabulary;
    UnaryOperatorMinus<Integer, Integer> minus(DependsOnlyOnParameters, &Negate);
    const UnaryAccessor& negate =
        vocabulary.TypeNamed("integer").UnaryOperator(UnaryOperatorID::minus);
    ResultSlot<Integer> result;
    const Integer four{4};
    ASSERT_TRUE(result.Made(negate.Get(result.Storage(), &four)));
    EXPECT_EQ(result.Value().value, -4);
}

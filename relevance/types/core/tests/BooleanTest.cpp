// The boolean type as the engine reaches it: its world constants, the named property and casts
// that read and print booleans, equality, and its fingerprint.
#include "relevance/types/core/Boolean.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

// One input text and the boolean expected from it; an empty optional means that the text must give
// no value, which is different from false.
struct TextCase {
    const char* text;
    std::optional<bool> value;
};

// Only the two words, in any ASCII case, with nothing around them.
const TextCase booleanTexts[] = {
    {"true", true},   {"TRUE", true},   {"tRuE", true}, {"false", false},
    {"False", false}, {"FALSE", false}, {" true", {}},  {"true ", {}},
    {"yes", {}},      {"1", {}},        {"0", {}},      {"", {}},
    {"falsey", {}},   {"tru", {}},      {"truee", {}},  {"t\xC3\xBCrue", {}},
};

} // namespace

// Goes through the registry, so it covers both the registered phrase and the parser behind it. The
// text is passed as the property's index, and the object is null because the property belongs to
// the world.
TEST(BooleanType, TheNamedPropertyReadsOnlyTheTwoWords) {
    const PropertyAccessor& property = PropertyOf("", "boolean", "string");
    // Comparing addresses shows that singular and plural lead to one accessor, not to two
    // registrations that happen to agree.
    EXPECT_EQ(&PropertyOf("", "booleans", "string"), &property);
    for (const TextCase& c : booleanTexts) {
        const inspector_string text = Literal(c.text);
        EXPECT_EQ(ValueOf(Get<boolean>(property, &text, nullptr)), c.value) << '"' << c.text << '"';
        // asking only whether there is a value gives the same answer
        EXPECT_EQ(property.Get(PropertyAccessor::relativeFirst, nullptr, &text, nullptr, nullptr),
                  c.value.has_value())
            << '"' << c.text << '"';
    }
}

// Runs the same table as the named property, so the two ways of reading a boolean cannot drift
// apart. Here the text is the cast's operand.
TEST(BooleanType, TheCastFromStringReadsTheSameWordsAndOtherwiseHasNoValue) {
    const UnaryAccessor& cast = CastOf("string", "boolean");
    EXPECT_EQ(cast.resultType, Registry().BooleanType());
    for (const TextCase& c : booleanTexts) {
        const inspector_string text = Literal(c.text);
        EXPECT_EQ(ValueOf(Apply<boolean>(cast, &text)), c.value) << '"' << c.text << '"';
    }
    // Called directly, the function reports a bad text by throwing; through Apply the same failure
    // shows as an empty optional.
    EXPECT_THROW(asBoolean(Literal("falsey")), NoSuchObject);
}

// The printed "True" and "False" still read back as booleans, since the parser accepts either word
// in any ASCII case. The phrases "true" and "false" are looked up in lower case.
TEST(BooleanType, PrintsWithACapitalLetterUnlikeTheWorldConstants) {
    const UnaryAccessor& cast = CastOf("boolean", "string");
    const boolean yes(true), no(false);
    EXPECT_EQ(BytesOf(Apply<inspector_string>(cast, &yes)), "True");
    EXPECT_EQ(BytesOf(Apply<inspector_string>(cast, &no)), "False");

    // World constants take neither index nor object, so both pointers are null.
    EXPECT_EQ(ValueOf(Get<boolean>(PropertyOf("", "true"), nullptr, nullptr)), true);
    EXPECT_EQ(ValueOf(Get<boolean>(PropertyOf("", "false"), nullptr, nullptr)), false);
    EXPECT_EQ(&PropertyOf("", "trues"), &PropertyOf("", "true"));
    EXPECT_EQ(&PropertyOf("", "falses"), &PropertyOf("", "false"));
    // False is the better operand for the identity cast: the optional must hold false, and neither
    // a missing value nor a constant true would pass.
    EXPECT_EQ(ValueOf(Apply<boolean>(CastOf("boolean", "boolean"), &no)), false);
}

TEST(BooleanType, HasEqualityButNoOrder) {
    const BinaryAccessor& equal = OperatorOf(BinaryOperatorID::equal, "boolean", "boolean");
    const boolean yes(true), no(false);
    EXPECT_EQ(ValueOf(Apply<boolean>(equal, &yes, &yes)), true);
    EXPECT_EQ(ValueOf(Apply<boolean>(equal, &no, &no)), true);
    EXPECT_EQ(ValueOf(Apply<boolean>(equal, &yes, &no)), false);
    // The missing order shows at lookup, before any operand is applied.
    EXPECT_THROW(OperatorOf(BinaryOperatorID::lessThan, "boolean", "boolean"), OperationNotDefined);
}

TEST(BooleanType, IsOneFingerprintedByte) {
    const GuardType& type = TypeNamed("boolean");
    EXPECT_EQ(&type, Registry().BooleanType());
    EXPECT_EQ(type.ValueSize(), 1U);
    // The assertion stops the test here if there is no function, because the next lines call
    // through the pointer.
    ASSERT_NE(type.Fingerprint(), nullptr);
    const boolean yes(true), no(false);
    Fingerprinter ofTrue, ofFalse, ofByte;
    type.Fingerprint()(ofTrue, &yes);
    type.Fingerprint()(ofFalse, &no);
    // True must add exactly the byte 1 to the fingerprint. Changing that byte would change the
    // fingerprint of every true value.
    const std::uint8_t one = 1;
    ofByte.Accumulate(ConstData(&one, 1));
    EXPECT_EQ(ofTrue.Sum(), ofByte.Sum());
    EXPECT_NE(ofTrue.Sum(), ofFalse.Sum());
}

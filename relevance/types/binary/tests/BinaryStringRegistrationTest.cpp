// The registrations of binary_string and encoding, looked up by name in the process's registry
// and run through its accessors as the engine runs them. A family that is not registered fails
// here.
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/PropertyAccessor.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/engine/registry/UnaryAccessor.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/binary/Encoding.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

class BinaryStringRegistrationTest : public testing::Test {
protected:
    TypeRegistry& Registry() { return GetEngineContext().GetTypeRegistry(); }

    const GuardType& TypeNamed(std::string_view name) {
        const GuardType* type = Registry().MutableLookup(ConstData(name));
        if (type == nullptr) throw std::runtime_error("no type " + std::string(name));
        return *type;
    }
    const GuardType& World() { return *Registry().WorldType(); }

    // The property `phrase` of `object` with index type `index` ("" for none, the world type).
    const PropertyAccessor& Property(std::string_view object, std::string_view phrase,
                                     std::string_view index = "") {
        const PropertyAccessor* accessor =
            TypeNamed(object).Property(ConstData(phrase), TypeNamed(index)).accessor;
        if (accessor == nullptr) throw std::runtime_error("no property " + std::string(phrase));
        return *accessor;
    }
    const UnaryAccessor& Cast(std::string_view from, std::string_view name) {
        return TypeNamed(from).Cast(ConstData(name));
    }
    const BinaryAccessor& Operator(BinaryOperatorID id) {
        const GuardType& binary = TypeNamed("binary_string");
        return binary.BinaryOperator(id, binary);
    }

    template <class R>
    bool Get(ResultSlot<R>& result, const PropertyAccessor& accessor, const void* index,
             const void* object) {
        return result.Made(accessor.Get(PropertyAccessor::relativeFirst, result.Storage(), index,
                                        object, nullptr));
    }
};

TEST_F(BinaryStringRegistrationTest, TypesAreRegistered) {
    const GuardType& binary = TypeNamed("binary_string");
    EXPECT_EQ(binary.ValueSize(), sizeof(binary_string));
    EXPECT_EQ(binary.Parent(), nullptr);
    ASSERT_NE(binary.Fingerprint(), nullptr);
    Fingerprinter direct;
    Fingerprinter throughType;
    direct.Accumulate(ConstData("\x01\xFF"));
    const binary_string value = Binary("\x01\xFF");
    binary.Fingerprint()(throughType, &value);
    EXPECT_EQ(throughType.Sum(), direct.Sum());

    const GuardType& encodingType = TypeNamed("encoding");
    EXPECT_EQ(encodingType.ValueSize(), sizeof(encoding));
    EXPECT_EQ(encodingType.Fingerprint(), nullptr);
}

TEST_F(BinaryStringRegistrationTest, WorldProperties) {
    const PropertyAccessor& ofText = Property("", "binary_string", "string");
    EXPECT_EQ(ofText.resultType, &TypeNamed("binary_string"));
    EXPECT_EQ(ofText.fingerprint, &DependsOnlyOnParameters);
    EXPECT_EQ(&Property("", "binary_strings", "string"), &ofText);
    const inspector_string hex = Str("414243");
    ResultSlot<binary_string> abc;
    ASSERT_TRUE(Get(abc, ofText, &hex, nullptr));
    EXPECT_EQ(BytesOf(abc.Value()), "ABC");
    const inspector_string odd = Str("abc");
    ResultSlot<binary_string> none;
    EXPECT_THROW(Get(none, ofText, &odd, nullptr), NotValidHEX);

    const PropertyAccessor& byte = Property("", "byte", "integer");
    EXPECT_EQ(byte.resultType, &TypeNamed("binary_string"));
    EXPECT_EQ(byte.fingerprint, &DependsOnlyOnParameters);
    const struct {
        std::int64_t index;
        bool made;
    } cases[] = {{0, true}, {255, true}, {256, false}, {-1, false}};
    for (const auto& c : cases) {
        const integer index(c.index);
        ResultSlot<binary_string> result;
        EXPECT_EQ(Get(result, byte, &index, nullptr), c.made) << c.index;
        if (c.made) {
            EXPECT_EQ(result.Value().Length(), 1u);
        }
    }

    const PropertyAccessor& named = Property("", "encoding", "string");
    EXPECT_EQ(named.resultType, &TypeNamed("encoding"));
    EXPECT_EQ(named.fingerprint, nullptr);
    const inspector_string name = Str("Shift_JIS");
    ResultSlot<encoding> shiftJIS;
    ASSERT_TRUE(Get(shiftJIS, named, &name, nullptr));
    EXPECT_EQ(MakeString(shiftJIS.Value().Value().Name()), "Shift_JIS");
    EXPECT_EQ(&Property("", "encodings", "string"), &named);
}

TEST_F(BinaryStringRegistrationTest, PropertiesOfBinaryStrings) {
    const binary_string ff = Binary("\xFF");
    const struct {
        const char* phrase;
        const char* index;
        const char* result;
    } properties[] = {
        {"length", "", "integer"},
        {"representable", "", "boolean"},
        {"representable in utf8", "", "boolean"},
        {"representable in utf16", "", "boolean"},
        {"representable in", "string", "boolean"},
        {"representation in", "string", "string"},
    };
    for (const auto& p : properties) {
        const PropertyAccessor& accessor = Property("binary_string", p.phrase, p.index);
        EXPECT_EQ(accessor.resultType, &TypeNamed(p.result)) << p.phrase;
        EXPECT_EQ(accessor.fingerprint, &DependsOnlyOnParameters) << p.phrase;
    }

    ResultSlot<integer> length;
    ASSERT_TRUE(Get(length, Property("binary_string", "lengths"), nullptr, &ff));
    EXPECT_EQ(length.Value().Value(), 1);
    ResultSlot<boolean> representable;
    ASSERT_TRUE(Get(representable, Property("binary_string", "representable"), nullptr, &ff));
    EXPECT_FALSE(representable.Value());

    const inspector_string names = Str("UTF-8; ISO-8859-1");
    ResultSlot<boolean> fits;
    ASSERT_TRUE(Get(fits, Property("binary_string", "representable in", "string"), &names, &ff));
    EXPECT_TRUE(fits.Value());
    ResultSlot<inspector_string> text;
    ASSERT_TRUE(Get(text, Property("binary_string", "representation in", "string"), &names, &ff));
    EXPECT_EQ(BytesOf(text.Value()), "\xC3\xBF");
}

TEST_F(BinaryStringRegistrationTest, CastsToStrings) {
    const binary_string abc = Binary("ABC");
    const binary_string ff = Binary("\xFF");
    for (const char* name :
         {"string", "utf8 string", "utf16 string", "local string", "zqv string"}) {
        const UnaryAccessor& cast = Cast("binary_string", name);
        EXPECT_EQ(cast.resultType, &TypeNamed("string")) << name;
        EXPECT_EQ(cast.fingerprint, &DependsOnlyOnParameters) << name;
    }
    for (const char* name : {"string", "utf8 string"}) {
        ResultSlot<inspector_string> text;
        ASSERT_TRUE(text.Made(Cast("binary_string", name).Get(text.Storage(), &abc))) << name;
        EXPECT_EQ(BytesOf(text.Value()), "ABC");
        ResultSlot<inspector_string> none;
        EXPECT_THROW(Cast("binary_string", name).Get(none.Storage(), &ff),
                     UnrepresentableBinaryStringU8);
    }
}

TEST_F(BinaryStringRegistrationTest, CastsFromStrings) {
    for (const char* name : {"binary_string", "utf8 binary_string", "utf16 binary_string",
                             "local binary_string", "zqv binary_string"}) {
        const UnaryAccessor& cast = Cast("string", name);
        EXPECT_EQ(cast.resultType, &TypeNamed("binary_string")) << name;
        EXPECT_EQ(cast.fingerprint, &DependsOnlyOnParameters) << name;
    }
    const inspector_string abc = Str("abc");
    ResultSlot<binary_string> utf16;
    ASSERT_TRUE(utf16.Made(Cast("string", "utf16 binary_string").Get(utf16.Storage(), &abc)));
    EXPECT_EQ(utf16.Value().Length(), 6u);
    ResultSlot<inspector_string> back;
    ASSERT_TRUE(
        back.Made(Cast("binary_string", "utf16 string").Get(back.Storage(), &utf16.Value())));
    EXPECT_EQ(BytesOf(back.Value()), "abc");
}

// Phrases chained as an expression would chain them: binary_string "414243" as string, and
// character 233 as utf8 and as utf16 binary_string.
TEST_F(BinaryStringRegistrationTest, ChainsThroughTheRegistry) {
    const inspector_string hex = Str("414243");
    ResultSlot<binary_string> bytes;
    ASSERT_TRUE(Get(bytes, Property("", "binary_string", "string"), &hex, nullptr));
    ResultSlot<inspector_string> text;
    ASSERT_TRUE(text.Made(Cast("binary_string", "string").Get(text.Storage(), &bytes.Value())));
    EXPECT_EQ(BytesOf(text.Value()), "ABC");

    const integer index(233);
    ResultSlot<inspector_string> character;
    ASSERT_TRUE(Get(character, Property("", "character", "integer"), &index, nullptr));
    ResultSlot<binary_string> utf8;
    ASSERT_TRUE(
        utf8.Made(Cast("string", "utf8 binary_string").Get(utf8.Storage(), &character.Value())));
    EXPECT_EQ(BytesOf(utf8.Value()), "\xE9");
    ResultSlot<binary_string> utf16;
    EXPECT_THROW(Cast("string", "utf16 binary_string").Get(utf16.Storage(), &character.Value()),
                 InvalidTextEncoding);
}

TEST_F(BinaryStringRegistrationTest, RelationsAndConcatenation) {
    const binary_string left = Binary("\x80");
    const binary_string right = Binary("\x7F");
    const struct {
        BinaryOperatorID::Value id;
        bool truth;
    } relations[] = {
        {BinaryOperatorID::equal, false},           {BinaryOperatorID::lessThan, false},
        {BinaryOperatorID::lessThanOrEqual, false}, {BinaryOperatorID::startsWith, false},
        {BinaryOperatorID::endsWith, false},        {BinaryOperatorID::contains, false},
    };
    for (const auto& r : relations) {
        const BinaryAccessor& relation = Operator(r.id);
        EXPECT_EQ(relation.resultType, &TypeNamed("boolean"));
        EXPECT_EQ(relation.fingerprint, &DependsOnlyOnParameters);
        ResultSlot<std::uint8_t> truth;
        ASSERT_TRUE(truth.Made(relation.Get(truth.Storage(), &left, &right)));
        EXPECT_EQ(truth.Value() != 0, r.truth);
        ResultSlot<std::uint8_t> reversed;
        ASSERT_TRUE(reversed.Made(relation.Get(reversed.Storage(), &right, &left)));
        const bool expected =
            r.id == BinaryOperatorID::lessThan || r.id == BinaryOperatorID::lessThanOrEqual;
        EXPECT_EQ(reversed.Value() != 0, expected) << int(r.id);
    }

    const BinaryAccessor& concatenate = Operator(BinaryOperatorID::concatenate);
    EXPECT_EQ(concatenate.resultType, &TypeNamed("binary_string"));
    ResultSlot<binary_string> joined;
    ASSERT_TRUE(joined.Made(concatenate.Get(joined.Storage(), &left, &right)));
    EXPECT_EQ(BytesOf(joined.Value()), "\x80\x7F");
}

} // namespace

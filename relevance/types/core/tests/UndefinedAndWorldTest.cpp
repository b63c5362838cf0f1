// The undefined type, whose world properties never yield a value or raise an error named by the
// relevance text, and the world type registered under the empty name.
#include "relevance/engine/errors/UserDefinedInspectionError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/Undefined.h"
#include "relevance/types/core/World.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

// Runs the "error" property on `text`; the error it raises.
std::optional<std::string> RaisedBy(const inspector_string& text) {
    try {
        Get<inspector_string>(PropertyOf("", "error", "string"), &text, nullptr);
    } catch (const UserDefinedInspectionError& error) {
        const ConstData message = error.Message();
        EXPECT_EQ(std::string(error.MessageCString()).size(), message.Size());
        return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
    }
    return std::nullopt;
}

} // namespace

TEST(UndefinedType, NullNilAndTheirPluralsHaveNoValue) {
    const GuardType& world = TypeNamed("");
    struct Case {
        const char* phrase;
        const char* singular;
        bool plural;
    };
    // "nothing" is the plural of "null", "nothings" that of "nil"
    const Case cases[] = {
        {"null", "null", false},
        {"nothing", "null", true},
        {"nil", "nil", false},
        {"nothings", "nil", true},
    };
    for (const Case& c : cases) {
        const PropertyDefinition found = world.Property(Words(c.phrase), world);
        EXPECT_EQ(found.plural, c.plural) << c.phrase;
        EXPECT_EQ(found.accessor, &PropertyOf("", c.singular)) << c.phrase;
        EXPECT_EQ(found.accessor->resultType, Registry().UndefinedType()) << c.phrase;
        EXPECT_FALSE(found.accessor->Get(PropertyAccessor::relativeFirst, nullptr, nullptr, nullptr,
                                         nullptr))
            << c.phrase;
    }
    EXPECT_THROW(NoResults(), NoSuchObject);
}

TEST(UndefinedType, ErrorRaisesTheTextKeepingAtMostItsFirst1024BytesOfWholeCharacters) {
    EXPECT_EQ(RaisedBy(Literal("disk full")), "disk full");
    EXPECT_EQ(RaisedBy(Literal("")), "");
    const std::string long2000(2000, 'x');
    EXPECT_EQ(RaisedBy(Literal(long2000)), std::string(1024, 'x'));
    // a character that straddles byte 1024 is left out whole
    const std::string accents = std::string(1023, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(RaisedBy(Literal(accents)), std::string(1023, 'a'));
    EXPECT_EQ(&PropertyOf("", "errors", "string"), &PropertyOf("", "error", "string"));
}

TEST(UndefinedType, MatchesAnythingAndHasNoStringForm) {
    const GuardType& type = TypeNamed("undefined");
    EXPECT_EQ(&type, Registry().UndefinedType());
    EXPECT_TRUE(type.MatchesAnything());
    EXPECT_EQ(type.Fingerprint(), nullptr);
    const undefined nothing;
    EXPECT_EQ(BytesOf(Apply<inspector_string>(CastOf("undefined", "string"), &nothing)),
              std::nullopt);
    EXPECT_THROW(AsString(nothing), NoSuchObject);
}

TEST(WorldType, IsTheTypeWithTheEmptyNameAndOwnsTheWorldProperties) {
    const GuardType& world = TypeNamed("");
    EXPECT_EQ(&world, Registry().WorldType());
    EXPECT_EQ(world.Parent(), nullptr);
    EXPECT_EQ(world.Fingerprint(), nullptr);
    // properties registered without a direct object are the world's
    const char* const worldPhrases[] = {"true", "null", "greatest integer"};
    for (const char* phrase : worldPhrases)
        EXPECT_EQ(PropertyOf("", phrase).objectType, &world) << phrase;
}

// The lookups of linked types: how properties, casts and operators are found along the
// inheritance chains, how ties are broken, and how lookups fail.
#include "TestVocabulary.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/InspectorBlacklisted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Callbacks that are never called: lookups tell them apart by their user data.
using testvocabulary::Getter;
// The same function serves several registrations of one test, so a comparison of function pointers
// could not tell a parent's entry from its child's.
void Unary(void*, const void*, const void*) {}
void Binary(void*, const void*, const void*, const void*) {}

const char* const fileName = "file";
// Each tag is an object of its own whose address identifies one registration; the value 0 they
// share is never read. Two competing registrations with the same tag would let a lookup that finds
// the wrong one pass.
const int fileTag = 0, applicationTag = 0, indexTag = 0, castTag = 0, childCastTag = 0;

// Gives the name as a std::string, so that the tests compare contents and a failure prints both
// texts.
std::string NameOf(const OperationNotDefined& error) {
    return MakeString(error.OperationName());
}

// file, application (a file), integer and string position (an integer), string.
class GuardTypeLookups : public ::testing::Test {
protected:
    // StandardTypes supplies the types that the tests use without registering them, among them
    // integer, string, boolean and undefined. The three types added here give one chain for
    // objects, application to file, and one for indexes, string position to integer.
    GuardTypeLookups() {
        vocabulary.StandardTypes();
        vocabulary.Type(fileName, 8);
        vocabulary.Type("application", 16, fileName);
        vocabulary.Type("string position", 8, "integer");
    }

    // Looks the name up again at each call. A registration or a new blacklist between two calls
    // makes the types be linked anew, so the tests call this again after such a change instead of
    // keeping an earlier reference.
    const GuardType& Type(const char* name) { return vocabulary.TypeNamed(name); }
    // As the index type of a lookup, the world type stands for a property asked for without an
    // index: "name" is found with it, while "line", which takes an integer, is not.
    const GuardType& World() { return *vocabulary.Registry().WorldType(); }

    // GoogleTest builds a new fixture for each test, so registrations and blacklists do not carry
    // over and the tags can be used again.
    TestVocabulary vocabulary;
};

// The child is asked twice with one registration in between: first the lookup climbs to the
// parent's entry, then it stops at the child's own. The last check shows that the child's entry
// does not reach up to the parent.
TEST_F(GuardTypeLookups, APropertyOfTheParentServesTheChildUntilTheChildHasItsOwn) {
    vocabulary.Property("name", "names", "", fileName, "string", &Getter, &fileTag);
    EXPECT_EQ(Type("application").Property(ConstData("name"), World()).accessor->userData,
              &fileTag);
    vocabulary.Property("name", "names", "", "application", "string", &Getter, &applicationTag);
    EXPECT_EQ(Type("application").Property(ConstData("name"), World()).accessor->userData,
              &applicationTag);
    EXPECT_EQ(Type(fileName).Property(ConstData("name"), World()).accessor->userData, &fileTag);
}

// The property takes an integer. A string position inherits from integer and is accepted; a string
// does not, and the world type is no wildcard that fits any index, so both of these throw.
TEST_F(GuardTypeLookups, AnIndexOfADerivedTypeIsAccepted) {
    vocabulary.Property("line", "lines", "integer", fileName, "string", &Getter, &indexTag);
    const PropertyDefinition found =
        Type(fileName).Property(ConstData("line"), Type("string position"));
    EXPECT_EQ(found.accessor->userData, &indexTag);
    EXPECT_THROW(Type(fileName).Property(ConstData("line"), Type("string")), OperationNotDefined);
    EXPECT_THROW(Type(fileName).Property(ConstData("line"), World()), OperationNotDefined);
}

// Both entries match application with a string position, and neither is better in both respects:
// one has the exact object type and the general index, the other the reverse. The object type
// decides first, so the answer is applicationTag.
TEST_F(GuardTypeLookups, AMoreDerivedObjectTypeWinsOverAMoreDerivedIndexType) {
    vocabulary.Property("part", "parts", "integer", "application", "string", &Getter,
                        &applicationTag);
    // Registered last and with the exact index: a lookup that preferred the latest entry or the
    // closest index would answer fileTag.
    vocabulary.Property("part", "parts", "string position", fileName, "string", &Getter, &fileTag);
    const PropertyDefinition found =
        Type("application").Property(ConstData("part"), Type("string position"));
    EXPECT_EQ(found.accessor->userData, &applicationTag);
}

// One registration answers both phrases, and the plural flag tells which of them was asked for.
TEST_F(GuardTypeLookups, PluralPhrasesAreFlaggedAndUnknownPhrasesNameThemselves) {
    vocabulary.Property("name", "names", "", fileName, "string", &Getter);
    EXPECT_FALSE(Type(fileName).Property(ConstData("name"), World()).plural);
    EXPECT_TRUE(Type(fileName).Property(ConstData("names"), World()).plural);
    // Written out instead of EXPECT_THROW because the name inside the error is checked too. FAIL
    // is reached only when the lookup returns, which is itself the failure.
    try {
        Type(fileName).Property(ConstData("Name"), World()); // case matters
        FAIL() << "found";
    } catch (const OperationNotDefined& error) {
        EXPECT_EQ(NameOf(error), "Name");
    }
}

TEST_F(GuardTypeLookups, ABlacklistedPropertyIsNeverSkippedForALessSpecificOne) {
    vocabulary.Property("name", "names", "", fileName, "string", &Getter, &fileTag);
    vocabulary.Property("name", "names", "integer", "application", "string", &Getter);
    // The text gives the singular phrase and the registered index type. The lookup below asks for
    // the plural with a type derived from integer and is refused all the same, because it resolves
    // to this entry.
    vocabulary.Context().SetInspectorBlacklist(U8("name <integer> of <application>"), nullptr);
    try {
        Type("application").Property(ConstData("names"), Type("string position"));
        FAIL() << "found";
    } catch (const InspectorBlacklisted& error) {
        // The key names the types of the lookup, not those that matched.
        EXPECT_EQ(error.Key(), "names <string position> of <application>");
    }
    // The blacklist names the entry with the integer index only, so the property without an index,
    // inherited from file, is still found under the same phrase.
    EXPECT_EQ(Type("application").Property(ConstData("name"), World()).accessor->userData,
              &fileTag);
}

// First file's cast serves application, then application's own hides it. Once that one is
// blacklisted the lookup throws instead of bringing castTag back into view, while file itself
// still answers castTag.
TEST_F(GuardTypeLookups, CastsAreInheritedAndABlacklistedCastDoesNotFallBackToTheParent) {
    vocabulary.Cast("string", fileName, "string", &Unary, &castTag);
    EXPECT_EQ(Type("application").Cast(ConstData("string")).userData, &castTag);
    vocabulary.Cast("string", "application", "string", &Unary, &childCastTag);
    EXPECT_EQ(Type("application").Cast(ConstData("string")).userData, &childCastTag);

    vocabulary.Context().SetInspectorBlacklist(U8("<application> as string"), nullptr);
    try {
        Type("application").Cast(ConstData("string"));
        FAIL() << "found";
    } catch (const InspectorBlacklisted& error) {
        EXPECT_EQ(error.Key(), "<application> as string");
    }
    EXPECT_EQ(Type(fileName).Cast(ConstData("string")).userData, &castTag);
    // A name that has no cast in the chain fails with OperationNotDefined and carries the name
    // asked for; it is not reported as blacklisted.
    try {
        Type(fileName).Cast(ConstData("version"));
        FAIL() << "found";
    } catch (const OperationNotDefined& error) {
        EXPECT_EQ(NameOf(error), "version");
    }
}

// Phrases and cast names that share their first bytes, shorter and longer than eight: each
// finds its own accessor, and no prefix, extension or neighbour of them finds any.
TEST_F(GuardTypeLookups, PhrasesAndCastNamesSharingTheirFirstBytesAreFoundExactly) {
    // The names lie on both sides of eight bytes: "abcdefgh" has exactly eight, "abcdefg" is its
    // prefix, "abcdefgi" differs in the eighth byte, and "abcdefgh1" and "abcdefgh2" differ only
    // in the ninth.
    const std::vector<std::string> names = {"abc",        "abcdefg",     "abcdefgh",   "abcdefgh1",
                                            "abcdefgh2",  "abcdefgi",    "abcdefgh10", "b",
                                            "abcdefgh1x", "abcdefgh\x7f"};
    // Near misses of the names above: "ab" and "abcd" lie around "abc", "abcdefgh0" and
    // "abcdefgh3" just outside "abcdefgh1" and "abcdefgh2", and "abcdefgh11" shares nine bytes
    // with "abcdefgh10". The byte 0x80 is negative where char is signed, so a signed comparison
    // would order it before the letters.
    const std::vector<std::string> missing = {"ab",           "abcd",      "abcdefgh0", "abcdefgh3",
                                              "abcdefgh1y",   "abcdefgj",  "a",         "c",
                                              "abcdefgh\x80", "abcdefgh11"};
    // Sized once and not grown afterwards, because the registrations hold the addresses of the
    // elements.
    std::vector<int> tags(names.size());
    std::vector<std::string> plurals;
    // All plurals exist before the first registration takes a pointer into them, since a growing
    // vector could move the strings. No name contains '#', so a plural cannot be equal to some
    // other singular.
    for (const std::string& name : names)
        plurals.push_back(name + "#s");
    // The property and the cast of a name share a tag; they are asked for by different calls, so
    // this hides no mix-up.
    for (std::size_t i = 0; i < names.size(); ++i) {
        vocabulary.Property(names[i].c_str(), plurals[i].c_str(), "", fileName, "string", &Getter,
                            &tags[i]);
        vocabulary.Cast(names[i].c_str(), fileName, "string", &Unary, &tags[i]);
    }
    // The entries belong to file but application is asked, so each hit also has to come through
    // the parent.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const ConstData name(names[i].data(), names[i].size());
        const PropertyDefinition singular = Type("application").Property(name, World());
        EXPECT_EQ(singular.accessor->userData, &tags[i]);
        EXPECT_FALSE(singular.plural);
        const ConstData plural(plurals[i].data(), plurals[i].size());
        EXPECT_EQ(Type("application").Property(plural, World()).accessor->userData, &tags[i]);
        EXPECT_EQ(Type("application").Cast(name).userData, &tags[i]);
    }
    // Asked on file, which holds the entries, so that only the name can be the reason for a miss.
    // Property and Cast throw where NearestCast answers null.
    for (const std::string& name : missing) {
        SCOPED_TRACE(name);
        const ConstData text(name.data(), name.size());
        EXPECT_THROW(Type(fileName).Property(text, World()), OperationNotDefined);
        EXPECT_THROW(Type(fileName).Cast(text), OperationNotDefined);
        EXPECT_EQ(Type(fileName).NearestCast(text), nullptr);
    }
}

// A type answers the same name again from what it found last: asking in turns for other names,
// other index types and the same name with an index that only an ancestor's entry takes must
// find each one's own entry every time, never the one found just before.
TEST_F(GuardTypeLookups, LookupsInTurnsFindTheirOwnEntriesEveryTime) {
    const int otherTag = 0, positionTag = 0;
    // "line" gets three entries on one type that differ only in their index. An answer remembered
    // by the phrase alone would mix them up.
    vocabulary.Property("line", "lines", "integer", fileName, "string", &Getter, &indexTag);
    vocabulary.Property("line", "lines", "string position", fileName, "string", &Getter,
                        &positionTag);
    vocabulary.Property("line", "lines", "", fileName, "string", &Getter, &fileTag);
    // "size" has only an integer entry: with a string position it is found through the parent of
    // the index, and without an index not at all.
    vocabulary.Property("size", "sizes", "integer", fileName, "string", &Getter, &otherTag);
    vocabulary.Cast("string", fileName, "string", &Unary, &castTag);
    // "strings" is one byte longer than "string" and is registered on file only, so on application
    // the two names must give different tags, otherTag and childCastTag.
    vocabulary.Cast("strings", fileName, "string", &Unary, &otherTag);
    vocabulary.Cast("string", "application", "string", &Unary, &childCastTag);
    // Taken after the last registration, so the lookups below run on the same linked types and can
    // meet what an earlier one left behind.
    const GuardType& application = Type("application");
    const GuardType& integer = Type("integer");
    const GuardType& position = Type("string position");
    const auto property = [&](const char* phrase, const GuardType& index) {
        return application.Property(ConstData(phrase), index).accessor->userData;
    };
    // The first round starts fresh; the later ones start from whatever the end of the round before
    // left remembered.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(property("line", integer), &indexTag);
        EXPECT_EQ(property("line", integer), &indexTag);
        EXPECT_EQ(property("line", position), &positionTag);
        EXPECT_EQ(property("line", World()), &fileTag);
        EXPECT_EQ(property("size", integer), &otherTag);
        // Only an ancestor of the index takes "size": the answer is the same entry each time.
        EXPECT_EQ(property("size", position), &otherTag);
        EXPECT_EQ(property("size", position), &otherTag);
        // Failing lookups stand between the hits: they must not answer with the entry of "size"
        // found just before, and must not disturb the answers that follow.
        EXPECT_THROW(application.Property(ConstData("size"), World()), OperationNotDefined);
        EXPECT_THROW(application.Property(ConstData("lin"), integer), OperationNotDefined);
        EXPECT_EQ(application.Cast(ConstData("string")).userData, &childCastTag);
        EXPECT_EQ(application.Cast(ConstData("string")).userData, &childCastTag);
        EXPECT_EQ(Type(fileName).Cast(ConstData("string")).userData, &castTag);
        EXPECT_EQ(application.Cast(ConstData("strings")).userData, &otherTag);
        EXPECT_EQ(application.NearestCast(ConstData("strin")), nullptr);
        EXPECT_EQ(application.NearestCast(ConstData("stringsx")), nullptr);
    }
}

// A new blacklist links the types anew: what a type found before does not outlive it.
TEST_F(GuardTypeLookups, ABlacklistAfterALookupStillRefusesTheEntry) {
    vocabulary.Property("name", "names", "", fileName, "string", &Getter, &fileTag);
    vocabulary.Cast("string", fileName, "string", &Unary, &castTag);
    // These two lookups are more than checks: they give the type something to remember before the
    // blacklist arrives.
    EXPECT_EQ(Type(fileName).Property(ConstData("name"), World()).accessor->userData, &fileTag);
    EXPECT_EQ(Type(fileName).Cast(ConstData("string")).userData, &castTag);
    // One text holds a property key and a cast key, separated by a semicolon.
    vocabulary.Context().SetInspectorBlacklist(U8("name of <file>;<file> as string"), nullptr);
    EXPECT_THROW(Type(fileName).Property(ConstData("name"), World()), InspectorBlacklisted);
    EXPECT_THROW(Type(fileName).Cast(ConstData("string")), InspectorBlacklisted);
}

TEST_F(GuardTypeLookups, UnaryOperatorsAreInherited) {
    // This test registers no operator itself: minus of integer comes with StandardTypes. Comparing
    // addresses shows that string position answers with that very accessor, not with a copy.
    const UnaryAccessor& minus = Type("integer").UnaryOperator(UnaryOperatorID::minus);
    EXPECT_EQ(&Type("string position").UnaryOperator(UnaryOperatorID::minus), &minus);
    try {
        // file has no minus in its chain. The error gives the operator by its word, not by its
        // symbol.
        Type(fileName).UnaryOperator(UnaryOperatorID::minus);
        FAIL() << "found";
    } catch (const OperationNotDefined& error) {
        EXPECT_EQ(NameOf(error), "minus");
    }
}

// Named after the left and right types of the operator that each one marks.
const int childParent = 0, parentChild = 0;

// An operator lookup and what it finds: the user data of the operator, null for none.
struct OperatorCase {
    const char* left;
    const char* right;
    const int* found;
};

// For child + child the best left type is child, through (child, parent), and the best right type
// is child, through (parent, child). No operator is registered for (child, child), so the lookup
// fails instead of choosing one. grandchild + grandchild comes down to the same pair. parent +
// parent fails because neither operator takes parent on both sides, and file is related to none of
// the three types.
const OperatorCase operatorCases[] = {
    {"child", "child", nullptr},
    {"child", "parent", &childParent},
    {"parent", "child", &parentChild},
    {"parent", "parent", nullptr},
    {"grandchild", "parent", &childParent},
    {"parent", "grandchild", &parentChild},
    {"grandchild", "grandchild", nullptr},
    {fileName, "child", nullptr},
};

// parent, child (a parent) and grandchild (a child), with "plus" of (child, parent) and of
// (parent, child).
class BinaryOperatorLookups : public GuardTypeLookups {
protected:
    // The base fixture is built first, so file is there for the last case. No operator names
    // grandchild, which therefore gets only what child offers.
    BinaryOperatorLookups() {
        vocabulary.Type("parent", 8);
        vocabulary.Type("child", 8, "parent");
        vocabulary.Type("grandchild", 8, "child");
        // The two operators mirror each other: each is more derived on one side, so where both
        // apply neither is the better one.
        vocabulary.Binary(BinaryOperatorID::plus, "child", "parent", "parent", &Binary,
                          &childParent);
        vocabulary.Binary(BinaryOperatorID::plus, "parent", "child", "parent", &Binary,
                          &parentChild);
    }
};

// Binary operators: the most derived left type with an operator for some ancestor of the right
// type, then the most derived right type; an unregistered pair is ambiguous and fails.
TEST_F(BinaryOperatorLookups, BinaryOperatorsResolveTheMostDerivedPairOrFail) {
    for (const OperatorCase& c : operatorCases) {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        if (c.found != nullptr) {
            EXPECT_EQ(Type(c.left).BinaryOperator(BinaryOperatorID::plus, Type(c.right)).userData,
                      c.found);
            continue;
        }
        try {
            Type(c.left).BinaryOperator(BinaryOperatorID::plus, Type(c.right));
            // Unlike FAIL this does not return, so the remaining cases are still checked.
            ADD_FAILURE() << "found";
        } catch (const OperationNotDefined& error) {
            EXPECT_EQ(NameOf(error), "plus");
        }
    }
}

// Asked again and in the other order, every pair finds what it found the first time: what a
// table found for one right type never answers for another.
TEST_F(BinaryOperatorLookups, PairsAskedInTurnsFindTheSameOperatorsAgain) {
    // The eight cases forwards and then backwards make 16 turns. Over two rounds each pair is
    // asked four times, with different pairs before it.
    std::vector<OperatorCase> turns(std::begin(operatorCases), std::end(operatorCases));
    turns.insert(turns.end(), std::rbegin(operatorCases), std::rend(operatorCases));
    for (int round = 0; round < 2; ++round) {
        for (const OperatorCase& c : turns) {
            SCOPED_TRACE(std::string(c.left) + " + " + c.right);
            const BinaryAccessor* found =
                Type(c.left).FindBinaryOperator(BinaryOperatorID::plus, Type(c.right));
            EXPECT_EQ(found != nullptr ? found->userData : nullptr, c.found);
            // What the search just found must not pass for an exact match: for parent + grandchild
            // it finds (parent, child), whose right type is child, and the check below would fail
            // if the exact lookup gave that one.
            const BinaryAccessor* exact =
                Type(c.left).ExactBinaryOperator(BinaryOperatorID::plus, Type(c.right));
            if (exact != nullptr) {
                EXPECT_EQ(exact->rightType, &Type(c.right));
            }
        }
    }
}

// The lookup that answers null finds what the throwing one finds, and fails where it fails.
TEST_F(BinaryOperatorLookups, FindingAnOperatorAnswersNullWhereTheLookupFails) {
    for (const OperatorCase& c : operatorCases) {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        const BinaryAccessor* found =
            Type(c.left).FindBinaryOperator(BinaryOperatorID::plus, Type(c.right));
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        // The same address, not just equal user data: both lookups lead to one accessor.
        EXPECT_EQ(found, &Type(c.left).BinaryOperator(BinaryOperatorID::plus, Type(c.right)));
        EXPECT_EQ(found->userData, c.found);
    }
    // child and parent are a pair that has "plus", so only the id can be the reason for the null.
    const auto beyond = static_cast<BinaryOperatorID::Value>(BinaryOperatorID::count);
    EXPECT_EQ(Type("child").FindBinaryOperator(beyond, Type("parent")), nullptr);
}

// The nearest cast, as Cast finds it, with its blacklisted flag instead of the error.
TEST_F(GuardTypeLookups, TheNearestCastIsFoundBlacklistedOrNot) {
    vocabulary.Cast("string", fileName, "string", &Unary, &castTag);
    // A missing definition gives null here, so a miss shows as a failed comparison and not as a
    // crash.
    const auto userData = [](const CastDefinition* definition) {
        return definition != nullptr ? definition->accessor->userData : nullptr;
    };
    EXPECT_EQ(userData(Type("application").NearestCast(ConstData("string"))), &castTag);
    EXPECT_EQ(Type("application").NearestCast(ConstData("version")), nullptr);
    EXPECT_EQ(Type("integer").NearestCast(ConstData("version")), nullptr);
    vocabulary.Cast("string", "application", "string", &Unary, &childCastTag);
    EXPECT_EQ(userData(Type("application").NearestCast(ConstData("string"))), &childCastTag);

    vocabulary.Context().SetInspectorBlacklist(U8("<application> as string"), nullptr);
    // Where Cast would throw, NearestCast gives the definition with its flag set. It is still the
    // child's own: the search does not go on to the cast of file.
    const CastDefinition* blacklisted = Type("application").NearestCast(ConstData("string"));
    ASSERT_NE(blacklisted, nullptr);
    EXPECT_TRUE(blacklisted->blacklisted);
    EXPECT_EQ(blacklisted->accessor->userData, &childCastTag);
    // The flag belongs to a single definition. The parent's cast of the same name stays unflagged,
    // and Cast returns the accessor that this definition points to.
    const CastDefinition* parents = Type(fileName).NearestCast(ConstData("string"));
    ASSERT_NE(parents, nullptr);
    EXPECT_FALSE(parents->blacklisted);
    EXPECT_EQ(&Type(fileName).Cast(ConstData("string")), parents->accessor);
}

TEST_F(GuardTypeLookups, OperatorsOfAncestorsServeDescendants) {
    static const int parents = 0;
    vocabulary.Type("parent", 8);
    vocabulary.Type("child", 8, "parent");
    vocabulary.Binary(BinaryOperatorID::equal, "parent", "parent", "boolean", &Binary, &parents);
    EXPECT_EQ(Type("child").BinaryOperator(BinaryOperatorID::equal, Type("child")).userData,
              &parents);
    // The inherited lookup climbs on both sides and returns the parent's own accessor. The exact
    // lookup does not climb, so for (child, child) it answers null.
    EXPECT_EQ(&Type("child").BinaryOperator(BinaryOperatorID::equal, Type("child")),
              Type("parent").ExactBinaryOperator(BinaryOperatorID::equal, Type("parent")));
    EXPECT_EQ(Type("child").ExactBinaryOperator(BinaryOperatorID::equal, Type("child")), nullptr);
}

TEST_F(GuardTypeLookups, CommonAncestorsAndInheritance) {
    vocabulary.Type("document", 8, fileName);
    // The undefined type matches anything and gives way to the other type: together with string it
    // yields string, in either order.
    const GuardType& undefined = Type("undefined");
    EXPECT_TRUE(undefined.MatchesAnything());
    EXPECT_FALSE(Type(fileName).MatchesAnything());
    EXPECT_EQ(CommonAncestor(undefined, Type("string")), &Type("string"));
    EXPECT_EQ(CommonAncestor(Type("string"), undefined), &Type("string"));
    // Two children of file meet at file, and a type and its descendant meet at the type itself.
    // Unrelated types have no common ancestor, which is told by null and not by the world type.
    EXPECT_EQ(CommonAncestor(Type("application"), Type("document")), &Type(fileName));
    EXPECT_EQ(CommonAncestor(Type(fileName), Type("application")), &Type(fileName));
    EXPECT_EQ(CommonAncestor(Type("application"), Type("string")), nullptr);
    EXPECT_TRUE(Type("application").InheritsFrom(Type(fileName)));
    // A type inherits from itself, but a parent does not inherit from its child.
    EXPECT_TRUE(Type("application").InheritsFrom(Type("application")));
    EXPECT_FALSE(Type(fileName).InheritsFrom(Type("application")));
}

} // namespace

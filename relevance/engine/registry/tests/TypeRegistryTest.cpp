// Linking: duplicate and unknown names, parents, the blacklist and its log, structured names,
// tagged types, and the generation check that keeps stale bindings from reading freed types.
#include "TestVocabulary.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/InspectorBlacklistLog.h"
#include "relevance/engine/registry/InspectorBlacklisted.h"
#include "relevance/engine/registry/InspectorTypeNameBuilder.h"
#include "relevance/engine/registry/RegistryErrors.h"
#include "relevance/engine/registry/TypeNameErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testvocabulary::Getter;

struct RecordingLog : InspectorBlacklistLog {
    void LogBlacklistedInspector(ConstData key) override { keys.push_back(MakeString(key)); }
    std::vector<std::string> keys;
};

class TypeRegistryLinking : public ::testing::Test {
protected:
    TypeRegistryLinking() { vocabulary.StandardTypes(); }

    TypeRegistry& Registry() { return vocabulary.Registry(); }
    GuardType* Lookup(const std::string& name) { return Registry().MutableLookup(ConstData(name)); }
    const GuardType& World() { return *Registry().WorldType(); }

    TestVocabulary vocabulary;
};

TEST_F(TypeRegistryLinking, ATypeRegisteredTwiceIsAbsentWithEverythingThatNamesIt) {
    vocabulary.Type("twice", 8);
    vocabulary.Type("twice", 16);
    vocabulary.Type("once", 8, "twice");
    vocabulary.Property("size", "sizes", "", "twice", "integer", &Getter);
    vocabulary.Property("twin", "twins", "", "", "twice", &Getter);
    EXPECT_EQ(Lookup("twice"), nullptr);
    EXPECT_FALSE(Registry().RegisteredTypes().contains("twice"));
    EXPECT_TRUE(Registry().RegisteredTypes().contains("once"));
    EXPECT_EQ(Lookup("once")->Parent(), nullptr);
    EXPECT_THROW(World().Property(ConstData("twin"), World()), OperationNotDefined);
}

// Names that share their first bytes, shorter and longer than eight: each is found as itself,
// and no prefix, extension or neighbour of them is.
TEST_F(TypeRegistryLinking, NamesSharingTheirFirstBytesAreFoundExactly) {
    const std::vector<std::string> names = {"abc",        "abcdefg",     "abcdefgh",   "abcdefgh1",
                                            "abcdefgh2",  "abcdefgi",    "abcdefgh10", "b",
                                            "abcdefgh1x", "abcdefgh\x7f"};
    for (const std::string& name : names)
        vocabulary.Type(name.c_str(), 8);
    std::vector<const GuardType*> found;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const GuardType* type = Lookup(name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(MakeString(type->NameData()), name);
        found.push_back(type);
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
    for (const char* missing : {"ab", "abcd", "abcdefgh0", "abcdefgh3", "abcdefgh1y", "abcdefgj",
                                "a", "c", "abcdefgh\x80", "abcdefgh11"})
        EXPECT_EQ(Lookup(missing), nullptr) << missing;
}

TEST_F(TypeRegistryLinking, AParentLargerThanItsChildIsDropped) {
    vocabulary.Type("big", 16);
    vocabulary.Type("small", 8, "big");
    vocabulary.Type("bigger", 24, "big");
    EXPECT_EQ(Lookup("small")->Parent(), nullptr);
    EXPECT_EQ(Lookup("bigger")->Parent(), Lookup("big"));
}

TEST_F(TypeRegistryLinking, ParentChainsThatLoopAreCut) {
    vocabulary.Type("self", 8, "self");
    vocabulary.Type("ping", 8, "pong");
    vocabulary.Type("pong", 8, "ping");
    vocabulary.Type("spur", 8, "ping");
    for (const char* name : {"self", "ping", "pong", "spur"}) {
        SCOPED_TRACE(name);
        const GuardType& type = *Lookup(name);
        EXPECT_FALSE(type.InheritsFrom(*Lookup("integer")));
        EXPECT_THROW(type.Cast(ConstData("string")), OperationNotDefined);
    }
    EXPECT_EQ(Lookup("self")->Parent(), nullptr);
    // The loop is cut at one place only.
    EXPECT_NE(Lookup("ping")->Parent() == nullptr, Lookup("pong")->Parent() == nullptr);
    EXPECT_TRUE(Lookup("spur")->InheritsFrom(*Lookup("ping")));
}

TEST_F(TypeRegistryLinking, WellKnownTypesAreFoundByName) {
    EXPECT_EQ(Registry().BooleanType(), Lookup("boolean"));
    EXPECT_EQ(Registry().WorldType(), Lookup(""));
    EXPECT_EQ(Registry().IntegerType(), Lookup("integer"));
    EXPECT_EQ(Registry().StringType(), Lookup("string"));
    EXPECT_TRUE(Registry().UndefinedType()->MatchesAnything());
    EXPECT_EQ(Lookup("no such type"), nullptr);

    TestVocabulary bare;
    bare.Type("", 1);
    bare.Type("integer", 8);
    EXPECT_EQ(bare.Registry().UndefinedType(), nullptr);
    EXPECT_FALSE(bare.TypeNamed("integer").MatchesAnything());
    EXPECT_FALSE(bare.TypeNamed("").MatchesAnything());
}

TEST_F(TypeRegistryLinking, TheLaterUnaryOperatorWins) {
    static const int later = 0;
    vocabulary.Unary("integer", "integer", nullptr, &later);
    EXPECT_EQ(Lookup("integer")->UnaryOperator(UnaryOperatorID::minus).userData, &later);
}

// Of casts of one name on one type, the later registration is found, as for properties and unary
// operators; casts of other names around them do not change which. More of them than a sort
// leaves to its final insertion pass.
TEST_F(TypeRegistryLinking, TheLaterOfTwoCastsOfOneNameIsFound) {
    vocabulary.Type("file", 8);
    std::deque<int> data;
    const char* const others[] = {"a", "file", "zz"};
    for (int i = 0; i < 40; ++i) {
        vocabulary.Cast(others[i % 3], "file", "integer", nullptr, &data.emplace_back());
        vocabulary.Cast("integer", "file", "integer", nullptr, &data.emplace_back());
    }
    EXPECT_EQ(Lookup("file")->Cast(ConstData("integer")).userData, &data.back());
    EXPECT_EQ(Lookup("file")->Cast(ConstData("zz")).userData, &data[data.size() - 4]);
}

TEST_F(TypeRegistryLinking, TheBlacklistIsLoggedOnceAndUndoneByAnEmptyOne) {
    vocabulary.Type("file", 8);
    vocabulary.Property("name", "names", "", "file", "string", &Getter);
    vocabulary.Property("size", "sizes", "", "file", "integer", &Getter);
    vocabulary.Cast("string", "file", "string");
    RecordingLog log;
    vocabulary.Context().SetInspectorBlacklist(U8("NAMES of <file>; <file> as string ; unknown"),
                                               &log);
    EXPECT_EQ(log.keys,
              (std::vector<std::string>{"name of <file>", "names of <file>", "<file> as string"}));
    const GuardType& file = *Lookup("file");
    EXPECT_THROW(file.Property(ConstData("name"), World()), InspectorBlacklisted);
    EXPECT_THROW(file.Property(ConstData("names"), World()), InspectorBlacklisted);
    EXPECT_THROW(file.Cast(ConstData("string")), InspectorBlacklisted);
    EXPECT_NO_THROW(file.Property(ConstData("size"), World()));

    // A plain relink keeps the blacklist; an empty one lifts it.
    vocabulary.Type("later", 8);
    EXPECT_THROW(Lookup("file")->Property(ConstData("name"), World()), InspectorBlacklisted);
    Set_Inspector_Blacklist(U8(""), nullptr, &vocabulary.Context());
    EXPECT_NO_THROW(Lookup("file")->Property(ConstData("name"), World()));
    EXPECT_NO_THROW(Lookup("file")->Cast(ConstData("string")));
}

// Properties are linked on their type's first lookup, but the blacklist is reported by the link:
// every blacklisted property that links (its three types known), in registration order across
// object types, whether its type is ever looked up or not, then the casts; lookups report
// nothing, and another link given a log reports them all again.
TEST_F(TypeRegistryLinking, BlacklistedPropertiesAreReportedByTheLinkNotByTheirFirstLookup) {
    vocabulary.Type("file", 8);
    vocabulary.Type("folder", 8);
    vocabulary.Property("name", "names", "", "folder", "string", &Getter);
    vocabulary.Property("size", "sizes", "", "file", "integer", &Getter);
    vocabulary.Property("name", "names", "", "file", "string", &Getter);
    vocabulary.Property("size", "sizes", "", "folder", "unknown", &Getter);
    vocabulary.Property("file", "files", "string", "folder", "file", &Getter);
    vocabulary.Cast("string", "file", "string");
    const std::vector<std::string> keys = {
        "name of <folder>", "names of <folder>",         "size of <file>",
        "sizes of <file>",  "file <string> of <folder>", "files <string> of <folder>",
        "<file> as string"};
    RecordingLog log;
    vocabulary.Context().SetInspectorBlacklist(
        U8("<file> as string; files <string> of <folder>; sizes of <folder>; size of <file>; "
           "names of <folder>"),
        &log);
    EXPECT_EQ(log.keys, keys);

    EXPECT_THROW(Lookup("folder")->Property(ConstData("name"), World()), InspectorBlacklisted);
    EXPECT_THROW(Lookup("folder")->Property(ConstData("file"), *Lookup("string")),
                 InspectorBlacklisted);
    EXPECT_THROW(Lookup("folder")->Property(ConstData("sizes"), World()), OperationNotDefined);
    EXPECT_NO_THROW(Lookup("file")->Property(ConstData("name"), World()));
    EXPECT_EQ(log.keys, keys);

    log.keys.clear();
    Registry().Validate(&log);
    EXPECT_EQ(log.keys, keys);
    EXPECT_THROW(Lookup("file")->Property(ConstData("sizes"), World()), InspectorBlacklisted);
}

// Threads that bind at once, each asking for every property of every type in an order of its
// own, so that several link one type's properties (and the ancestors' on the way, and a tuple
// type named by a result) at the same moment, all find what was registered.
TEST_F(TypeRegistryLinking, PropertiesLinkedOnSeveralThreadsAtOnce) {
    constexpr std::size_t typeCount = 24;
    constexpr std::size_t propertyCount = 20;
    constexpr std::size_t threadCount = 8;
    const char* pair = vocabulary.Keep("( integer, string )");
    std::vector<std::string> phrases;
    for (std::size_t p = 0; p < propertyCount; ++p)
        phrases.push_back("p" + std::to_string(p));
    std::deque<int> data;
    std::vector<const char*> typeNames;
    for (std::size_t t = 0; t < typeCount; ++t) {
        // Chains of four: a type's parent is the one before it.
        typeNames.push_back(vocabulary.Keep("type " + std::to_string(t)));
        vocabulary.Type(typeNames[t], 8, t % 4 ? typeNames[t - 1] : nullptr);
        for (std::size_t p = 0; p < propertyCount; ++p)
            vocabulary.Property(phrases[p].c_str(), vocabulary.Keep(phrases[p] + "s"), "",
                                typeNames[t], p % 2 ? "integer" : pair, &Getter,
                                &data.emplace_back());
        if (t % 4 == 0)
            vocabulary.Property("root", "roots", "", typeNames[t], "integer", &Getter,
                                &data.emplace_back());
    }
    std::vector<const GuardType*> types;
    for (const char* name : typeNames)
        types.push_back(Lookup(name));
    const GuardType& world = World();

    // found[thread][type * (propertyCount + 1) + property]: the user data and result type found.
    using Found = std::pair<const void*, const GuardType*>;
    std::vector<std::vector<Found>> found(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            found[i].resize(typeCount * (propertyCount + 1));
            start.arrive_and_wait();
            for (std::size_t n = 0; n < typeCount; ++n) {
                const std::size_t t = (n * 5 + i * 7) % typeCount;
                for (std::size_t p = 0; p <= propertyCount; ++p) {
                    const ConstData phrase(p < propertyCount ? ConstData(phrases[p])
                                                             : ConstData("root"));
                    const PropertyAccessor* accessor = types[t]->Property(phrase, world).accessor;
                    found[i][t * (propertyCount + 1) + p] = {accessor->userData,
                                                             accessor->resultType};
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    const GuardType* tuple = Lookup(pair);
    for (std::size_t t = 0; t < typeCount; ++t) {
        const std::size_t root = t - t % 4;
        for (std::size_t p = 0; p <= propertyCount; ++p) {
            // Each type's properties come first, then a "root" after each chain's root's.
            const std::size_t first = t * propertyCount + (t + 3) / 4;
            const void* registered = p < propertyCount
                                         ? &data[first + p]
                                         : &data[root * propertyCount + root / 4 + propertyCount];
            const GuardType* result = p < propertyCount && p % 2 == 0 ? tuple : Lookup("integer");
            for (std::size_t i = 0; i < threadCount; ++i)
                EXPECT_EQ(found[i][t * (propertyCount + 1) + p], Found(registered, result))
                    << "type " << t << ", property " << p << ", thread " << i;
        }
    }
}

TEST_F(TypeRegistryLinking, AFailedLinkLeavesNothingHalfLinked) {
    struct ThrowingLog : InspectorBlacklistLog {
        void LogBlacklistedInspector(ConstData) override { throw std::runtime_error("log"); }
    } log;
    vocabulary.Type("file", 8);
    vocabulary.Property("name", "names", "", "file", "string", &Getter);
    EXPECT_THROW(vocabulary.Context().SetInspectorBlacklist(U8("name of <file>"), &log),
                 std::runtime_error);
    EXPECT_FALSE(vocabulary.Unvalidated().IsValidated());
    EXPECT_EQ(vocabulary.Unvalidated().WorldType(), nullptr);
    EXPECT_THROW(Lookup("file")->Property(ConstData("name"), World()), InspectorBlacklisted);
}

TEST_F(TypeRegistryLinking, TupleTypesAreMadeOnceAndNamedFromTheirMembers) {
    const std::string name = MakeTupleTypeName("integer", "string");
    GuardType* tuple = Lookup(name);
    ASSERT_NE(tuple, nullptr);
    EXPECT_EQ(Lookup(name), tuple);
    EXPECT_STREQ(tuple->Name(), "( integer, string )");
    EXPECT_EQ(tuple->FirstMemberType(), Lookup("integer"));
    const GuardType* rest = tuple->RestType();
    EXPECT_EQ(rest, Registry().MutableTupleType(*Lookup("string"), World()));
    EXPECT_STREQ(rest->Name(), "( string )");
    EXPECT_EQ(rest->RestType(), &World());
    EXPECT_EQ(tuple->Parent(), nullptr);
    EXPECT_EQ(Lookup("( integer, ( string, boolean ) )")->FirstMemberType(), Lookup("integer"));
    EXPECT_EQ(Lookup("( integer, ( string, boolean ) )")->RestType()->FirstMemberType(),
              Lookup("( string, boolean )"));
}

TEST_F(TypeRegistryLinking, TaggedTypesInheritFromTheirBase) {
    GuardType* tagged = Lookup("x( integer )");
    ASSERT_NE(tagged, nullptr);
    EXPECT_STREQ(tagged->Name(), "x( integer )");
    EXPECT_EQ(tagged->Parent(), Lookup("( integer )"));
    EXPECT_EQ(tagged->FirstMemberType(), Lookup("integer"));
    EXPECT_EQ(Lookup("x( integer )"), tagged);
    EXPECT_NE(Lookup("y( integer )"), tagged);
    EXPECT_EQ(Registry().TaggedType(*Lookup("integer"), ConstData()), Lookup("integer"));
    EXPECT_EQ(Registry().MutableStructureType(*Lookup("integer"), World(), ConstData("x")), tagged);
}

TEST_F(TypeRegistryLinking, StructuredNamesThatNameNoType) {
    std::string deep = "integer";
    for (std::uint32_t i = 0; i < TypeRegistry::maximumTypeNameDepth + 1; ++i)
        deep = "( " + deep + " )";
    for (const std::string& name : {std::string("( integer, file )"), std::string("(  )"),
                                    std::string("( integer, , string )"), deep}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Lookup(name), nullptr);
    }
    EXPECT_NE(Lookup("( ( ( integer ) ) )"), nullptr);
}

// Malformed names raise the type name errors to whoever looks them up; while linking they only
// make the registration disappear.
TEST_F(TypeRegistryLinking, MalformedStructuredNames) {
    using Check = std::function<void(const std::string&)>;
    struct Case {
        const char* name;
        Check check;
    };
    const auto throws = [this](auto error) {
        return Check(
            [this](const std::string& name) { EXPECT_THROW(Lookup(name), decltype(error)); });
    };
    const Case cases[] = {
        {"(integer)", throws(BadStructuredTypeName())},
        {"()", throws(BadStructuredTypeName())},
        {"integer)", throws(BadStructuredTypeName())},
        {"( integer ))", throws(BadStructuredTypeName())},
        {"( integer,string )", throws(BadTypeList())},
        {"( a, ( b )", throws(MismatchedParentheses())},
        {"( a ), integer )", throws(MismatchedParentheses())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.name);
        vocabulary.Property(c.name, "bad", "", "", c.name, &Getter);
    }
    EXPECT_NO_THROW(Registry());
    EXPECT_THROW(World().Property(ConstData("bad"), World()), OperationNotDefined);
}

TEST_F(TypeRegistryLinking, PropertiesOfTupleTypesGetTheTupleFunctionsAfterLinking) {
    const char* pair = vocabulary.Keep(MakeTupleTypeName("integer", "string"));
    vocabulary.Property("pair", "pairs", "", "", pair, &Getter);
    const GuardType& tuple = *Lookup(pair);
    EXPECT_EQ(World().Property(ConstData("pair"), World()).accessor->resultType, &tuple);
    EXPECT_EQ(tuple.Cast(ConstData("string")).resultType, Lookup("string"));
    EXPECT_EQ(tuple.BinaryOperator(BinaryOperatorID::lessThan, tuple).resultType,
              Lookup("boolean"));
}

// Phrases that order differently by their first eight bytes and by the whole text: shared
// prefixes longer than eight bytes, proper prefixes, eight-byte phrases, bytes above 127.
const char* const orderedPhrases[] = {
    "a",
    "ab",
    "abcdefgh",
    "abcdefgh ",
    "abcdefghi",
    "abcdefgh\x80",
    "abcdefgg",
    "abcdefgi",
    "b",
    "registry a",
    "registry b",
    "registry key",
    "registry",
    "registr",
    "\xc3\xa9t\xc3\xa9",
    "\xc3\xa9",
    "\x7f",
    "\xff\xff\xff\xff\xff\xff\xff\xff",
    "\xff\xff\xff\xff\xff\xff\xff\xff\x01",
    "z z z z z z z z z",
    "z z z z z z z z",
};

// The order in which linking leaves the properties of each object type: the associations
// (singular, then plural, of each registration, the later registrations first) sorted by phrase
// and index type, equal keys in that order, so that the later of two registrations of one key
// is the one found.
TEST_F(TypeRegistryLinking, PropertiesAreLinkedInTheSortOfTheirRegistrations) {
    vocabulary.Type("file", 8);
    vocabulary.Type("folder", 8);
    struct Registered {
        std::string phrase;
        std::string index;
        std::string object;
        const void* userData;
        bool plural;
    };
    std::vector<Registered> registered;
    std::deque<int> data;
    const auto add = [&](const std::string& singular, const std::string& plural, const char* index,
                         const char* object) {
        const void* userData = &data.emplace_back();
        vocabulary.Property(vocabulary.Keep(singular), vocabulary.Keep(plural), index, object,
                            "integer", &Getter, userData);
        registered.push_back({singular, index, object, userData, false});
        registered.push_back({plural, index, object, userData, true});
    };
    const char* const indexes[] = {"", "integer", "string"};
    const char* const objects[] = {"file", "folder", ""};
    for (std::size_t i = 0; i < std::size(orderedPhrases); ++i) {
        const std::string phrase = orderedPhrases[i];
        add(phrase, phrase + "s", indexes[i % 3], objects[i % 2]);
        add(phrase, phrase, indexes[(i + 1) % 3], objects[(i + 1) % 3]);
    }
    // More registrations of one key than a sort leaves to its final insertion pass.
    for (int i = 0; i < 40; ++i)
        add("same", i % 2 ? "same" : "sames", "", "file");

    const auto type = [this](const std::string& name) { return Lookup(name); };
    const auto order = [&](const Registered& a, const Registered& b) {
        if (type(a.object) != type(b.object))
            return std::less<const GuardType*>()(type(a.object), type(b.object));
        if (!(ConstData(a.phrase) == ConstData(b.phrase)))
            return ConstData(a.phrase) < ConstData(b.phrase);
        return std::less<const GuardType*>()(type(a.index), type(b.index));
    };
    std::vector<Registered> expected;
    for (std::size_t i = registered.size(); i > 0; i -= 2)
        expected.insert(expected.end(), {registered[i - 2], registered[i - 1]});
    std::stable_sort(expected.begin(), expected.end(), order);
    for (const char* object : objects) {
        SCOPED_TRACE(object);
        const auto linked = Lookup(object)->Properties();
        std::vector<const Registered*> ofObject;
        for (const Registered& entry : expected)
            if (entry.object == object) ofObject.push_back(&entry);
        ASSERT_EQ(linked.size(), ofObject.size());
        for (std::size_t i = 0; i < linked.size(); ++i) {
            SCOPED_TRACE(ofObject[i]->phrase);
            EXPECT_EQ(MakeString(linked[i].phrase), ofObject[i]->phrase);
            EXPECT_EQ(linked[i].indexType, type(ofObject[i]->index));
            EXPECT_EQ(linked[i].accessor->userData, ofObject[i]->userData);
            EXPECT_EQ(linked[i].plural, ofObject[i]->plural);
            // The first association of a key is what a lookup finds.
            if (i == 0 || !(linked[i - 1].phrase == linked[i].phrase) ||
                linked[i - 1].indexType != linked[i].indexType) {
                const PropertyDefinition found =
                    Lookup(object)->Property(linked[i].phrase, *linked[i].indexType);
                EXPECT_EQ(found.accessor, linked[i].accessor);
                EXPECT_EQ(found.plural, linked[i].plural);
            }
        }
    }
}

// Every link looks the registered names up again: a type registered after a link serves the
// registrations that named it, and the types of an earlier link are never handed out.
TEST_F(TypeRegistryLinking, RegisteredNamesAreLookedUpAgainInEveryLink) {
    const char* later = vocabulary.Keep("later");
    const char* pair = vocabulary.Keep("( later, integer )");
    vocabulary.Property("now", "nows", "", "", later, &Getter);
    vocabulary.Property("pair", "pairs", "", "", pair, &Getter);
    vocabulary.Cast("later", "integer", later);
    EXPECT_THROW(World().Property(ConstData("now"), World()), OperationNotDefined);
    EXPECT_THROW(World().Property(ConstData("pair"), World()), OperationNotDefined);

    vocabulary.Type(later, 8);
    EXPECT_EQ(World().Property(ConstData("now"), World()).accessor->resultType, Lookup("later"));
    EXPECT_EQ(World().Property(ConstData("pair"), World()).accessor->resultType,
              Lookup("( later, integer )"));
    EXPECT_EQ(Lookup("integer")->Cast(ConstData("later")).resultType, Lookup("later"));

    vocabulary.Type("another", 8); // a relink makes new types
    EXPECT_EQ(World().Property(ConstData("now"), World()).accessor->resultType, Lookup("later"));
    EXPECT_EQ(World().Property(ConstData("pair"), World()).accessor->resultType,
              Lookup("( later, integer )"));
}

// More distinct name pointers than linking keeps answers for, each naming one of a few types,
// with every pointer used by several registrations.
TEST_F(TypeRegistryLinking, ManyNamePointersForFewTypes) {
    const char* const types[] = {"integer", "string", "boolean", "( integer, string )"};
    std::vector<const char*> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back(vocabulary.Keep(types[i % std::size(types)]));
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < names.size(); ++i)
            vocabulary.Property(vocabulary.Keep("p" + std::to_string(i)),
                                vocabulary.Keep("ps" + std::to_string(i)), "", "", names[i],
                                &Getter);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string phrase = "p" + std::to_string(i);
        EXPECT_EQ(World().Property(ConstData(phrase), World()).accessor->resultType,
                  Lookup(names[i]))
            << names[i];
    }
}

// Properties of hundreds of object types, registered types and tuple types the link makes from
// their names, in an order that moves between the types at every registration: each type gets
// exactly its own, whatever the number of types the grouping meets.
TEST_F(TypeRegistryLinking, PropertiesOfManyObjectTypesInTurn) {
    constexpr int typeCount = 300;
    std::vector<const char*> objects;
    for (int i = 0; i < typeCount; ++i) {
        const char* name = vocabulary.Keep("kind" + std::to_string(i));
        vocabulary.Type(name, 8);
        objects.push_back(i % 3 == 0 ? vocabulary.Keep("( kind" + std::to_string(i) + ", integer )")
                                     : name);
    }
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < typeCount; ++i)
            vocabulary.Property(
                vocabulary.Keep("p" + std::to_string(round) + "-" + std::to_string(i)),
                vocabulary.Keep("ps" + std::to_string(round) + "-" + std::to_string(i)), "",
                objects[i], "integer", &Getter);
    for (int i = 0; i < typeCount; ++i) {
        SCOPED_TRACE(objects[i]);
        const GuardType* object = Lookup(objects[i]);
        ASSERT_NE(object, nullptr);
        const auto linked = object->Properties();
        ASSERT_EQ(linked.size(), 6u);
        for (int round = 0; round < 3; ++round) {
            const std::string phrase = "p" + std::to_string(round) + "-" + std::to_string(i);
            EXPECT_EQ(object->Property(ConstData(phrase), *Lookup("")).accessor->objectType,
                      object);
        }
    }
}

// A test-only stand-in for a bound expression: it keeps a linked type and the generation it was
// bound under, and checks the generation before touching the type.
class BoundType {
public:
    BoundType(TypeRegistry& registry, const GuardType& type)
        : registry(registry), generation(registry.Generation()), type(&type) {}
    std::string Name() const {
        registry.CheckGeneration(generation);
        return type->Name();
    }

private:
    TypeRegistry& registry;
    std::uint64_t generation;
    const GuardType* type;
};

TEST_F(TypeRegistryLinking, BindingsFromAnEarlierLinkFailCleanlyAfterARelink) {
    TypeRegistry& registry = Registry();
    const BoundType integer(registry, *Lookup("integer"));
    const BoundType tuple(registry, *Lookup("( integer, string )"));
    EXPECT_EQ(integer.Name(), "integer");
    EXPECT_EQ(tuple.Name(), "( integer, string )");
    const std::uint64_t before = registry.Generation();

    vocabulary.Type("later", 8);
    Registry(); // relinks: the old types are freed
    EXPECT_GT(registry.Generation(), before);
    EXPECT_THROW(integer.Name(), StaleTypeBinding);
    EXPECT_THROW(tuple.Name(), StaleTypeBinding);
    EXPECT_EQ(BoundType(registry, *Lookup("integer")).Name(), "integer");
    EXPECT_NO_THROW(registry.CheckGeneration(registry.Generation()));
}

} // namespace

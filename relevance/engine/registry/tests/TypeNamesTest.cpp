// Type names: which names are atomic or structured, taking structured names apart, the
// parenthesis-aware searches, walking member lists, and writing names.
#include "relevance/engine/registry/TypeNames.h"
#include "relevance/engine/registry/InspectorTypeNameBuilder.h"
#include "relevance/engine/registry/TypeNameErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text);
}

TEST(TypeNames, AtomicAndStructuredNames) {
    for (const char* name : {"", "integer", "time of day", "x_1"})
        EXPECT_TRUE(IsAtomicTypeName(ConstData(ConstCString(name)))) << name;
    for (const char* name : {" integer", "integer ", "Integer", "a-b", "( integer )"})
        EXPECT_FALSE(IsAtomicTypeName(ConstData(ConstCString(name)))) << name;
    for (const char* name : {"( integer )", "x( integer )", "a)"})
        EXPECT_TRUE(IsStructuredTypeName(ConstData(ConstCString(name)))) << name;
    for (const char* name : {"", "integer", "( integer ) x"})
        EXPECT_FALSE(IsStructuredTypeName(ConstData(ConstCString(name)))) << name;
}

TEST(TypeNames, StructuredNamesSplitIntoTagAndMemberList) {
    struct Case {
        std::string name;
        std::string tag;
        std::string list;
    };
    const Case cases[] = {
        {"( integer, string )", "", "integer, string"},
        {"x( integer )", "x", "integer"},
        {"(  )", "", ""},
        {"( a, ( b, c ) )", "", "a, ( b, c )"},
    };
    for (const Case& c : cases) {
        const StructuredTypeNameInfo info(Bytes(c.name));
        EXPECT_EQ(MakeString(info.Tag()), c.tag) << c.name;
        EXPECT_EQ(MakeString(info.MemberList()), c.list) << c.name;
    }
    for (const char* name :
         {"()", "(integer)", "( )", "( integer)", "(integer )", "integer", "x( integer ) "}) {
        EXPECT_THROW(StructuredTypeNameInfo{ConstData(ConstCString(name))}, BadStructuredTypeName)
            << name;
    }
}

TEST(TypeNames, SearchesSkipParenthesisedParts) {
    const std::string text = "a(b,c),d";
    EXPECT_EQ(FindOutsideParentheses(Bytes(text), ',') - Bytes(text).begin(), 6);
    EXPECT_EQ(ReverseFindOutsideParentheses(Bytes(text), ',') - Bytes(text).begin(), 7);
    EXPECT_EQ(FindOutsideParentheses(Bytes(text), '(') - Bytes(text).begin(), 1);
    const std::string none = "a(b,c)";
    EXPECT_EQ(FindOutsideParentheses(Bytes(none), ','), Bytes(none).end());
    EXPECT_EQ(ReverseFindOutsideParentheses(Bytes(none), ','), Bytes(none).begin());
    // Nothing beyond the byte found is looked at.
    const std::string openAfter = "a,(";
    EXPECT_EQ(FindOutsideParentheses(Bytes(openAfter), ',') - Bytes(openAfter).begin(), 1);
    const std::string closeBefore = "),a";
    EXPECT_EQ(ReverseFindOutsideParentheses(Bytes(closeBefore), ',') - Bytes(closeBefore).begin(),
              2);

    for (const char* bad : {"a)", "(a", "a(b)c)"})
        EXPECT_THROW(FindOutsideParentheses(ConstData(ConstCString(bad)), ','),
                     MismatchedParentheses)
            << bad;
    for (const char* bad : {"(a", "a)", "(a(b)c"})
        EXPECT_THROW(ReverseFindOutsideParentheses(ConstData(ConstCString(bad)), ','),
                     MismatchedParentheses)
            << bad;
}

std::vector<std::string> MembersForward(const std::string& list) {
    std::vector<std::string> members;
    MemberTypeIterator it = TypeListBegin(Bytes(list));
    for (; !it.AtListEnd(); ++it)
        members.push_back(MakeString(it.Member()));
    return members;
}

std::vector<std::string> MembersBackward(const std::string& list) {
    std::vector<std::string> members;
    const ConstData bytes = Bytes(list);
    MemberTypeIterator it(bytes, ConstData(bytes.End(), bytes.End()));
    for (--it; !it.AtListStart(); --it)
        members.push_back(MakeString(it.Member()));
    return members;
}

TEST(TypeNames, MemberListsWalkBothWays) {
    const std::string list = "integer, ( string, boolean ), moment";
    const std::vector<std::string> expected = {"integer", "( string, boolean )", "moment"};
    EXPECT_EQ(MembersForward(list), expected);
    EXPECT_EQ(MembersBackward(list), std::vector<std::string>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(MembersForward("single"), std::vector<std::string>{"single"});

    // Stepping back from the first member reaches the start, and forward again the first one.
    MemberTypeIterator it = TypeListBegin(Bytes(list));
    --it;
    EXPECT_TRUE(it.AtListStart());
    ++it;
    EXPECT_EQ(MakeString(it.Member()), "integer");

    EXPECT_THROW(MembersForward("integer,string"), BadTypeList);
    EXPECT_THROW(MembersBackward("integer,string"), BadTypeList);
    EXPECT_THROW(MembersForward("integer,"), BadTypeList);
    EXPECT_THROW(MembersBackward("integer,"), BadTypeList);
}

TEST(TypeNames, BuildersWriteStructuredNames) {
    InspectorTypeNameBuilder builder;
    builder.StartStructuredType(ConstData());
    builder.AddType(ConstData("a"));
    builder.StartStructuredType(ConstData());
    builder.AddType(ConstData("b"));
    builder.AddType(ConstData("c"));
    builder.EndStructuredType();
    builder.EndStructuredType();
    EXPECT_EQ(builder.Text(), "( a, ( b, c ) )");
    EXPECT_EQ(builder.Depth(), 0u);
    EXPECT_THROW(builder.EndStructuredType(), MismatchedParentheses);
    builder.Clear();
    builder.StartStructuredType(ConstData("x"));
    builder.AddType(ConstData("integer"));
    builder.EndStructuredType();
    EXPECT_EQ(builder.Text(), "x( integer )");

    EXPECT_EQ(MakeTupleTypeName("integer", "string"), "( integer, string )");
    EXPECT_EQ(MakeTupleTypeName("a", "b", "c"), "( a, b, c )");
    EXPECT_EQ(MakeTupleTypeName("a", "b", "c", "d"), "( a, b, c, d )");
    // The names built read back as the members given.
    EXPECT_EQ(
        MembersForward(MakeString(StructuredTypeNameInfo(Bytes(builder.Text())).MemberList())),
        std::vector<std::string>{"integer"});
}

} // namespace

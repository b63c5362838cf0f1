// The text form of tuples: what the builder writes for awkward members, and the reader giving
// every member back unchanged, in both directions.
#include "relevance/engine/registry/TupleStringBuilder.h"
#include "relevance/engine/registry/TupleStringIterator.h"
#include "relevance/engine/registry/TypeNameErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string Str(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

std::string Build(const std::vector<std::string>& members) {
    TupleStringBuilder builder;
    for (const std::string& member : members)
        builder.AppendMember(Ref(member));
    return builder.String();
}

// Reads to the end of the text, so malformed text in a later member throws as well as in the
// first.
std::vector<std::string> Forward(const std::string& text) {
    std::vector<std::string> members;
    for (TupleStringIterator it = TupleStringBegin(Ref(text)); !it.AtEnd(); ++it)
        members.push_back(Str(it.Member()));
    return members;
}

// Has to walk to the end first, since the iterator begins at the first member.
std::vector<std::string> Backward(const std::string& text) {
    std::vector<std::string> members;
    TupleStringIterator it = TupleStringBegin(Ref(text));
    while (!it.AtEnd())
        ++it;
    // The start position lies before the first member, so the loop still reads that one. For "1, (
    // a, b )" it meets "a, b", then "1", and inserting at the front restores the order.
    for (--it; !it.AtStart(); --it)
        members.insert(members.begin(), Str(it.Member()));
    return members;
}

TEST(TupleText, AwkwardMembersAreWrappedAndReadBackUnchanged) {
    struct Case {
        std::vector<std::string> members;
        std::string text;
    };
    // A member is wrapped as "( member )", with extra outer parentheses where its own do not
    // balance. "x)" lacks an opening one and becomes "(( x) )"; "((a)" lacks a closing one and
    // becomes "( ((a) ))".
    const Case cases[] = {
        {{"1", "a, b"}, "1, ( a, b )"},
        {{"1", "a, b", "x"}, "1, ( a, b ), x"},
        {{"x)"}, "(( x) )"},
        {{"(a"}, "( (a ))"},
        {{"(x)"}, "( (x) )"},
        {{")("}, "(( )( ))"},
        {{"( a )", "((a)"}, "( ( a ) ), ( ((a) ))"},
        {{"a", "", "b"}, "a, , b"},
        {{"a", ""}, "a, "},
        {{"", ""}, ", "},
        {{"f(x), y", "plain"}, "( f(x), y ), plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Build(c.members), c.text);
        EXPECT_EQ(Forward(c.text), c.members);
        EXPECT_EQ(Backward(c.text), c.members);
    }
    // Empty text means no members, not one empty member.
    EXPECT_TRUE(Forward("").empty());
}

TEST(TupleText, MalformedTextIsReported) {
    // A comma must be followed by a space, and so must the parenthesis that opens a wrapped
    // member: "(x ), c" balances but lacks that space.
    for (const char* text : {"1,2", "a ,b", "a,", "(x ), c"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Forward(text), BadTupleString);
    }
    // Here the parentheses do not balance, which has its own exception: never closed in the first
    // and last text, closed before being opened in the second.
    for (const char* text : {"(x", "x), y", "a, (b"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Forward(text), MismatchedParentheses);
    }
    // Wrapping needs the inner spaces, so "()" and "(x)" are rejected. Text that does not begin
    // with a parenthesis, such as "x)", comes back as it is.
    EXPECT_THROW(UnwrapMember(U8("()")), BadTupleString);
    EXPECT_THROW(UnwrapMember(U8("(x)")), BadTupleString);
    EXPECT_EQ(Str(UnwrapMember(U8("( x )"))), "x");
    EXPECT_EQ(Str(UnwrapMember(U8("x)"))), "x)");
}

TEST(TupleText, MemberTextIsWrittenWithTheGivenParentheses) {
    TupleStringBuilder builder;
    // The counts are written as given, without balancing: two opening, one closing. A zero count
    // leaves out the space too.
    builder.AppendMemberText(2, U8("m"), 1);
    EXPECT_EQ(builder.String(), "(( m )");
    builder.Clear();
    builder.AppendMemberText(0, U8("m"), 0);
    EXPECT_EQ(builder.String(), "m");
    // Text written this way does not count as a member.
    EXPECT_FALSE(builder.HasMembers());
}

} // namespace

// Tests of dropping, replacing and re-encoding path components.
#include "foundation/formats/url/URLPathRewriting.h"

#include "foundation/formats/url/tests/URLTestText.h"
#include "foundation/text/charset/ICUResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

std::string Popped(const std::string& path) {
    return Str(PopLastComponent(URLPath(Ref(path))));
}

TEST(URLPathRewritingTest, PopLastComponentKeepsAbsolutePathsAbsolute) {
    EXPECT_EQ(Popped("a/b/c"), "a/b");
    EXPECT_EQ(Popped("a/b/"), "a/b");
    EXPECT_EQ(Popped("/a/b"), "/a");
    EXPECT_EQ(Popped("/a"), "/");
    EXPECT_EQ(Popped("a"), "");
    EXPECT_EQ(Popped("/"), "/");
    EXPECT_EQ(Popped(""), "");
    EXPECT_EQ(Popped("/a;p/b"), "/a;p");
}

TEST(URLPathRewritingTest, PopLastPathComponentOfURLs) {
    EXPECT_EQ(Str(PopLastPathComponent(MakeURL("s://h/a/b?q#f"))), "s://h/a?q#f");
    EXPECT_EQ(Str(PopLastPathComponent(MakeURL("s://h/a"))), "s://h/");
    EXPECT_EQ(Str(PopLastPathComponent(MakeURL("s://h"))), "s://h");
    EXPECT_EQ(Str(PopLastPathComponent(MakeURL("s:/a/b"))), "s:/a");
    EXPECT_THROW(PopLastPathComponent(MakeURL("s://h:x/a")), InvalidPortNumber);
}

TEST(URLPathRewritingTest, ReplacesEveryEqualComponent) {
    const URLPathComponent a(U8("a"));
    const URLPathComponent x(U8("x"));
    EXPECT_EQ(Str(ReplacePathComponent(MakeURL("s://h/a/b/a"), a, x)), "s://h/x/b/x");
    EXPECT_EQ(Str(ReplacePathComponent(MakeURL("s://h/%61/b/a;p"), a, x)), "s://h/x/b/a;p");
    EXPECT_EQ(Str(ReplacePathComponent(URLPath(U8("/a/b/a")), a, x)), "/x/b/x");
    EXPECT_EQ(Str(ReplacePathComponent(URLPath(U8("a:b/a")), a, x)), "a:b/x");
    EXPECT_EQ(Str(ReplacePathComponent(MakeURL("s://h"), a, x)), "s://h");
    URLBuilder builder;
    builder.Host(U8("h")).Path(U8("/a/c"));
    ReplacePathComonents(builder, URLPathComponent(U8("c")), URLPathComponent(U8("d;v=1")));
    EXPECT_EQ(Str(builder.Finish()), "//h/a/d;v=1");
}

TEST(URLPathRewritingTest, PercentEncodeURLLeavesOnlyUnreservedBytesLiteral) {
    EXPECT_EQ(Str(PercentEncodeURL(MakeURL("s://h/c%2Fd/a%7Eb/x y?q r#f g"))),
              "s://h/c%2fd/a~b/x%20y?q r#f g");
    EXPECT_EQ(Str(PercentEncodeURL(MakeURL("s://h/%c3%A9;p=1"))), "s://h/%c3%a9%3bp%3d1");
    EXPECT_EQ(Str(PercentEncodeURL(MakeURL("s://h?q"))), "s://h?q");
    EXPECT_EQ(Str(PercentEncodeURL(MakeURL("s://h:0080"))), "s://h:0080"); // no path: unchanged
}

TEST(URLPathRewritingTest, PercentEncodeURLWithEncodingConvertsCharacters) {
    const IANANamedTextEncoding latin1("ISO-8859-1");
    EXPECT_EQ(Str(PercentEncodeURLWithEncoding(MakeURL("s://h/caf%c3%a9/%2541"), latin1)),
              "s://h/caf%e9/A");
    EXPECT_THROW(PercentEncodeURLWithEncoding(MakeURL("s://h/%e2%82%ac"), latin1),
                 CharacterSetResult);
}

} // namespace

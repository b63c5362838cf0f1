// Tests of URL paths: components, loops, picking components and path equality.
#include "foundation/formats/url/URLPath.h"

#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace URLTestText;

std::vector<std::string> Walk(const std::string& path, bool forwards) {
    std::vector<std::string> components;
    const URLPath view(Ref(path));
    if (forwards) {
        for (URLPathLoop loop(view, URLPathLoop::AtStart()); !loop.Done(); ++loop)
            components.push_back(Str(loop.Current().UText()));
    } else {
        for (URLPathLoop loop(view, URLPathLoop::AtEnd()); !loop.Done(); --loop)
            components.insert(components.begin(), Str(loop.Current().UText()));
    }
    return components;
}

TEST(URLPathTest, LoopsWalkEveryComponentBothWays) {
    struct Case {
        std::string path;
        std::vector<std::string> components;
    };
    const Case cases[] = {
        {"", {}},
        {"/", {}},
        {"a", {"a"}},
        {"/a/b/c", {"a", "b", "c"}},
        {"a//b", {"a", "", "b"}},
        {"a/", {"a", ""}},
        {"//", {"", ""}},
        {"/a;p=1/b?x", {"a;p=1", "b?x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.path, true), c.components) << c.path;
        EXPECT_EQ(Walk(c.path, false), c.components) << c.path;
    }
}

TEST(URLPathTest, LoopStaysOnItsLastComponentWhenDone) {
    const std::string path = "a/b/c";
    URLPathLoop loop(URLPath(Ref(path)), URLPathLoop::AtEnd());
    --loop;
    --loop;
    EXPECT_FALSE(loop.Done());
    EXPECT_EQ(Str(loop.Current().UText()), "a");
    --loop;
    EXPECT_TRUE(loop.Done());
    EXPECT_EQ(Str(loop.Current().UText()), "a");
    URLPathLoop other(URLPath(Ref(path)), URLPathLoop::AtStart());
    EXPECT_FALSE(loop == other);
    ++other;
    ++other;
    ++other;
    EXPECT_TRUE(loop == other);
    EXPECT_TRUE(URLPathLoop(URLPath(Ref(path)), URLPathLoop::AtStart()) ==
                URLPathLoop(URLPath(Ref(path)), URLPathLoop::AtStart()));
}

TEST(URLPathTest, PicksComponentsByPosition) {
    const URLPath path(U8("/a/b/c"));
    EXPECT_EQ(Str(PathComponent(1, path).UText()), "b");
    EXPECT_THROW(PathComponent(3, path), NoSuchURLPathComponent);
    EXPECT_TRUE(HasPathComponent(2, path));
    EXPECT_FALSE(HasPathComponent(3, path));
    EXPECT_EQ(Str(FirstComponent(path).UText()), "a");
    EXPECT_EQ(Str(LastComponent(path).UText()), "c");
    EXPECT_EQ(Str(LastComponent(URLPath(U8("/a/b/"))).UText()), "");
    EXPECT_THROW(LastComponent(URLPath(U8("/"))), NoSuchURLPathComponent);
    EXPECT_THROW(FirstComponent(URLPath(U8(""))), NoSuchURLPathComponent);
    EXPECT_FALSE(HasPathComponent(0, URLPath(U8("/"))));
}

TEST(URLPathTest, ComponentsSplitNameAndParameters) {
    struct Case {
        std::string text;
        std::string name;
        std::string parameters;
    };
    const Case cases[] = {
        {"n;x?y", "n", ";x?y"}, {"n?x;y", "n", "?x;y"}, {"n", "n", ""},
        {";p", "", ";p"},       {"", "", ""},
    };
    for (const Case& c : cases) {
        const URLPathComponent component(Ref(c.text));
        EXPECT_EQ(Str(component.Name()), c.name) << c.text;
        EXPECT_EQ(MakeString(component.Parameters()), c.parameters) << c.text;
    }
    EXPECT_EQ(Str(URLPathComponent::dot.UText()), ".");
    EXPECT_EQ(Str(URLPathComponent::dotDot.UText()), "..");
    EXPECT_TRUE(URLPathComponent(U8("%2E%2e")) == URLPathComponent::dotDot);
}

TEST(URLPathTest, ComponentEqualityDecodesNamesButNotParameters) {
    EXPECT_TRUE(URLPathComponent(U8("a%20b")) == URLPathComponent(U8("a b")));
    EXPECT_TRUE(URLPathComponent(U8("%41")) == URLPathComponent(U8("A")));
    EXPECT_FALSE(URLPathComponent(U8("x;p=%41")) == URLPathComponent(U8("x;p=A")));
    EXPECT_FALSE(URLPathComponent(U8("x")) == URLPathComponent(U8("x;")));
}

TEST(URLPathTest, PathEqualityWalksComponents) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"/a%20b", "/a b", true},
        {"/a%2Fb", "/a/b", false},
        {"a/b", "a//b", false},
        {"/a", "a", false},
        {"", "", true},
        {"/", "/", true},
        {"", "/", false},
        {"/a/", "/a", false},
        {"/%61/b", "/a/b", true},
        {"/a;x", "/a;x", true},
        {"/a;%41", "/a;A", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLPath(Ref(c.a)) == URLPath(Ref(c.b)), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(URLPath(Ref(c.b)) == URLPath(Ref(c.a)), c.equal) << c.b << " " << c.a;
    }
}

TEST(URLPathTest, AbsolutePathsAndCopies) {
    EXPECT_TRUE(URLPath(U8("/a")).IsAbsolute());
    EXPECT_FALSE(URLPath(U8("a/")).IsAbsolute());
    EXPECT_FALSE(URLPath(U8("")).IsAbsolute());
    EXPECT_EQ(Str(URLPath(U8("//a")).RelativePart()), "/a");
    std::string text = "/x/y";
    const CopiedURLPath copy(Ref(text));
    text = "zzzz";
    EXPECT_EQ(Str(copy), "/x/y");
    EXPECT_EQ(Str(copy.URL()), "/x/y");
    EXPECT_EQ(Str(URLPath(U8("a:b")).URL()), "a:b");
}

} // namespace

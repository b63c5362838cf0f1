// Tests of path merging and dot-segment removal.
#include "foundation/formats/url/URLPathMerging.h"

#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

TEST(URLPathMergingTest, RemovesDotSegments) {
    struct Case {
        const char* path;
        const char* result;
    };
    const Case cases[] = {
        {"/a/b/c/./../../g", "/a/g"}, // RFC 3986 section 5.2.4
        {"mid/content=5/../6", "mid/6"},
        {"/a/b/../c", "/a/c"},
        {"a/../b", "/b"},
        {"/a//../b", "/b"}, // an empty segment is not counted
        {"/../g", "/g"},
        {"../../g", "g"},
        {"/.", "/"},
        {"/..", "/"},
        {".", ""},
        {"..", ""},
        {"./", ""},
        {"", ""},
        {"/", "/"},
        {"/a/.", "/a/"},
        {"/a/..", "/"},
        {"/.a/..b/...", "/.a/..b/..."},
        {"a/./b/", "a/b/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(RemoveDotSegments(URLPath(EncodingCast<UStringRef<UTF8>>(c.path)))), c.result)
            << c.path;
}

TEST(URLPathMergingTest, MergesAfterTheBasesLastSlash) {
    struct Case {
        const char* base;
        const char* reference;
        const char* merged;
    };
    const Case cases[] = {
        {"s://h", "g", "/g"},
        {"s://h/", "g", "/g"},
        {"s://h/a/b", "g", "/a/g"},
        {"s://h/a/", "g/h", "/a/g/h"},
        {"a", "g", "g"},
        {"", "g", "g"},
        {"a/b", "g", "a/g"},
        {"s://h/a?x/y", "g", "/g"},
    };
    for (const Case& c : cases) {
        const URL base = MakeURL(c.base);
        const URL reference = MakeURL(c.reference);
        EXPECT_EQ(Str(MergePaths(URLInfo(base), URLInfo(reference))), c.merged)
            << c.base << " " << c.reference;
    }
}

TEST(URLPathMergingTest, SegmentHelpers) {
    struct Case {
        const char* path;
        const char* withoutLast;
    };
    const Case cases[] = {
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"a", ""}, {"/", ""}, {"", ""}, {"a/b", "a"},
    };
    for (const Case& c : cases) {
        CopiedUString<UTF8> path(EncodingCast<UStringRef<UTF8>>(c.path));
        RemoveLastURLPathSegment(path);
        EXPECT_EQ(Str(path.Ref()), c.withoutLast) << c.path;
    }
    EXPECT_EQ(Str(FirstURLPathComponent(U8("/a/b")).Ref()), "/a");
    EXPECT_EQ(Str(FirstURLPathComponent(U8("a/b")).Ref()), "a");
    EXPECT_EQ(Str(FirstURLPathComponent(U8("//b")).Ref()), "/");
    EXPECT_EQ(Str(FirstURLPathComponent(U8("")).Ref()), "");
}

} // namespace

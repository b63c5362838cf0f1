// Tests of reference resolution and of the URLs made from names or with another scheme.
#include "foundation/formats/url/URLResolution.h"

#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

std::string Resolve(const std::string& reference, const std::string& base) {
    return Str(MakeURL(reference) + MakeURL(base));
}

// RFC 3986 section 5.4: every normal and abnormal example, with the strict reading of "http:g".
TEST(URLResolutionTest, RFC3986Examples) {
    const std::string base = "http://a/b/c/d;p?q";
    struct Case {
        const char* reference;
        const char* result;
    };
    const Case cases[] = {
        // 5.4.1 Normal examples
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // 5.4.2 Abnormal examples
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.reference, base), c.result) << '"' << c.reference << '"';
}

TEST(URLResolutionTest, OtherBasesAndReferences) {
    const std::string base = "s://a/b/c/d;p?q";
    EXPECT_EQ(Resolve("g", base), "s://a/b/c/g");
    EXPECT_EQ(Resolve("../../../g", base), "s://a/g");
    EXPECT_EQ(Resolve("?y", base), "s://a/b/c/d;p?y");
    EXPECT_EQ(Resolve("", base), "s://a/b/c/d;p?q");
    EXPECT_EQ(Resolve("g?y/./x", base), "s://a/b/c/g?y/./x");
    EXPECT_EQ(Resolve("s:g", base), "s:g");
    EXPECT_EQ(Resolve("g", "s://h"), "s://h/g"); // base without a path
    EXPECT_EQ(Resolve("g", "s:/x"), "s:/g");     // base without an authority
    EXPECT_EQ(Resolve("//u@h:99/x/../y?z", base), "s://u@h:99/y?z");
    EXPECT_EQ(Resolve("t://h/./a?", base), "t://h/a"); // an empty query writes no '?'
    EXPECT_EQ(Resolve("a:b", "c"), "a:b");
    EXPECT_EQ(Resolve("x", "a%3ab/c"), "a%3ab/x"); // relative base, colon kept escaped
}

TEST(URLResolutionTest, PlusEqualsTakesTheRightOperandAsTheBase) {
    URL url = MakeURL("a");
    url += MakeURL("s://h/d/f");
    EXPECT_EQ(Str(url), "s://h/d/a");
    URL self = MakeURL("../x");
    self += self;
    EXPECT_EQ(Str(self), "x");
}

TEST(URLResolutionTest, NamesBecomeOneComponentBesideTheBase) {
    EXPECT_EQ(Str(AddFileName(MakeURL("s://h/d/f"), U8("n"))), "s://h/d/n");
    EXPECT_EQ(Str(AddFileName(MakeURL("s://h/d/"), U8("n"))), "s://h/d/n");
    EXPECT_EQ(Str(AddFileName(MakeURL("s://h/d/"), U8("a b/c:d?#"))),
              "s://h/d/a%20b%2fc%3ad%3f%23");
    EXPECT_EQ(Str(AddDirectoryName(MakeURL("s://h/d/"), U8("n"))), "s://h/d/n/");
    EXPECT_EQ(Str(AddFileName(MakeURL("s://h/d/?q#f"), U8("n"))), "s://h/d/n");
    const URL base = MakeURL("s://h/d/");
    EXPECT_EQ(Str(AddFileName(URLInfo(base), U8("n"))), "s://h/d/n");
}

TEST(URLResolutionTest, RelativeURLsFromNames) {
    EXPECT_EQ(Str(MakeRelativeURLFromFileName(U8("a b"))), "a%20b");
    EXPECT_EQ(Str(MakeRelativeURLFromFileName(U8("a/b"))), "a%2fb");
    EXPECT_EQ(Str(MakeRelativeURLFromFileName(U8("a:b"))), "a%3ab");
    EXPECT_EQ(Str(MakeRelativeURLFromFileName(U8("..."))), "...");
    EXPECT_EQ(Str(MakeRelativeURLFromDirectoryName(U8("dir"))), "dir/");
}

TEST(URLResolutionTest, APercentSignInANameIsPartOfTheName) {
    EXPECT_EQ(Str(AddFileName(MakeURL("s://h/d/"), U8("report%41.txt"))),
              "s://h/d/report%2541.txt");
    EXPECT_EQ(Str(AddDirectoryName(MakeURL("s://h/d/"), U8("%2e%2e"))), "s://h/d/%252e%252e/");
    EXPECT_EQ(Str(MakeRelativeURLFromFileName(U8("100%"))), "100%");
}

TEST(URLResolutionTest, NamesThatNameNoEntryAreRefused) {
    for (const char* name : {"", ".", ".."}) {
        const UStringRef<UTF8> text = EncodingCast<UStringRef<UTF8>>(name);
        EXPECT_THROW(AddFileName(MakeURL("s://h/d/f"), text), UnusableURLFileName) << name;
        EXPECT_THROW(AddDirectoryName(MakeURL("s://h/d/f"), text), UnusableURLFileName) << name;
        EXPECT_THROW(MakeRelativeURLFromFileName(text), UnusableURLFileName) << name;
    }
}

TEST(URLResolutionTest, SchemeSwaps) {
    EXPECT_EQ(Str(MakeURLHttpsIfRequested(MakeURL("http://h:0080/p?q#f"), true)),
              "https://h:80/p?q#f");
    EXPECT_EQ(Str(MakeURLHttpsIfRequested(MakeURL("http://h:0080/p"), false)), "http://h:0080/p");
    EXPECT_EQ(Str(MakeURLHttp(MakeURL("https://u@h/p"))), "http://u@h/p");
    EXPECT_THROW(MakeURLHttp(MakeURL("https://h:x/")), InvalidPortNumber);
}

} // namespace

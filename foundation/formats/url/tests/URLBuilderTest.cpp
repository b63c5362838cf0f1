// Tests of URLBuilder, URLPathBuilder and URLQueryBuilder.
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/PercentCoding.h"

#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

// Parses the text and writes it again with no setter in between, so a difference from the input is
// the builder's own normalising.
std::string Rebuilt(const std::string& text) {
    return Str(URLBuilder(MakeURL(text)).Finish());
}

TEST(URLBuilderTest, FinishWritesThePartsInOrder) {
    URLBuilder builder;
    builder.Scheme("s").Host(U8("h")).Port(80).Path(U8("x"));
    // The path was given as "x"; under a host it gets a leading '/', or it would run into the
    // port.
    EXPECT_EQ(Str(builder.Finish()), "s://h:80/x");
    EXPECT_EQ(Str(builder.Path(U8("a/../b")).Finish()), "s://h:80/b");
    // An empty path is still a path and writes "/"; only RemovePath leaves it out.
    EXPECT_EQ(Str(builder.Path(U8("")).Finish()), "s://h:80/");
    EXPECT_EQ(Str(builder.RemovePath().Finish()), "s://h:80");
    // The '@' inside the user info has to be escaped, because a reader splits the authority at the
    // first '@'.
    builder.UserInfo(U8("u s@r")).Query(U8("a b")).Fragment(U8("f#g"));
    EXPECT_EQ(Str(builder.Finish()), "s://u%20s%40r@h:80?a%20b#f%23g");
    EXPECT_EQ(Str(builder.Finish()), "s://u%20s%40r@h:80?a%20b#f%23g"); // unchanged by Finish
    EXPECT_EQ(Str(builder.Reset().Finish()), "");
}

TEST(URLBuilderTest, EmptyQueryIsDroppedButEmptyFragmentIsKept) {
    URLBuilder builder;
    // An empty query and an absent one look the same in the output, but an empty fragment leaves
    // its '#'.
    builder.Scheme("s").Host(U8("h")).Query(URLEncodedData()).Fragment(U8(""));
    EXPECT_EQ(Str(builder.Finish()), "s://h#");
}

TEST(URLBuilderTest, UserInfoAndPortNeedAHost) {
    URLBuilder builder;
    // User info and port are parts of the authority, which is written only with a host, so both
    // are left out here without an error.
    builder.Scheme("s").UserInfo(U8("u")).Port(8).Path(U8("/p"));
    EXPECT_EQ(Str(builder.Finish()), "s:/p");
}

TEST(URLBuilderTest, OpaquePartReplacesAuthorityPathAndQuery) {
    URLBuilder builder;
    // While an opaque part is set, Finish passes over host, path and query but still writes the
    // fragment. The passed-over parts are kept: after RemoveOpaquePart the host and query set here
    // appear.
    builder.Scheme("mailto").OpaquePart(URLEncodedData(U8("a?b"))).Host(U8("h")).Query(U8("q"));
    builder.Fragment(U8("c"));
    EXPECT_EQ(Str(builder.Finish()), "mailto:a?b#c");
    EXPECT_EQ(Str(builder.RemoveOpaquePart().Finish()), "mailto://h?q#c");
}

TEST(URLBuilderTest, HostsWithAColonGetBrackets) {
    URLBuilder builder;
    // Without brackets the colons would be read as the start of a port.
    EXPECT_EQ(Str(builder.Host(U8("::1")).Finish()), "//[::1]");
    EXPECT_EQ(Str(builder.Host(U8("[::1]")).Finish()), "//[::1]");
    EXPECT_EQ(Str(*builder.GetHost()), "[::1]");
    // This text starts with '[' but does not end with ']', so it counts as unbracketed: its own
    // brackets are escaped and new ones go around the whole.
    EXPECT_EQ(Str(builder.Host(U8("[::1]:8:")).Finish()), "//[%5b::1%5d:8:]");
    EXPECT_EQ(Str(builder.RemoveHost().Finish()), "");
}

TEST(URLBuilderTest, HostBytesThatWouldReadAsOtherSyntaxAreEscaped) {
    URLBuilder builder;
    builder.Scheme("s").Path(U8("/p"));
    // A raw '@' would make "b" the user info and "c" the host.
    EXPECT_EQ(Str(builder.Host(U8("b@c")).Finish()), "s://b%40c/p");
    EXPECT_EQ(Str(builder.Host(U8("a/b?c#d e")).Finish()), "s://a%2fb%3fc%23d%20e/p");
    // A complete escape is kept and not escaped twice, which would give "%2568".
    EXPECT_EQ(Str(builder.Host(U8("%68.example")).Finish()), "s://%68.example/p");
    EXPECT_EQ(Str(builder.Host(U8("[fe80::1%25eth0]")).Finish()), "s://[fe80::1%25eth0]/p");
    EXPECT_EQ(Str(*builder.GetHost()), "[fe80::1%25eth0]"); // the part itself is kept as given
}

TEST(URLBuilderTest, AuthorityIsSplitAtTheFirstAtSignAndColon) {
    struct Case {
        std::string authority;
        std::string userInfo; // "-" for absent
        std::string host;
        long port; // -1 for absent
    };
    // In "u:p@h:1" the first colon belongs to the user info, as the '@' is looked for first;
    // "a@b@c" leaves its second '@' in the host. A port that is no number ("abc") is dropped, and
    // so is 4294967296, which is 2^32 and must not wrap to 0. 99999 is kept: there is no check
    // against 65535.
    const Case cases[] = {
        {"u@h:abc", "u", "h", -1},
        {"[::1]:8080", "-", "[::1]", 8080},
        {"a@b@c", "a", "b@c", -1},
        {"h:", "-", "h", -1},
        {"h:99999", "-", "h", 99999},
        {"u:p@h:1", "u:p", "h", 1},
        {"[::1", "-", "[", -1}, // no ']': the port search starts after the '['
        {"[", "-", "[", -1},
        {"", "-", "", -1},
        {"h:4294967296", "-", "h", -1},
    };
    for (const Case& c : cases) {
        URLBuilder builder;
        // Old values are set first, so that the cases expecting "-" and -1 prove that Authority
        // clears them.
        builder.UserInfo(U8("old")).Port(1);
        builder.Authority(URLEncodedData(Ref(c.authority)));
        EXPECT_EQ(builder.GetUserInfo() ? Str(*builder.GetUserInfo()) : "-", c.userInfo)
            << c.authority;
        EXPECT_EQ(Str(*builder.GetHost()), c.host) << c.authority;
        EXPECT_EQ(builder.GetPort() ? long(*builder.GetPort()) : -1, c.port) << c.authority;
    }
    URLBuilder builder;
    EXPECT_THROW(builder.Authority(URLEncodedData(U8("\xc3\xa9@h"))), URLEncodedDataNonAscii);
    // The refused authority must leave the builder unchanged, with no host half set; the path
    // below follows the same rule.
    EXPECT_FALSE(builder.GetHost());
    EXPECT_THROW(builder.Path("/\xc3\xa9"), URLPathNonAscii);
    EXPECT_FALSE(builder.GetPath());
}

TEST(URLBuilderTest, StartingFromAURLNormalisesPortAndPath) {
    // The port is kept as a number, so its leading zeros are lost.
    EXPECT_EQ(Rebuilt("s://u@h:0080/p?q#f"), "s://u@h:80/p?q#f");
    EXPECT_EQ(Rebuilt("s://h/a/./b?"), "s://h/a/b");
    EXPECT_EQ(Rebuilt("mailto:a?b#c"), "mailto:a?b#c");
    EXPECT_EQ(Rebuilt("s://[::1]:1/x"), "s://[::1]:1/x");
    EXPECT_EQ(Rebuilt("//h"), "//h");
    EXPECT_EQ(Rebuilt("s://h:/p"), "s://h/p");
    EXPECT_EQ(Rebuilt("a/./b"), "a/./b"); // dot segments are removed only under a host
    // A bad port in a URL is an error here, although Authority() quietly drops one.
    EXPECT_THROW(URLBuilder(MakeURL("s://h:x/")), InvalidPortNumber);
}

TEST(URLBuilderTest, RelativePathsKeepTheirColonsFromBecomingASchemeAndPathsFromBecomingHosts) {
    URLBuilder builder;
    // Unescaped, "a" would be read back as a scheme. Only the first component needs this, since a
    // colon after a '/' cannot end a scheme, and with a scheme set even the first one stays plain.
    builder.Path(U8("a:b/c:d"));
    EXPECT_EQ(Str(builder.Finish()), "a%3ab/c:d");
    EXPECT_EQ(Str(builder.Scheme("s").Finish()), "s:a:b/c:d");
    // Without a host a path beginning with "//" would be read back as an authority.
    URLBuilder noHost;
    noHost.Scheme("s").Path(U8("//h/p"));
    const URL url = noHost.Finish();
    EXPECT_EQ(Str(url), "s:/.//h/p");
    EXPECT_FALSE(URLInfo(url).HasAuthority());
    EXPECT_EQ(Str(noHost.RemoveScheme().Finish()), "/.//h/p");
    EXPECT_EQ(Str(URLBuilder::EncodeColonInFirstComponent(URLPath(U8("a:b/c"))).Ref()), "a%3ab/c");
    // A leading '/' already rules out a scheme, so the colon stays.
    EXPECT_EQ(Str(URLBuilder::EncodeColonInFirstComponent(URLPath(U8("/a:b"))).Ref()), "/a:b");
    EXPECT_EQ(Str(URLBuilder::EncodeColonInFirstComponent(URLPath(U8("ab/c:"))).Ref()), "ab/c:");
}

TEST(URLBuilderTest, UserInfoAndQueryBytesThatWouldReadAsOtherSyntaxAreEscaped) {
    URLBuilder builder;
    // '[', '@' and '#' are escaped, while the ':' and the complete escape "%41" pass through.
    builder.Host(U8("h")).UserInfo(URLEncodedData(U8("[a@b:c%41"))).Query(URLEncodedData(U8("q#")));
    EXPECT_EQ(Str(builder.Finish()), "//%5ba%40b:c%41@h?q%23");
    // The first '@' splits the authority "[::@4]:8" into user info "[::", host "4]" and port 8, so
    // each bracket is left alone in its part and is escaped. In the path, ".." removes the empty
    // component before it: "//../2/" becomes "/2/".
    EXPECT_EQ(Rebuilt("s://[::@4]:8//../2/"), "s://%5b::@4%5d:8/2/");
}

TEST(URLBuilderTest, PathBytesThatWouldEndThePathAreEscaped) {
    URLBuilder builder;
    // Left raw, the '?' would start a query and the '#' a fragment.
    builder.Path(U8("/a?b#c"));
    EXPECT_EQ(Str(builder.Finish()), "/a%3fb%23c");
    EXPECT_EQ(Str(builder.Host(U8("h")).Finish()), "//h/a%3fb%23c");
    builder.RemoveHost().Path(U8("a?b#c"));
    EXPECT_EQ(Str(builder.Finish()), "a%3fb%23c");
    // After a scheme a relative path reads back as an opaque part, where '?' is an ordinary byte.
    EXPECT_EQ(Str(builder.Scheme("mailto").Finish()), "mailto:a?b%23c");
    EXPECT_EQ(Str(URLBuilder(MakeURL("mailto:x@y?subject=hi")).Finish()), "mailto:x@y?subject=hi");
}

TEST(URLPathBuilderTest, AddsEncodedComponents) {
    URLPathBuilder path;
    EXPECT_EQ(Str(path.Add(U8("x")).Result()), "x");
    // The '/' in "c/d" is escaped, so the text stays one component; the empty component adds only
    // the trailing '/'.
    path.Reset().Absolute().Add(U8("a b")).Add(U8("c/d")).Add(U8(""));
    EXPECT_EQ(Str(path.Result()), "/a%20b/c%2fd/");
    // The second argument holds the parameters: it follows a ';' and its '=' is not escaped.
    EXPECT_EQ(Str(URLPathBuilder(URLPath(U8("/p"))).Add(U8("n"), U8("v=1")).Result()), "/p/n;v=1");
    // This '%' has no two digits after it and reads back as itself, so it needs no escape.
    EXPECT_EQ(Str(URLPathBuilder().Add(U8("50%")).Result()), "50%");
    // A '%' in the text is the character, even where it looks like an escape.
    EXPECT_EQ(Str(URLPathBuilder().Add(U8("50%41 off")).Result()), "50%2541%20off");
    EXPECT_EQ(Str(URLPathBuilder().Add(U8("a%2fb"), U8("v=%41")).Result()), "a%252fb;v=%2541");
    EXPECT_EQ(Str(URLPathBuilder(URLPath(U8("a"))).Absolute().Result()), "/a");
    EXPECT_EQ(Str(URLPathBuilder(URLPath(U8("/a"))).Absolute().Result()), "/a");
    EXPECT_EQ(Str(URLPathBuilder().Absolute().Result()), "/");
    // Relative removes a single leading '/', so a path starting with two remains absolute.
    EXPECT_EQ(Str(URLPathBuilder(URLPath(U8("//a"))).Relative().Result()), "/a");
    // The leading '/' of the added path serves as the separator and is not doubled.
    EXPECT_EQ(Str(URLPathBuilder(URLPath(U8("/d"))).Add(URLPath(U8("/e/f"))).Result()), "/d/e/f");
    EXPECT_EQ(Str(URLPathBuilder().Add(URLPath(U8("/e"))).Result()), "/e");
}

TEST(URLPathBuilderTest, EndHandsThePathToItsOwner) {
    URLBuilder builder;
    builder.Scheme("s").Host(U8("h")).Path(U8("/d"));
    // Path() without arguments gives a path builder that starts from the present path "/d"; End
    // writes the longer path back into `builder`.
    builder.Path().Add(U8("f")).End();
    EXPECT_EQ(Str(builder.Finish()), "s://h/d/f");
    EXPECT_THROW(URLPathBuilder().End(), URLPartBuilderHasNoOwner);
}

TEST(URLQueryBuilderTest, EncodesNamesAndValuesForForms) {
    const URLQueryBuilder query;
    // A space becomes '+', so a real '+' has to become "%2b"; '&' and '=' are escaped because they
    // would split the pair.
    EXPECT_EQ(Str(query.Encode(U8("a b+c&d=e")).UText()), "a+b%2bc%26d%3de");
    EXPECT_EQ(Str(query.Encode(U8("?;/:@50%\xc3\xa9#")).UText()), "%3f%3b/:@50%%c3%a9%23");
    // A '%' in the text is the character, even where it looks like an escape: a server reads
    // "50%41 off" back, not "50A off".
    EXPECT_EQ(Str(query.Encode(U8("50%41 off")).UText()), "50%2541+off");
    // Only the first '%' looks like an escape and is escaped; the later ones already read back as
    // themselves.
    EXPECT_EQ(Str(PercentDecodeUTF8(query.Encode(U8("%25%%2")).UText())), "%25%%2");
}

TEST(URLQueryBuilderTest, JoinsPairsAndHandsTheQueryToItsOwner) {
    URLBuilder builder;
    builder.Scheme("s").Host(U8("h")).Query(URLEncodedData(U8("a=1")));
    // Starts from the query already set, so the first added pair follows "a=1" with an '&'. The
    // pairs reach `builder` at End.
    URLQueryBuilder query = builder.Query();
    EXPECT_FALSE(query.Empty());
    // Add expects encoded data and Encode turns plain text into it; an empty value, as below,
    // still writes its '='.
    query.Add(query.Encode(U8("k")).Data(), query.Encode(U8("v w")).Data());
    query.Add(URLEncodedData(U8("x")), URLEncodedData());
    query.End();
    EXPECT_EQ(Str(builder.Finish()), "s://h?a=1&k=v+w&x=");
    URLQueryBuilder standalone;
    EXPECT_TRUE(standalone.Empty());
    standalone.Add(URLEncodedData(U8("k")), URLEncodedData(U8("v")))
        .Add(URLEncodedData(U8("x")), URLEncodedData());
    EXPECT_EQ(Str(standalone.Result()), "k=v&x=");
    EXPECT_TRUE(standalone.Reset().Empty());
    EXPECT_THROW(standalone.End(), URLPartBuilderHasNoOwner);
}

} // namespace

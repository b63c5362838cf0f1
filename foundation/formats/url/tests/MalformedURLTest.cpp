// Malformed URLs and escapes go through every operation of the URL types: each operation either
// answers or raises one of the URL errors, and a URL written by the builder reads back to the
// same parts.
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLPathRewriting.h"
#include "foundation/formats/url/URLResolution.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/formats/url/tests/URLTestText.h"
#include "foundation/text/charset/ICUResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

// The entries need not be invalid as URLs: plain relative paths such as "../../.." stand beside
// broken brackets, ports, escapes and non-ASCII bytes. A new entry runs through both loops below
// without further code.
const char* const malformed[] = {
    "",
    ":",
    "::",
    "://",
    "///",
    "////x",
    "?",
    "#",
    "?#",
    "#?",
    "@",
    "//@",
    "//@@",
    "//:",
    "//:@",
    "//[",
    "//]",
    "//[]",
    "//[:]:",
    "//[::1",
    "//::1]:80",
    "s://[::1]]:8",
    "s://h:99999999999/",
    "s://h:-1/",
    "s://h:+1/",
    "s://u@@h",
    "s:?:#:@[]",
    "s:/?//",
    "s://h/..",
    "s://h/../../..",
    "../../..",
    "./.",
    "/..",
    "s:..",
    "%",
    "%%",
    "%%%",
    "%4",
    "%zz",
    "%4z",
    "%%41",
    "a%",
    "s://h/%2e%2e/%2E",
    "s://%zz/%",
    "s://h?%#%",
    "s:%3a",
    "%3a:b",
    "a/b:c",
    "\x80",
    "s://\xc3\xa9/\xff",
    "s://h/\x01\x7f",
    "[::1]",
    "s://h/a b?c d#e f",
    "s:////",
    "s:///./..//",
    "//h:8/.//g",
    "s:a/../b?q",
    "mailto:a/../../b",
};

// Runs every operation on the text; returns the builder's text of the URL.
std::string Exercise(const std::string& text) {
    const URL url = MakeURL(text);
    const URLInfo info(url);
    // Swallows just these three error kinds; another one leaves Exercise and fails the test that
    // called it. Each operation gets its own call, so that an error in one does not keep the later
    // ones from running.
    const auto tolerate = [](auto call) {
        try {
            call();
        } catch (const InvalidURLInfoUse&) {
        } catch (const URLEncodedDataNonAscii&) {
        } catch (const UnsafeFileURLComponent&) {
        }
    };
    tolerate([&] { info.Scheme(); });
    tolerate([&] { info.SchemeSpecificPart().DecodedUText(); });
    tolerate([&] { info.Authority().DecodedUText(); });
    tolerate([&] { info.UserInfo(); });
    tolerate([&] { info.UnbracketedHost(); });
    tolerate([&] { info.Port(); });
    tolerate([&] { info.Query().DecodedUText(); });
    tolerate([&] { info.Fragment().DecodedUText(); });
    // Walks the path from its last component to its first, the direction the file URL code does
    // not use. An error in Path() or in a component also skips PopLastComponent, as they share one
    // call.
    tolerate([&] {
        const URLPath path = info.Path();
        for (URLPathLoop loop(path, URLPathLoop::AtEnd()); !loop.Done(); --loop)
            loop.Current().Name().DecodedUText();
        PopLastComponent(path);
    });
    tolerate([&] { UnixPlatform::ResolveFileURL(info); });
    // The text stands once on the left and once on the right of `+`, since the two sides play
    // different parts in resolution.
    tolerate([&] { MakeURL(text) + MakeURL("s://a/b/c?q"); });
    tolerate([&] { MakeURL("s://a/b/c?q") + MakeURL(text); });
    tolerate([&] { PercentEncodeURL(url); });
    EXPECT_TRUE(url == url) << text;
    EXPECT_FALSE(url < url) << text;
    // Stands outside `tolerate` because decoding has to accept whatever bytes it meets: a broken
    // escape is kept, not reported.
    PercentDecodeUTF8(url.UText());
    try {
        // Unlike Authority(), which drops a port it cannot read, the constructor throws for one,
        // so this error is an accepted answer here.
        return Str(URLBuilder(info).Finish());
    } catch (const InvalidPortNumber&) {
        // A marker, not a URL; the round-trip test compares with this exact text to pass over the
        // entry.
        return "(invalid port)";
    }
}

TEST(MalformedURLTest, EveryOperationAnswersOrRaisesAURLError) {
    for (const char* text : malformed)
        EXPECT_NO_THROW(Exercise(text)) << text;
}

TEST(MalformedURLTest, BuilderOutputReadsBackToTheSameURL) {
    for (const char* text : malformed) {
        // The comparison starts from the builder's first output and not from `text`, because the
        // first pass may normalise: dot segments go and some bytes get escaped. A second pass must
        // then change nothing more.
        const std::string once = Exercise(text);
        if (once == "(invalid port)") continue;
        const std::string twice = Str(URLBuilder(MakeURL(once)).Finish());
        EXPECT_EQ(twice, once) << text;
        EXPECT_TRUE(MakeURL(once) == MakeURL(twice)) << text;
    }
}

TEST(MalformedURLTest, MalformedEscapesStayAsTheyAre) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    // In "%%41" the first '%' is followed by "%4", which is no pair of digits, so it stays and
    // "%41" after it still decodes: "%A". "%-1" makes sure that a sign is not read as part of a
    // number.
    const Case cases[] = {
        {"%", "%"},     {"%%", "%%"}, {"%4", "%4"},         {"%zz", "%zz"},   {"%4z", "%4z"},
        {"%%41", "%A"}, {"a%", "a%"}, {"%g0%0g", "%g0%0g"}, {"%%%4", "%%%4"}, {"%-1", "%-1"},
    };
    for (const Case& c : cases) {
        const UStringRef<UTF8> text = EncodingCast<UStringRef<UTF8>>(c.text);
        EXPECT_EQ(Str(PercentDecodeUTF8(text).Ref()), c.decoded) << c.text;
        // The one-shot function and the encoded view must agree on broken escapes.
        EXPECT_EQ(Str(URLEncodedData(text).DecodedUText().Ref()), c.decoded) << c.text;
        EXPECT_TRUE(URLEncodedData(text) == URLEncodedData(text)) << c.text;
    }
}

} // namespace

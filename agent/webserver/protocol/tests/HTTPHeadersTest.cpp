// Header sets: names without regard to case in a fixed order, values in order, the override, the
// size bound, header text parsed into a set and written into a request receiver, and the readers
// of status lines and lengths.
#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPRequestReceiver.h"
#include "agent/webserver/protocol/HeaderText.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "testing/ScopedLocale.h"

#include "agent/webserver/protocol/tests/HeaderPairs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = HeaderPairs;

// The argument may be a temporary, as in the growth test below. It lives until the end of the full
// expression, which covers the Add call that uses the view.
UStringRef<UTF8> View(const std::string& text) {
    return StdToUTF8Ref(text);
}

// Restores the size bound when the test ends.
struct ScopedSizeLimit {
    // The bound is a static member shared by all header sets, so the old value is saved before the
    // new one is stored. Scopes may nest: an inner one puts back the outer one's bound, not the
    // default.
    explicit ScopedSizeLimit(std::uint32_t limit) : previous(HTTPHeaders::m_headersTotalSizeLimit) {
        HTTPHeaders::m_headersTotalSizeLimit = limit;
    }
    ~ScopedSizeLimit() { HTTPHeaders::m_headersTotalSizeLimit = previous; }
    std::uint32_t previous;
};

// Checks the strict ordering that a sorted set of names rests on: a prefix sorts before the longer
// name, and nothing is less than itself.
TEST(CaseInsensitiveStringTest, Order) {
    const auto less = [](const char* a, const char* b) {
        return CaseInsensitiveString(ConstData(ConstCString(a))) <
               CaseInsensitiveString(ConstData(ConstCString(b)));
    };
    EXPECT_TRUE(less("a", "B"));
    EXPECT_FALSE(less("B", "a"));
    EXPECT_TRUE(less("a", "ab"));
    EXPECT_TRUE(less("", "a"));
    EXPECT_FALSE(less("", ""));
    // Neither spelling is less than the other, which is what makes both the same key.
    EXPECT_FALSE(less("Accept", "ACCEPT"));
    EXPECT_FALSE(less("ACCEPT", "Accept"));
    // A plain byte comparison would put Z (0x5A) before x (0x78). With case ignored, z follows x.
    EXPECT_TRUE(less("Z", "x-y") == false && less("x-y", "Z"));
}

TEST(HTTPHeadersTest, OneNameUnderAnySpellingWithItsValuesInOrder) {
    HTTPHeaders headers;
    headers.Add(U8("Accept"), U8("text/html"));
    headers.Add(U8("ACCEPT"), U8("*/*"));
    headers.Add(U8("B"), U8("2"));
    headers.Add(U8("a"), U8("1"));
    headers.Add(U8("ab"), U8("3"));
    // The order comes from the names, not from the additions: ab precedes Accept because b sorts
    // before c. The second spelling, ACCEPT, joins the entry that exists, which keeps its first
    // spelling and its values in order of arrival.
    EXPECT_EQ(
        PairsOf(headers),
        (Pairs{{"a", "1"}, {"ab", "3"}, {"Accept", "text/html"}, {"Accept", "*/*"}, {"B", "2"}}));
    // With several values under a name, the first one added is returned.
    EXPECT_EQ(UTF8ToStd(headers.ValueOrEmpty(U8("accept"))), "text/html");
    EXPECT_EQ(UTF8ToStd(headers.ValueOrEmpty(U8("missing"))), "");
    const auto found = headers.find(U8("ACCEPT"));
    ASSERT_FALSE(found == headers.end());
    EXPECT_EQ(UTF8ToStd(found.Name()), "Accept");
    ASSERT_EQ(found.Values().size(), 2u);
    EXPECT_EQ(UTF8ToStd(found.Values()[1].Ref()), "*/*");
    EXPECT_TRUE(headers.find(U8("missing")) == headers.end());
    // The values of the end position can be read and are empty, so a caller may look at them
    // without testing for a match first.
    EXPECT_TRUE(headers.end().Values().empty());
    const HTTPHeaders empty;
    EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(HTTPHeadersTest, OverrideReplacesTheOtherSetsNamesOnly) {
    HTTPHeaders headers;
    headers.Add(U8("x-y"), U8("0"));
    headers.Add(U8("Z"), U8("3"));
    HTTPHeaders other;
    other.Add(U8("X-Y"), U8("1"));
    other.Add(U8("X-Y"), U8("2"));
    headers.OverrideWith(other);
    // The old value 0 is gone and both new values take its place, but the name keeps the spelling
    // it had in the target. Z isn't in the other set and stays.
    EXPECT_EQ(PairsOf(headers), (Pairs{{"x-y", "1"}, {"x-y", "2"}, {"Z", "3"}}));
}

TEST(HTTPHeadersTest, TheSizeBound) {
    EXPECT_EQ(HTTPHeaders::m_headersTotalSizeLimit, 65536u);
    ScopedSizeLimit limit(100);
    HTTPHeaders headers;
    const std::string name(60, 'n');
    const std::string value(50, 'v');
    try {
        headers.Add(View(name), View(value));
        ADD_FAILURE() << "110 bytes added under a bound of 100";
    } catch (const ExceptionPL& error) {
        EXPECT_EQ(UTF8ToStd(error.uwhat()),
                  "The maximun allowed size for HTTP headers has been reached.");
    }
    // The bound is checked before anything is stored, so a refused addition leaves the set as it
    // was: 60 + 50 = 110 bytes are over 100, and the estimate is still 0.
    EXPECT_TRUE(headers.empty());
    EXPECT_EQ(headers.EstimateHeapSize(), 0u);

    // A set beyond the bound (an override is not checked) takes nothing more.
    HTTPHeaders large;
    {
        // The wider bound holds only inside this block. After it the bound is 100 again, with a
        // set that is already larger.
        ScopedSizeLimit wide(1000000);
        large.Add(View(name), View(value));
    }
    HTTPHeaders target;
    target.OverrideWith(large);
    EXPECT_GT(target.EstimateHeapSize(), 100u);
    // Even an empty name and value are refused, because what the set already holds counts against
    // the bound.
    EXPECT_THROW(target.Add(U8(""), U8("")), ExceptionPL);

    // The bound itself is allowed: 100 bytes pass and 101 throw.
    EXPECT_NO_THROW(HTTPHeaders::CheckHeadersSizeLimit(std::string(100, 'x')));
    EXPECT_THROW(HTTPHeaders::CheckHeadersSizeLimit(std::string(101, 'x')), ExceptionPL);
}

TEST(HTTPHeadersTest, TheEstimateFollowsAdditions) {
    HTTPHeaders headers;
    std::uint64_t previous = 0;
    // Each round grows the set in both ways, with one more value under a name that exists and one
    // new name, and the estimate has to rise every time.
    for (int i = 0; i < 20; ++i) {
        headers.Add(U8("Name"), U8("value"));
        headers.Add(View("Other-" + std::to_string(i)), U8("v"));
        EXPECT_GT(headers.EstimateHeapSize(), previous);
        previous = headers.EstimateHeapSize();
    }
    HTTPHeaders copy;
    copy.OverrideWith(headers);
    EXPECT_EQ(copy.EstimateHeapSize() > 0, true);
}

TEST(HTTPHeadersTest, HeaderTextInEitherLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active());
        // The text covers the parser's cases: spaces before a value are dropped, a line that
        // starts with a tab continues the one before, and a line without a colon or an empty line
        // is skipped without ending the text. The last line counts although no line break follows
        // it.
        const HTTPHeaders headers(U8("Content-Type:  text/plain\r\n"
                                     "X-Folded: first\r\n"
                                     "\t second\r\n"
                                     "no colon here\r\n"
                                     "\r\n"
                                     "X-Caf\xc3\xa9: caf\xc3\xa9 \r\n"
                                     "content-type: again"));
        // Names come out in lower case, with the two bytes of the accented letter unchanged under
        // both locales. The fold becomes a single space, while the space at the end of a value is
        // kept.
        EXPECT_EQ(PairsOf(headers), (Pairs{{"content-type", "text/plain"},
                                           {"content-type", "again"},
                                           {"x-caf\xc3\xa9", "caf\xc3\xa9 "},
                                           {"x-folded", "first second"}}))
            << locale;
    }
}

// Writes the calls it gets as text, so that one string shows their order and nesting: a field
// reads name=<bytes>; with the angle brackets from the value's start and end and the semicolon
// from the field's end.
struct RecordingReceiver : HTTPRequestReceiver {
    struct Value : DataReceiver {
        std::string* into = nullptr;
        void Start() override { *into += "<"; }
        // Overriding this one overload hides the others of the base class, so the using
        // declaration below makes them callable again.
        void Receive(ConstData bytes) override {
            into->append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
        }
        void ReceiveEnd() override { *into += ">"; }
        using DataReceiver::Receive;
    };
    // One value object serves all the fields, so a field has to end before the next one starts.
    // Its target is set here, before the caller can send it anything.
    DataReceiver& StartField(const UStringRef<UTF8>& name) override {
        text += UTF8ToStd(name) + "=";
        value.into = &text;
        return value;
    }
    void EndField() override { text += ";"; }
    std::string text;
    Value value;
};

TEST(HTTPRequestReceiverTest, FieldsWrittenOneByOne) {
    RecordingReceiver receiver;
    PutEntireField(receiver, U8("x-a"), U8("1"));
    HTTPHeaders headers;
    headers.Add(U8("b"), U8("2"));
    headers.Add(U8("B"), U8("3"));
    PutAllFields(receiver, headers);
    // A name with two values is sent as two complete fields, both under the spelling stored first.
    EXPECT_EQ(receiver.text, "x-a=<1>;b=<2>;b=<3>;");
    RecordingReceiver fromText;
    PutAllFields(fromText, U8("Name: v\r\nOther:  w\r\n cont\r\n"));
    EXPECT_EQ(fromText.text, "name=<v>;other=<w cont>;");
    // The default receiver ignores everything.
    HTTPRequestReceiver ignoring;
    PutEntireField(ignoring, U8("x"), U8("y"));
    PutAllFields(ignoring, U8("x: y"));
}

TEST(HeaderTextTest, StatusLines) {
    EXPECT_EQ(ParseStatusCode(U8("http/1.1 404 x")), HTTP::NotFound);
    // Any run of spaces and tabs may stand between the version and the code.
    EXPECT_EQ(ParseStatusCode(U8("HTTP/1.0\t \t200 OK\r\n")), HTTP::OK);
    // The exception tells the failures apart: no status line at all, a word where the code should
    // be, or a number too large to hold.
    EXPECT_THROW(ParseStatusCode(U8("HTTP")), NoHTTPStatusCode);
    EXPECT_THROW(ParseStatusCode(U8("FTP/1.1 200 OK")), NoHTTPStatusCode);
    EXPECT_THROW(ParseStatusCode(U8("HTTP/1.1 OK")), NotANumeral);
    EXPECT_THROW(ParseStatusCode(U8("HTTP/1.1 99999999999")), NumeralTooLarge);
    // The phrase starts after all the spaces that follow the code and stops at the line break, so
    // the next header isn't part of it.
    EXPECT_EQ(UTF8ToStd(ParseReasonPhrase(U8("HTTP/1.1 404  Not Found\r\nX: y"))), "Not Found");
    EXPECT_EQ(UTF8ToStd(ParseReasonPhrase(U8("HTTP/1.1 200"))), "");
    // A line that isn't a status line gives an empty phrase, where the reader of the code throws.
    EXPECT_EQ(UTF8ToStd(ParseReasonPhrase(U8("HTP/1.1 200 OK"))), "");
    EXPECT_EQ(UTF8ToStd(StatusHeader(U8("HTTP/1.1 200 OK\r\nA: b"))), "HTTP/1.1 200 OK");
    // Without a line break the whole text is the status line and nothing is left for the headers.
    EXPECT_EQ(UTF8ToStd(StatusHeader(U8("no break"))), "no break");
    EXPECT_EQ(UTF8ToStd(NonStatusHeaders(U8("no break"))), "");
    const struct {
        const char* text;
        const char* rest;
    } breaks[] = {{"S\r\nA", "A"}, {"S\n\rA", "A"},   {"S\rA", "A"},
                  {"S\nA", "A"},   {"S\n\nA", "\nA"}, {"S\r\n", ""}};
    for (const auto& c : breaks)
        EXPECT_EQ(UTF8ToStd(NonStatusHeaders(EncodingCast<UStringRef<UTF8>>(c.text))), c.rest)
            << c.text;
}

TEST(HeaderTextTest, ContentLength) {
    HTTPHeaders headers;
    // A missing length reads as 0, the same as a length of zero.
    EXPECT_EQ(ContentLength(headers), 0u);
    headers.Add(U8("content-length"), U8("18446744073709551615"));
    // 2^64 - 1 is the largest value that fits, so the full unsigned range has to parse.
    EXPECT_EQ(ContentLength(headers), 18446744073709551615u);
    HTTPHeaders bad;
    bad.Add(U8("Content-Length"), U8("12a"));
    // Trailing characters make the whole value invalid; it isn't read as 12.
    EXPECT_THROW(ContentLength(bad), NotANumeral);
}

} // namespace

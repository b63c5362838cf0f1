// Tests of the JSON writer, the string escaper, the re-encoding of documents and the tree writer.
#include "foundation/formats/json/JSONWriter.h"

#include "foundation/formats/json/JSONEscaping.h"
#include "foundation/formats/json/JSONReceiverWriter.h"
#include "foundation/formats/json/JSONTreeWriter.h"
#include "foundation/formats/json/tests/JSONTestSupport.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The text that `write` produces with a writer over a string, as one document.
std::string Written(const std::function<void(JSONWriter&)>& write) {
    // The collector is declared before the writer that sends into it, so it outlives the writer.
    // It is read only after EndDocument, when the document is complete.
    UStringBuilder<UTF8> collector;
    JSONWriter writer(collector);
    writer.BeginDocument();
    write(writer);
    writer.EndDocument();
    return Str(collector.Ref());
}

std::string Recoded(const std::string& text) {
    return Str(RecodeJSON(View(text)));
}

TEST(JSONWriterTest, WritesCompactDocumentsWithCommasBetweenElementsOnly) {
    EXPECT_EQ(Written([](JSONWriter& w) {
                  // A comma belongs after a finished value but not between a key and its value, so
                  // the writer must tell the two positions apart.
                  w.BeginObject().AddKey(U8("a")).WriteInteger(1).AddKey(U8("b")).BeginArray();
                  w.WriteBool(true).WriteNull().EndArray().EndObject();
              }),
              "{\"a\":1,\"b\":[true,null]}");
    EXPECT_EQ(Written([](JSONWriter& w) {
                  // Closing a nested container counts as finishing a value, so even an empty [] is
                  // followed by a comma before the next element.
                  w.BeginArray().BeginArray().EndArray().BeginObject().EndObject();
                  w.BeginArray().WriteString(U8("x")).EndArray().WriteBool(false).EndArray();
              }),
              "[[],{},[\"x\"],false]");
    // The comma rule also holds at the top level, with no array around the values.
    EXPECT_EQ(Written([](JSONWriter& w) { w.WriteInteger(1).WriteInteger(2); }), "1,2");
}

TEST(JSONWriterTest, SerializesNamedStringMembers) {
    EXPECT_EQ(Written([](JSONWriter& w) {
                  w.BeginObject();
                  JSONSerialize(w, View("a"), View("x\"y"));
                  JSONSerialize(w, View("b"), View(""));
                  w.EndObject();
              }),
              "{\"a\":\"x\\\"y\",\"b\":\"\"}");
}

TEST(JSONWriterTest, WritesIntegersAtTheirLimits) {
    EXPECT_EQ(Written([](JSONWriter& w) {
                  // The smallest signed value has no positive counterpart in long long, so its
                  // digits cannot be had by simply negating it.
                  w.BeginArray().WriteInteger(std::numeric_limits<long long>::min());
                  w.WriteInteger(0).WriteUnsignedInteger(18446744073709551615ull);
                  // A NullOr that holds a value is written as a number, here the largest 32-bit
                  // one, and an empty one as null.
                  w.WriteIntegerOrNull(NullOr<std::uint32_t>(4294967295u));
                  w.WriteIntegerOrNull(NullOr<std::uint32_t>()).EndArray();
              }),
              "[-9223372036854775808,0,18446744073709551615,4294967295,null]");
}

TEST(JSONWriterTest, NumberTextsGetAZeroBeforeABarePoint) {
    // The zero goes after the sign, so -.25 becomes -0.25. Texts that already have a digit before
    // the point, or have no point, pass unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".25", "0.25"}, {"-.25", "-0.25"}, {"1e-07", "1e-07"}, {"2.5", "2.5"},
        {"10", "10"},    {"-0.5", "-0.5"},  {"+.5", "+0.5"},
    };
    for (const auto& [text, expected] : cases) {
        const USAsciiStringOfCapacity<24> number((ConstData(text)));
        EXPECT_EQ(Written([&](JSONWriter& w) { w.WriteFloatingPoint(number); }), expected);
    }
}

TEST(JSONWriterTest, FloatsAreWrittenInTheShortestFormThatReadsBackExactly) {
    // Whole values lose their point, so 1.0 becomes 1, and negative zero loses its sign. 5e-324
    // needs just one digit because no other double lies nearer to it.
    const std::vector<std::pair<double, std::string>> cases = {
        {2.5, "2.5"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {1e-20, "1e-20"},
        {1.5e300, "1.5e+300"},
        {123456.789, "123456.789"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {DBL_TRUE_MIN, "5e-324"},
        {123456789012345678.0, "123456789012345680"},
        {92233720277580103680.0, "9.22337202775801e+19"},
        {-18446744073709551616.0, "-1.8446744073709552e+19"},
    };
    for (const auto& [value, expected] : cases) {
        // Before C++20 a lambda may not capture a structured binding, hence the plain copy.
        const double written = value;
        const std::string text = Written([&](JSONWriter& w) { w.WriteFloatingPoint(written); });
        EXPECT_EQ(text, expected);
        const SharingPtr<JSONValue> back = Parse(text);
        // Text such as "1" or "0" parses to an integer node, where Get<JSONFloat> would throw, so
        // the kind decides how the value is read.
        const long double read = back->Kind() == JSONKind::Float ? Get<JSONFloat>(*back).Value()
                                                                 : Get<JSONInteger>(*back).Value();
        // The cast rounds back to double first. Where long double is wider, 0.1 read at that
        // precision differs from the double 0.1, and a direct comparison would fail.
        EXPECT_EQ(static_cast<double>(read), value) << text;
    }
}

TEST(JSONWriterTest, FloatsWithAToleranceShowTheDigitsItJustifies) {
    // Unlike the shortest form, this one keeps trailing zeros: a tolerance of 0.001 gives three
    // decimals, so 2.5 becomes 2.500 and 1.23456 rounds to 1.235.
    EXPECT_EQ(Written([](JSONWriter& w) { w.WriteFloatingPoint(2.5L, 0.001L); }), "2.500");
    EXPECT_EQ(Written([](JSONWriter& w) { w.WriteFloatingPoint(1.23456L, 0.001L); }), "1.235");
    EXPECT_EQ(Written([](JSONWriter& w) { w.WriteFloatingPoint(99.01L, 1.0L); }), "99.0");
}

TEST(JSONWriterTest, NonFiniteFloatsAreRefusedAndNothingIsWritten) {
    // The last value is finite as a long double but is refused like the others; where long double
    // is wider than double, it lies beyond double's range.
    const long double values[] = {
        std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::max()};
    for (const long double value : values) {
        // Written is no use here, because the collector has to be inspected after the throw while
        // the document is still open.
        UStringBuilder<UTF8> collector;
        JSONWriter writer(collector);
        writer.BeginDocument().BeginArray().WriteInteger(1);
        EXPECT_THROW(writer.WriteFloatingPoint(value), JSONNumberNotFinite);
        EXPECT_THROW(writer.WriteFloatingPoint(value, 0.001L), JSONNumberNotFinite);
        // The missing comma matters: the value is refused before its separator is sent, otherwise
        // the text would be "[1,".
        EXPECT_EQ(Str(collector.Ref()), "[1");
    }
}

TEST(JSONWriterTest, StringsAreEscaped) {
    // The apostrophe and the slash are escaped although JSON allows them bare, while the two UTF-8
    // bytes of the accented letter pass through unchanged.
    EXPECT_EQ(Written([](JSONWriter& w) { w.WriteString(View("\t'/\x01\xC3\xA9")); }),
              "\"\\t\\u0027\\u002f\\u0001\xC3\xA9\"");
    EXPECT_EQ(Written([](JSONWriter& w) { w.BeginObject().AddKey(U8("\"k\"")).WriteNull(); }),
              "{\"\\\"k\\\"\":null");
}

// The escape rules for every byte value.
TEST(WriteJSONStringTest, EachByteIsWrittenAsItselfOrItsEscape) {
    // Holds the short escapes, the printable characters that are escaped too, and a few control
    // bytes spelled out in full; the remaining control bytes are derived in the loop.
    const std::pair<int, std::string> named[] = {
        {0x08, "\\b"},     {0x09, "\\t"},     {0x0A, "\\n"},     {0x0C, "\\f"},
        {0x0D, "\\r"},     {0x22, "\\\""},    {0x5C, "\\\\"},    {0x00, "\\u0000"},
        {0x1F, "\\u001f"}, {0x27, "\\u0027"}, {0x2F, "\\u002f"}, {0x7F, "\\u007f"},
        {0x0B, "\\u000b"}};
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes from 0x80 up are not valid UTF-8 on their own, yet they are expected back
        // unchanged, so escaping works byte by byte without decoding.
        const std::string text(1, static_cast<char>(byte));
        std::string expected = text;
        for (const auto& [unsafe, escape] : named)
            if (unsafe == byte) expected = escape;
        if (byte < 0x20 && expected == text) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            expected = escape;
        }
        EXPECT_EQ(Str(EscapeJSON(View(text)).Ref()), expected) << "byte " << byte;
        // The predicate must agree with the escaper: a byte is unsafe exactly when its written
        // form differs from itself.
        EXPECT_EQ(UnsafeJSONCharacter()(static_cast<std::uint8_t>(byte)), expected != text);
    }
}

TEST(WriteJSONStringTest, SafeRunsAreSentWhole) {
    // Stores each Receive call as a separate piece, since the joined text would hide where one
    // call ended and the next began.
    struct Counter : UTextReceiver<UTF8> {
        std::vector<std::string> pieces;
        void Receive(ConstArrayOf<std::uint8_t> units) override {
            pieces.emplace_back(reinterpret_cast<const char*>(units.begin()), units.Count());
        }
    } counter;
    WriteJSONString(View("abc\ndef\"\"g"), counter);
    // Each safe run arrives in one call and each escape in its own. Between the two adjacent
    // quotes no empty piece is sent.
    EXPECT_EQ(counter.pieces, (std::vector<std::string>{"abc", "\\n", "def", "\\\"", "\\\"", "g"}));
}

TEST(EscapeJSONTest, EmptyAndSafeTextsStayAsTheyAre) {
    EXPECT_EQ(Str(EscapeJSON(U8("")).Ref()), "");
    EXPECT_EQ(Str(EscapeJSON(View("plain text \xE2\x82\xAC")).Ref()), "plain text \xE2\x82\xAC");
    EXPECT_EQ(Str(EscapeJavascriptString(View("it's")).Ref()), "it\\u0027s");
}

TEST(JSONWriterTest, StartStringEscapesWhatIsSentIntoTheOpenString) {
    EXPECT_EQ(Written([](JSONWriter& w) {
                  w.BeginArray().WriteInteger(1);
                  // StartString writes the separator and the opening quote, then returns a
                  // receiver that escapes whatever it is sent. The two pieces join into one
                  // string, and EndString has to follow before the next value.
                  UTextReceiver<UTF8>& content = w.StartString();
                  content.Start(UTF8{});
                  content.Receive(ConstArrayOf<std::uint8_t>(U8("a\"").begin(), U8("a\"").end()));
                  content.Receive(ConstArrayOf<std::uint8_t>(U8("/b").begin(), U8("/b").end()));
                  content.ReceiveEnd();
                  // A raw string still gets its comma but no quotes or escapes, so the caller must
                  // pass text that is already valid JSON.
                  w.EndString().WriteRawString(U8("{\"raw\":true}")).EndArray();
              }),
              "[1,\"a\\\"\\u002fb\",{\"raw\":true}]");
}

TEST(RecodeJSONTest, RewritesDocumentsInCanonicalForm) {
    // Repeated keys and their order survive here, unlike in a tree, where the last value wins and
    // keys are sorted. Numbers take the writer's form, so 1e5 becomes 1e+05 and -0 becomes 0. A
    // leading byte order mark is dropped, and a surrogate pair becomes one four-byte UTF-8
    // character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1.0, 2.50]", "[1,2.5]"},
        {" {\n \"a\" :\t[ 1 , true ]\r\n, \"b\" : null } ", "{\"a\":[1,true],\"b\":null}"},
        {"\xEF\xBB\xBF[\"a\\/b\", \"\\u0041\", \"x\ty\"]", "[\"a\\u002fb\",\"A\",\"x\\ty\"]"},
        {"{\"z\":1,\"a\":2,\"z\":3}", "{\"z\":1,\"a\":2,\"z\":3}"},
        {"[-0, 7e0, 1e5, 1E-2, 18446744073709551615]", "[0,7,1e+05,0.01,18446744073709551615]"},
        {"\"\\ud83d\\ude00\\u0001\"", "\"\xF0\x9F\x98\x80\\u0001\""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Recoded(text), expected) << text;
}

TEST(RecodeJSONTest, InvalidDocumentsThrow) {
    // Empty text counts as invalid too, and an array left open must throw even though all that
    // came before it was well formed.
    for (const char* text : {"", "[1,]", "{\"a\" 1}", "[1e5", "\"\\q\""})
        EXPECT_THROW(Recoded(text), InvalidJSON) << text;
}

TEST(JSONTreeWriterTest, WritesTreesWithMembersInKeyOrder) {
    // The keys are given as b, a and the empty key; the tree sorts them by bytes, so they are
    // written in the opposite order.
    const std::string text = "{\"b\":[1,-2,18446744073709551615,0.5,\"s\\n\",true,false,null],"
                             "\"a\":{},\"\":[[]]}";
    EXPECT_EQ(
        Str(JSONTreeToText(Parse(text))),
        "{\"\":[[]],\"a\":{},\"b\":[1,-2,18446744073709551615,0.5,\"s\\n\",true,false,null]}");
}

TEST(JSONTreeWriterTest, WrittenTreesReadBackEqual) {
    const std::string text = "[{\"k\":[0.1,1e-20,-3,\"\\u0000\",{\"x\":null}]},[],{}]";
    const SharingPtr<JSONValue> tree = Parse(text);
    // Trees are compared and not texts, because the writer may spell a value differently from the
    // input. The floats pass only if they read back exactly.
    EXPECT_TRUE(Parse(Str(JSONTreeToText(tree))) == tree);
}

TEST(JSONTreeWriterTest, ToleranceAppliesToFloats) {
    // The tolerance affects float nodes only, so the integer 7 gets no decimals.
    const std::string written =
        Written([](JSONWriter& w) { WriteJSONTree(w, Parse("[2.5,1.23456,7]"), 0.001L); });
    EXPECT_EQ(written, "[2.500,1.235,7]");
}

TEST(JSONTreeWriterTest, AHandleWithoutANodeCannotBeWritten) {
    EXPECT_THROW(JSONTreeToText(SharingPtr<JSONValue>()), UnknownJSONType);
    SharingPtr<JSONValue> array(new JSONArray);
    // The hole now sits below the root, so the check has to happen for each node reached and not
    // just for the handle passed in.
    array->AddValue(SharingPtr<JSONValue>());
    EXPECT_THROW(JSONTreeToText(array), UnknownJSONType);
}

TEST(JSONTreeWriterTest, WritesTreesFarDeeperThanTheStack) {
    constexpr std::size_t depth = kBeyondTheStack;
    // Each round adds an object and an array, so the tree is twice depth levels deep. The text is
    // already compact with one key per object, which is why the output must match it exactly.
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"k\":[";
    text += "0";
    for (std::size_t i = 0; i < depth; ++i)
        text += "]}";
    EXPECT_EQ(Str(JSONTreeToText(Parse(text))), text);
}

} // namespace

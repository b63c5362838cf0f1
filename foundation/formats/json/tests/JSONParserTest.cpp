// Tests of the JSON push parser and the tree builder: the events of documents fed whole and in
// pieces, numbers and their kinds, strings and escapes, malformed and truncated documents, deep
// nesting, and the trees that ParseJSONToTree builds.
#include "foundation/formats/json/JSONParser.h"

#include "foundation/formats/json/JSONValueMaker.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/json/tests/JSONTestSupport.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records events as a compact text. The pieces of a key or string are joined, so that texts
// split differently record alike; `pieces` counts the Receive calls.
class EventRecorder : public JSONReceiver {
public:
    // The transcript. Numbers end in ';' so that neighbours stay apart ("i1;i2;" is two integers,
    // "i12;" one), while true, false and null are single letters. The text of keys and strings
    // goes in as it is, so a ')' inside one would look like its end.
    std::string events;
    // Counts key pieces and string pieces together and is not reset between documents; EventsOf
    // makes a new recorder for each run, so its count belongs to that run.
    int pieces = 0;

    void BeginDocument() override { events += "<"; }
    void EndDocument() override { events += ">"; }
    void BeginObject() override { events += "{"; }
    void EndObject() override { events += "}"; }
    void BeginArray() override { events += "["; }
    void EndArray() override { events += "]"; }
    void BeginKey() override { events += "k("; }
    void EndKey() override { events += ")"; }
    void BeginString() override { events += "s("; }
    void EndString() override { events += ")"; }
    // One method serves keys and strings alike; the "k(" or "s(" written by the preceding Begin
    // call tells them apart. An empty string gives "s()" whether or not an empty piece arrives.
    void Receive(const UStringRef<UTF8>& piece) override {
        events += Str(piece);
        ++pieces;
    }
    // The prefix records the kind as well as the value: 5 reported as signed gives "i5;" and as
    // unsigned "u5;", so a number of the right value but the wrong kind fails the comparison.
    void ReceiveInteger(long long value) override { events += "i" + std::to_string(value) + ";"; }
    void ReceiveUnsignedInteger(unsigned long long value) override {
        events += "u" + std::to_string(value) + ";";
    }
    void ReceiveFloatingPoint(long double value) override {
        char text[64];
        // Seventeen significant digits tell any two doubles apart, which is why 3e-1 is expected
        // as 0.29999999999999999 and not as 0.3. The sign of a negative zero shows too ("f-0;").
        // The cast is needed because %g takes a double. The longest text of this form has 24
        // characters, so 64 bytes leave room for the prefix, the ';' and the terminator.
        std::snprintf(text, sizeof text, "f%.17g;", static_cast<double>(value));
        events += text;
    }
    void ReceiveBool(bool value) override { events += value ? "T" : "F"; }
    void ReceiveNull() override { events += "N"; }
};

// Makes exactly one Receive call for each call, so the caller decides where the input is cut.
// Empty `bytes` send an empty range, which the split at position 0 relies on.
void Feed(UTextReceiver<UTF8>& input, const std::string& bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    input.Receive(ConstArrayOf<std::uint8_t>(p, p + bytes.size()));
}

// The events of `text` fed in the given pieces.
std::string EventsOf(const std::vector<std::string>& pieces, int* receiveCalls = nullptr) {
    EventRecorder recorder;
    JSONParser parser;
    // Calling the parser with a receiver binds the two and yields the text input to feed. The
    // recorder is declared before the parser, so it is destroyed after it.
    UTextReceiver<UTF8>& input = parser(recorder);
    input.Start(UTF8{});
    for (const auto& piece : pieces)
        Feed(input, piece);
    // Needed for more than form: a bare number such as "1" could go on in a further piece ("12"),
    // so it is settled only here, and a document cut short is also found out here.
    input.ReceiveEnd();
    // Reached only when the whole document was accepted. When a call above throws, the caller's
    // counter keeps its old value and the events recorded so far are lost with the recorder.
    if (receiveCalls) *receiveCalls = recorder.pieces;
    return recorder.events;
}

std::string EventsOf(const std::string& text) {
    // The vector type is named because a bare {text} would also fit the std::string parameter of
    // this overload.
    return EventsOf(std::vector<std::string>{text});
}

// An empty text gives no pieces at all, so the parser then sees Start followed directly by
// ReceiveEnd.
std::vector<std::string> Bytewise(const std::string& text) {
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

// The three bytes of the UTF-8 byte order mark. One at the very start of a document is skipped
// without an event; a second one, or the first two bytes alone, make the document invalid.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A valid document and the transcript it must give, however it is cut.
struct EventCase {
    std::string text;
    std::string events;
};

const std::vector<EventCase>& EventCases() {
    // Some rules behind the expected texts: a number without fraction or exponent is an integer
    // ("-0" gives i0), while 1e5 is floating point; 9223372036854775808, one above the signed
    // maximum, becomes unsigned; both values of a repeated key are reported, since dropping one is
    // the tree builder's task; raw tabs, line breaks and bytes that are not UTF-8 pass through
    // strings unchanged. The transcript with a zero byte is built with its length, 6, because a
    // plain literal would end at that byte.
    static const std::vector<EventCase> cases = {
        {"1", "<i1;>"},
        {" \t\r\n1 \n", "<i1;>"},
        {"true", "<T>"},
        {"false", "<F>"},
        {"null", "<N>"},
        {"\"\"", "<s()>"},
        {"[]", "<[]>"},
        {"{}", "<{}>"},
        {kByteOrderMark + "{}", "<{}>"},
        {kByteOrderMark + "7", "<i7;>"},
        {"{\"a\":1,\"b\":[true,null],\"c\":{}}", "<{k(a)i1;k(b)[TN]k(c){}}>"},
        {" [ 1 , [ ] , { \"k\" : \"v\" } ] ", "<[i1;[]{k(k)s(v)}]>"},
        {"[-0,0,-1.5e-3,10.25,1e5,-2E3,0e0,1E+2,3e-1]",
         "<[i0;i0;f-0.0015;f10.25;f100000;f-2000;f0;f100;f0.29999999999999999;]>"},
        {"[9223372036854775807,9223372036854775808,18446744073709551615]",
         "<[i9223372036854775807;u9223372036854775808;u18446744073709551615;]>"},
        {"-9223372036854775808", "<i-9223372036854775808;>"},
        {"\"a\\\"b\\\\c\\/d\\be\\ff\\ng\\rh\\ti\"", "<s(a\"b\\c/d\be\ff\ng\rh\ti)>"},
        {"\"\\u0041\\u00e9\\u20AC\\ud83d\\ude00\"", "<s(A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80)>"},
        {std::string("\"\\u0000\"", 8), std::string("<s(\0)>", 6)},
        {"\"raw\ttab\nand line\"", "<s(raw\ttab\nand line)>"},
        {"\"\xFF\xFE not UTF-8\"", "<s(\xFF\xFE not UTF-8)>"},
        {"{\"k\":1,\"k\":2}", "<{k(k)i1;k(k)i2;}>"},
        {"[\"\\u00e9\\u00e9\"]", "<[s(\xC3\xA9\xC3\xA9)]>"},
    };
    return cases;
}

TEST(JSONParserTest, DocumentsGiveTheirEvents) {
    for (const auto& c : EventCases())
        EXPECT_EQ(EventsOf(c.text), c.events) << c.text;
}

TEST(JSONParserTest, ByteByByteInputGivesTheSameEventsAsWholeInput) {
    for (const auto& c : EventCases())
        EXPECT_EQ(EventsOf(Bytewise(c.text)), c.events) << c.text;
}

TEST(JSONParserTest, EverySplitIntoTwoPiecesGivesTheSameEvents) {
    for (const auto& c : EventCases()) {
        // The bounds include 0 and the full size, so one of the pieces can be empty. Two pieces
        // reach what single bytes do not: a token that starts in one piece and whose remainder
        // arrives together with the text after it.
        for (std::size_t at = 0; at <= c.text.size(); ++at) {
            const std::vector<std::string> pieces = {c.text.substr(0, at), c.text.substr(at)};
            EXPECT_EQ(EventsOf(pieces), c.events) << c.text << " split at " << at;
        }
    }
}

// (The first three bytes of a document wait for the byte-order-mark check, so the texts here
// start later.)
TEST(JSONParserTest, PlainStringBytesArriveAsWholeRuns) {
    // Overwritten by each EventsOf call, not added to, so the second expectation does not include
    // the first run's piece.
    int calls = 0;
    EXPECT_EQ(EventsOf({"   [\"" + std::string(1000, 'x') + "\"]"}, &calls),
              "<[s(" + std::string(1000, 'x') + ")]>");
    // The 1000 bytes between the quotes arrive in a single Receive call; a parser that handed them
    // on one at a time would give the same events but a count of 1000.
    EXPECT_EQ(calls, 1);
    EventsOf({"   \"ab\\ncd\""}, &calls);
    // The escape divides the run: "ab", the decoded line feed and "cd" make three pieces.
    EXPECT_EQ(calls, 3);
}

TEST(JSONParserTest, MalformedDocumentsThrowInvalidJSON) {
    // Literals are broken after \xBB, \x0B and \xA0 because a hexadecimal escape takes in every
    // hexadecimal digit that follows, so the "1" would become part of it. The lone zero byte needs
    // an explicit length, or the text would be empty. Integers outside the 64-bit ranges are
    // refused rather than turned into floating point: 18446744073709551616 is one above the
    // unsigned maximum. Vertical tab, form feed and the no-break space do not count as white
    // space.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "[1,]",
        "{\"a\":1,}",
        "{'a':1}",
        "[01]",
        "01",
        "-01",
        ".5",
        "-",
        "--1",
        "+1",
        "1.",
        "1.e5",
        "1e",
        "1e+",
        "1.5e",
        "tru",
        "nul l",
        "nulll",
        "True",
        "[1 2]",
        "1 2",
        "[1]]",
        "[",
        "{",
        "]",
        "}",
        "[,1]",
        "[1,,2]",
        "{,}",
        "{\"a\"}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{1:2}",
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"\\ude00\"",
        "\"\\ud83dx\"",
        "\"\\ud83d\\u0041\"",
        "\"\\ud83d\\n\"",
        "18446744073709551616",
        "-9223372036854775809",
        "99999999999999999999999999",
        "1.0e999",
        "-1e400",
        "NaN",
        "Infinity",
        "\xEF\xBB"
        "1",
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        std::string("\0", 1),
        "\x0B"
        "1",
        "[1]\x0C",
        "\xC2\xA0"
        "1",
    };
    // Three routes for each text: in one piece, byte by byte, and through the tree builder, which
    // must let the parser's error out instead of returning a partial tree.
    for (const auto& text : cases) {
        EXPECT_THROW(EventsOf(text), InvalidJSON) << text;
        EXPECT_THROW(EventsOf(Bytewise(text)), InvalidJSON) << text << " (byte by byte)";
        EXPECT_THROW(ParseJSONToTree(View(text)), InvalidJSON) << text;
    }
}

TEST(JSONParserTest, EveryTruncationOfADocumentIsInvalid) {
    // An object on purpose: it is complete only with its last brace, so each shorter prefix is
    // invalid. A bare number would not do, since "12" cut to "1" is still a document.
    const std::string document = kByteOrderMark +
                                 "{\"a\":[1,-2.5e3,true,false,null,\"x\\u00e9\\ud83d\\ude00\"],"
                                 "\"b\":{\"c\":[]},\"d\":0.125}";
    // Makes sure that the failures below come from the cut and not from a mistake in the document
    // itself.
    ASSERT_NO_THROW(EventsOf(document));
    // Starts at length 0, the empty document, and stops one byte before the full text. Lengths 1
    // and 2 cut through the byte order mark, and length 3 leaves the mark with nothing after it.
    for (std::size_t length = 0; length < document.size(); ++length) {
        const std::string prefix = document.substr(0, length);
        EXPECT_THROW(EventsOf(prefix), InvalidJSON) << "length " << length;
        EXPECT_THROW(EventsOf(Bytewise(prefix)), InvalidJSON) << "length " << length;
    }
}

TEST(JSONParserTest, NumberTextsLongerThan128BytesOverflow) {
    // "0." and 126 zeros make exactly 128 bytes, the longest number text accepted.
    const std::string longest = "0." + std::string(126, '0');
    EXPECT_EQ(EventsOf(longest), "<f0;>");
    // With 129 bytes the failure is DataOverflow, although the value would still be plain zero:
    // the limit is on the length of the text, not on the size of the number.
    EXPECT_THROW(EventsOf(longest + "0"), DataOverflow);
    // The same limit for a number inside an array that arrives one byte at a time; the added "1"
    // is its 129th byte.
    EXPECT_THROW(EventsOf(Bytewise("[" + longest + "1]")), DataOverflow);
}

// The outcome of parsing `pieces`: the events, or the kind of failure.
std::string OutcomeOf(const std::vector<std::string>& pieces) {
    // Clauses are tried in order, so an overflow is named before the InvalidJSON clause is
    // considered. Any other exception leaves the function and fails the test. For failures only
    // the kind is compared, not the events that came before.
    try {
        return EventsOf(pieces);
    } catch (const DataOverflow&) {
        return "overflow";
    } catch (const InvalidJSON&) {
        return "invalid";
    }
}

// Random number-like texts in arrays, well formed or not, short and near the length limit: whole
// input, byte by byte input and every split into two pieces give the same events or failure.
TEST(JSONParserTest, NumbersGiveTheSameOutcomeHoweverTheInputIsSplit) {
    // Pieces of numbers, joined without regard to grammar, so many results are malformed
    // ("1e-.5"). The long run of zeros, drawn several times, carries a text past the 128-byte
    // limit. "-" stands twice in the list and is drawn twice as often.
    const std::vector<std::string> parts = {"-",
                                            "0",
                                            "1",
                                            "9",
                                            "12",
                                            "00",
                                            ".",
                                            "e",
                                            "E",
                                            "+",
                                            "-",
                                            "5",
                                            "0000000000000000000000000000000"};
    // A fixed seed repeats the same texts on each run. The generator's sequence is laid down by
    // the C++ standard, and taking the remainder, instead of using a library distribution, keeps
    // the choices the same across standard libraries.
    std::mt19937 random(17);
    for (int round = 0; round < 400; ++round) {
        std::string number;
        const int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i)
            number += parts[random() % parts.size()];
        // What follows the number: a proper end, another element, white space, a stray letter, the
        // wrong bracket, or nothing at all, which leaves the array open.
        const char* after[] = {"]", ",1]", " ]", "x]", "}", ""};
        const std::string text = "[" + number + after[random() % 6];
        SCOPED_TRACE(text);
        // The outcome in one piece serves as the reference. Nothing here says whether it is right,
        // only that the cuts must not change it.
        const std::string whole = OutcomeOf({text});
        EXPECT_EQ(OutcomeOf(Bytewise(text)), whole);
        // Runs from 1 to one less than the size, so both pieces hold at least one byte.
        for (std::size_t at = 1; at < text.size(); ++at)
            EXPECT_EQ(OutcomeOf({text.substr(0, at), text.substr(at)}), whole) << "split at " << at;
    }
    for (const std::size_t length : {127, 128, 129}) {
        // "1." takes two of the bytes, so the number text is exactly `length` bytes long: 127 and
        // 128 are read, 129 overflows.
        const std::string number = "1." + std::string(length - 2, '5');
        const std::string whole = OutcomeOf({"[" + number + "]"});
        EXPECT_EQ(whole, length > 128 ? "overflow" : "<[f1.5555555555555556;]>");
        EXPECT_EQ(OutcomeOf(Bytewise("[" + number + "]")), whole);
    }
}

// Numbers at the edges of what is read straight from the input (18 and 19 digits, the integer
// limits, the ends of the double range, subnormals, long mantissas): read whole, where the input
// holds each number in one piece, they give the same events or failure as byte by byte.
TEST(JSONParserTest, NumbersAtTheEdgesOfTheirRangesReadAlikeWholeAndInPieces) {
    // The expected text is for the number alone in an array. Points worth knowing: every 18-digit
    // integer fits a signed 64-bit one, while 19 digits may not; 2e-324 is less than half the
    // smallest subnormal and rounds to 0; values too small become zero with their sign kept
    // ("-1e-400" gives f-0), while values too large are invalid; a zero mantissa stays 0 whatever
    // its exponent; and "-0" is the integer 0, whereas "-0.0e-0" keeps its sign as floating point.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"999999999999999999", "<[i999999999999999999;]>"},
        {"-999999999999999999", "<[i-999999999999999999;]>"},
        {"1000000000000000000", "<[i1000000000000000000;]>"},
        {"-1000000000000000000", "<[i-1000000000000000000;]>"},
        {"9223372036854775807", "<[i9223372036854775807;]>"},
        {"-9223372036854775808", "<[i-9223372036854775808;]>"},
        {"-9223372036854775809", "invalid"},
        {"18446744073709551615", "<[u18446744073709551615;]>"},
        {"18446744073709551616", "invalid"},
        {"-0", "<[i0;]>"},
        {"1.7976931348623157e308", "<[f1.7976931348623157e+308;]>"},
        {"-1.7976931348623157e308", "<[f-1.7976931348623157e+308;]>"},
        {"1.8e308", "invalid"},
        {"-1e309", "invalid"},
        {"4.9e-324", "<[f4.9406564584124654e-324;]>"},
        {"2e-324", "<[f0;]>"},
        {"-1e-400", "<[f-0;]>"},
        {"2.2250738585072011e-308", "<[f2.2250738585072009e-308;]>"},
        {"0e99999999999999999999", "<[f0;]>"},
        {"1e-99999999999999999999", "<[f0;]>"},
        {"1e99999999999999999999", "invalid"},
        {"0.30000000000000000000000000000000000001", "<[f0.29999999999999999;]>"},
        {"123456789012345678901234567890e-10", "<[f1.2345678901234567e+19;]>"},
        {"1E+2", "<[f100;]>"},
        {"-0.0e-0", "<[f-0;]>"},
    };
    for (const auto& [number, events] : cases) {
        // Changes the byte that ends the number, since the parser must stop at a bracket, a space
        // or a comma alike.
        for (const char* after : {"]", " ]", ",1]"}) {
            const std::string text = "[" + number + after;
            SCOPED_TRACE(text);
            const std::string whole = OutcomeOf({text});
            // The table's text fits this ending; with ",1]" a valid number would be followed by a
            // further "i1;". The other endings are checked only for agreement between whole and
            // bytewise input.
            if (std::string(after) == "]") {
                EXPECT_EQ(whole, events);
            }
            EXPECT_EQ(OutcomeOf(Bytewise(text)), whole);
        }
    }
}

// Objects and arrays whose keys, colons and values are read in one go while the input holds them:
// whitespace in every place, keys with escapes, empty keys and malformed members give the same
// events or failure whole, byte by byte and split anywhere into two pieces.
TEST(JSONParserTest, MembersAndElementsGiveTheSameOutcomeHoweverTheInputIsSplit) {
    // The key written "x\\" ends in an escaped backslash, so the quote after it does close the
    // key, although a backslash stands directly before it. An empty key is valid and shows as
    // "k()". The invalid cases break a member at each of its joints: no colon, no value, no comma,
    // no quotes, a comma too many, the end of input after the key or the colon, and closing
    // brackets that do not match.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"a\":1,\"b\":\"x\",\"c\":[2,{}],\"d\":{\"e\":null}}",
         "<{k(a)i1;k(b)s(x)k(c)[i2;{}]k(d){k(e)N}}>"},
        {" { \"a\" : 1 , \"\" :\t[ true , false ] ,\r\n\"z\":\n\"\"} ",
         "<{k(a)i1;k()[TF]k(z)s()}>"},
        {"{\"k\\\"ey\":1,\"\\u0041b\":2,\"x\\\\\":3}", "<{k(k\"ey)i1;k(Ab)i2;k(x\\)i3;}>"},
        {"[[],[1],[ 1 ,\"s\", [ [ ] ] ],{\"a\":[{\"b\":[]}]}]",
         "<[[][i1;][i1;s(s)[[]]]{k(a)[{k(b)[]}]}]>"},
        {"{\"a\" 1}", "invalid"},
        {"{\"a\":}", "invalid"},
        {"{\"a\":1,}", "invalid"},
        {"{\"a\":1 \"b\":2}", "invalid"},
        {"{,\"a\":1}", "invalid"},
        {"{\"a\"", "invalid"},
        {"{\"a\":", "invalid"},
        {"{a:1}", "invalid"},
        {"[1,]", "invalid"},
        {"[,1]", "invalid"},
        {"[1 2]", "invalid"},
        {"{\"a\":1}}", "invalid"},
        {"{\"a\":[1}", "invalid"},
    };
    for (const auto& [text, events] : cases) {
        SCOPED_TRACE(text);
        const std::string whole = OutcomeOf({text});
        // Unlike the random test, this one pins the outcome itself, so the comparisons below check
        // each cut against a known result.
        EXPECT_EQ(whole, events);
        EXPECT_EQ(OutcomeOf(Bytewise(text)), whole);
        for (std::size_t at = 1; at < text.size(); ++at)
            EXPECT_EQ(OutcomeOf({text.substr(0, at), text.substr(at)}), whole) << "split at " << at;
    }
}

// Checks the kind of node in the tree as well as its value, because Get refuses a node of another
// kind.
TEST(JSONParserTest, ValuesOfNumbersAndTheirKinds) {
    EXPECT_EQ(Get<JSONUnsignedInteger>(*Parse("9223372036854775808")).Value(),
              9223372036854775808ull);
    // There is no conversion between the integer kinds: the value is one above the signed maximum,
    // so its node is unsigned and asking for a signed one throws.
    EXPECT_THROW(Get<JSONInteger>(*Parse("9223372036854775808")), JSONTypeMismatch);
    EXPECT_EQ(Get<JSONInteger>(*Parse("9223372036854775807")).Value(), 9223372036854775807ll);
    EXPECT_EQ(Get<JSONInteger>(*Parse("-0")).Value(), 0);
    EXPECT_EQ(Get<JSONFloat>(*Parse("1e5")).Value(), 100000.0L);
    EXPECT_EQ(Get<JSONFloat>(*Parse("-2E3")).Value(), -2000.0L);
    // The number is read as a double and then widened. Where long double is more precise, the
    // literal 1.5e-3L would be a different value, hence the cast; 100000 and -2000 are exact in a
    // double and need none.
    EXPECT_EQ(Get<JSONFloat>(*Parse("1.5e-3")).Value(), static_cast<long double>(1.5e-3));
    EXPECT_EQ(Get<JSONFloat>(*Parse("1e-400")).Value(), 0.0L);
    const long double negativeZero = Get<JSONFloat>(*Parse("-0.0")).Value();
    EXPECT_EQ(negativeZero, 0.0L);
    // Needed beside the comparison above, since -0.0 == 0.0 holds and would not reveal a lost
    // sign.
    EXPECT_TRUE(std::signbit(negativeZero));
}

// One parser and one binding go through three documents: a complete one, one that fails and one
// started after the failure.
TEST(JSONParserTest, TheParserIsReusableAfterAnEndAndAfterAFreshStart) {
    EventRecorder recorder;
    JSONParser parser;
    UTextReceiver<UTF8>& input = parser(recorder);
    input.Start(UTF8{});
    Feed(input, "[1]");
    input.ReceiveEnd();
    input.Start(UTF8{});
    Feed(input, "[1,");
    EXPECT_THROW(Feed(input, "]"), InvalidJSON);
    // A failed parser stays failed: "2]" would have completed "[1,2]", but after the refused "]"
    // further input throws until the next Start, and so does the end.
    EXPECT_THROW(Feed(input, "2]"), InvalidJSON);
    EXPECT_THROW(input.ReceiveEnd(), InvalidJSON);
    // The recorder still holds the events of the first document and of the part of the second read
    // before its error; without this the comparison below would see them.
    recorder.events.clear();
    input.Start(UTF8{});
    Feed(input, "{\"a\":null}");
    input.ReceiveEnd();
    EXPECT_EQ(recorder.events, "<{k(a)N}>");
    // The end of a document also ends the started state, so feeding again needs a new Start. This
    // is a different error from that for bad JSON.
    EXPECT_THROW(Feed(input, "1"), JSONParserNotStarted);
}

// Two conditions in order: a receiver must be bound before Start, and Start must come before any
// input or end. Each has its own exception.
TEST(JSONParserTest, FeedingWithoutStartOrReceiverFails) {
    EventRecorder recorder;
    JSONParser parser;
    EXPECT_THROW(parser.Start(UTF8{}), StreamTargetNotSet);
    UTextReceiver<UTF8>& input = parser(recorder);
    EXPECT_THROW(Feed(input, "1"), JSONParserNotStarted);
    EXPECT_THROW(input.ReceiveEnd(), JSONParserNotStarted);
}

// The receiver's own exception reaches the caller of Receive unchanged, and the parser then counts
// the document as failed.
TEST(JSONParserTest, ExceptionsOfTheReceiverPassThroughAndStopTheParser) {
    struct Refuser : EventRecorder {
        void ReceiveBool(bool) override { throw CannotAddJSONValue(); }
    } refuser;
    JSONParser parser;
    UTextReceiver<UTF8>& input = parser(refuser);
    input.Start(UTF8{});
    EXPECT_THROW(Feed(input, "[1,true,2]"), CannotAddJSONValue);
    // The 1 was reported before the refusal; the 2 after it was not, though it came in the same
    // piece.
    EXPECT_EQ(refuser.events, "<[i1;");
    // The parser does not go on after the value that was refused: even the bracket that would
    // close the array is now an error of the parser, not of the receiver.
    EXPECT_THROW(Feed(input, "]"), InvalidJSON);
}

// Depth 2 gives "[[]]": the innermost array is empty, and each of the others holds just one
// element.
std::string DeepArray(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JSONParserTest, AnArrayNestedTenThousandDeepGivesItsEvents) {
    constexpr std::size_t depth = 10000;
    // The recorder writes arrays with the same brackets as JSON, so the expected events are the
    // document itself between "<" and ">".
    EXPECT_EQ(EventsOf(DeepArray(depth)), "<" + DeepArray(depth) + ">");
}

// Deep enough that any recursion in building, comparing, writing or destroying a tree would
// overrun the call stack.
TEST(JSONParserTest, TreesOfDeeplyNestedDocumentsNeedNoRecursion) {
    for (std::size_t depth : {std::size_t{10000}, kBeyondTheStack}) {
        SharingPtr<JSONValue> tree = Parse(DeepArray(depth));
        // A plain pointer is enough for the walk down, because `tree` keeps the nodes alive
        // throughout.
        const JSONValue* node = tree.Get();
        std::size_t levels = 0;
        while (!Get<JSONArray>(*node).empty()) {
            node = Get<JSONArray>(*node)[0].Get();
            ++levels;
        }
        // The loop stops at the innermost, empty array without counting it: "[[]]" has depth 2 and
        // takes one step.
        EXPECT_EQ(levels, depth - 1);
        EXPECT_TRUE(tree == Parse(DeepArray(depth)));
        // The two trees differ only at the deepest level, so the comparison has to go all the way
        // down to find out. The temporary trees are destroyed at the end of each statement, which
        // covers deep destruction as well.
        EXPECT_FALSE(tree == Parse(DeepArray(depth - 1)));
    }
    std::string nestedObjects;
    // The same for objects: each level is the value of the one member "k", and the innermost value
    // is 1.
    for (std::size_t i = 0; i < kBeyondTheStack; ++i)
        nestedObjects += "{\"k\":";
    nestedObjects += "1" + std::string(kBeyondTheStack, '}');
    EXPECT_TRUE(Parse(nestedObjects) == Parse(nestedObjects));
}

TEST(JSONValueMakerTest, BuildsTreesWithKeysInByteOrderAndLastValuesWinning) {
    const SharingPtr<JSONValue> tree = Parse("{\"k\":1,\"b\":[true,\"x\"],\"k\":2,\"B\":null}");
    const JSONObject& object = Get<JSONObject>(*tree);
    // Four members are written but "k" comes twice, so three remain, and the later value, 2, is
    // the one kept.
    ASSERT_EQ(object.size(), 3u);
    auto member = object.begin();
    // Byte order puts capitals first: "B" is 0x42, "b" 0x62 and "k" 0x6B, regardless of the
    // sequence in the text.
    EXPECT_EQ(Str((member++)->first.Ref()), "B");
    EXPECT_EQ(Str((member++)->first.Ref()), "b");
    EXPECT_EQ(Str(member->first.Ref()), "k");
    EXPECT_EQ(Get<JSONInteger>(*member->second).Value(), 2);
    const JSONArray& array = Get<JSONArray>(*object.find(U8("b"))->second);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_TRUE(Get<JSONBool>(*array[0]).Value());
    EXPECT_EQ(Str(Get<JSONString>(*array[1]).Text()), "x");
    EXPECT_TRUE(Parse("true") == SharingPtr<JSONValue>(new JSONBool(true)));
}

// Objects of random members over keys that are prefixes of each other, differ in case or hold
// bytes above 127, some repeated: the tree holds the last value of each key, in byte order.
TEST(JSONValueMakerTest, RandomObjectsKeepTheLastValueOfEachKeyInByteOrder) {
    const std::vector<std::string> keys = {
        "", "a", "ab", "abc", "b", "B", "ba", "\xC3\xA9", "\xC3\xA9t\xC3\xA9", "a\xC3\xA9"};
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        // A std::map of std::string serves as the model: it compares characters as unsigned bytes,
        // so keys that begin with 0xC3 come after the ASCII ones, the order the tree must have.
        std::map<std::string, int> expected;
        std::string text = "{";
        // From 0 to 13 members over ten keys: 0 gives the empty object, and more than ten make a
        // repeat certain.
        const int count = static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i) {
            const std::string& key = keys[random() % keys.size()];
            if (i) text += ",";
            text += "\"" + key + "\":" + std::to_string(i);
            // The value is the member's position in the text, so it tells which of several equal
            // keys was kept; assigning again leaves the last one in the model.
            expected[key] = i;
        }
        text += "}";
        SCOPED_TRACE(text);
        const SharingPtr<JSONValue> tree = Parse(text);
        const JSONObject& object = Get<JSONObject>(*tree);
        // An assertion rather than an expectation, because the loop below steps both containers
        // together and would run past the end of a smaller object.
        ASSERT_EQ(object.size(), expected.size());
        auto member = object.begin();
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(Str(member->first.Ref()), key);
            EXPECT_EQ(Get<JSONInteger>(*member->second).Value(), value);
            ++member;
        }
    }
}

// Arrays of objects in a few shapes, as records come: the same keys in the same sequence, the
// same number of keys in another sequence or with other keys, repeated keys, and keys that run
// into each other ("ab" + "c" against "a" + "bc"). Each object holds its own last values.
TEST(JSONValueMakerTest, ObjectsOfRecurringShapesEachKeepTheirOwnMembers) {
    // "ab", "c", "x" and "a", "bc", "x" join to the same letters, so the builder may take shapes
    // as equal only when their keys also end at the same places. The shapes with "k" twice have
    // three members in the text but two in the tree.
    const std::vector<std::vector<std::string>> shapes = {
        {"id", "name", "score"}, {"score", "id", "name"}, {"ab", "c", "x"},
        {"a", "bc", "x"},        {"k", "b", "k"},         {"k", "k", "b"},
        {"name", "id"},          {"id", "name", "zed"},   {"", "\xC3\xA9", "e"}};
    std::mt19937 random(9);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::map<std::string, int>> expected;
        std::string text = "[";
        // Keeps counting across the whole array, so no two members share a value, and one that
        // strayed in from another record would show.
        int value = 0;
        for (int record = 0; record < 30; ++record) {
            const std::vector<std::string>& shape = shapes[random() % shapes.size()];
            std::map<std::string, int> members;
            text += record ? ",{" : "{";
            for (std::size_t i = 0; i < shape.size(); ++i) {
                text += (i ? ",\"" : "\"") + shape[i] + "\":" + std::to_string(++value);
                // A repeated key is written over, so for the shape "k", "b", "k" the model holds
                // the third value under "k".
                members[shape[i]] = value;
            }
            text += "}";
            expected.push_back(members);
        }
        text += "]";
        SCOPED_TRACE(text);
        const SharingPtr<JSONValue> tree = Parse(text);
        const JSONArray& array = Get<JSONArray>(*tree);
        ASSERT_EQ(array.size(), expected.size());
        for (std::size_t record = 0; record < expected.size(); ++record) {
            const JSONObject& object = Get<JSONObject>(*array[record]);
            ASSERT_EQ(object.size(), expected[record].size()) << "record " << record;
            auto member = object.begin();
            for (const auto& [key, number] : expected[record]) {
                EXPECT_EQ(Str(member->first.Ref()), key) << "record " << record;
                EXPECT_EQ(Get<JSONInteger>(*member->second).Value(), number);
                ++member;
            }
        }
    }
}

// Drives the builder directly, with sequences the parser would not produce. A refused call leaves
// the state as it was: the object begun here is still completed after several refusals.
TEST(JSONValueMakerTest, EventsThatDoNotFormADocumentAreRefused) {
    JSONValueMaker maker;
    EXPECT_THROW(maker.Result(), NoJSONValue);
    EXPECT_THROW(maker.EndArray(), NoJSONValue);
    maker.BeginObject();
    // Inside an object a value needs a key first.
    EXPECT_THROW(maker.ReceiveNull(), NoJSONValue);
    EXPECT_THROW(maker.EndArray(), NoJSONValue);
    // A key with no piece received between its begin and end is the empty key, not an error.
    maker.BeginKey();
    maker.EndKey();
    EXPECT_THROW(maker.EndKey(), NoJSONValue);
    // The key is still waiting for its value, so the object cannot close yet; the null below
    // supplies it.
    EXPECT_THROW(maker.EndObject(), NoJSONValue);
    maker.ReceiveNull();
    // Until the outermost container is closed there is no result, even though its only member is
    // complete.
    EXPECT_THROW(maker.Result(), NoJSONValue);
    maker.EndObject();
    EXPECT_TRUE(maker.Result() == Parse("{\"\":null}"));
    // A document holds one value, so a second one at the top level is refused until BeginDocument
    // starts afresh.
    EXPECT_THROW(maker.ReceiveInteger(1), CannotAddJSONValue);

    maker.BeginDocument();
    maker.BeginArray();
    EXPECT_THROW(maker.EndKey(), CannotAddJSONPair);
    maker.ReceiveUnsignedInteger(5);
    maker.EndArray();
    // The builder keeps the kind of the event: 5 sent as unsigned stays unsigned, although the
    // parser would report the text "5" as a signed integer.
    EXPECT_EQ(Get<JSONUnsignedInteger>(*Get<JSONArray>(*maker.Result())[0]).Value(), 5u);
}

// A document of `records` objects holding every kind of value, an empty string and a string of
// `longText` bytes, so that the builder's storage grows over several blocks.
std::string ManyKinds(int records, std::size_t longText) {
    std::string text = "[";
    for (int i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        text += "{\"s\":\"text " + n + "\",\"i\":-" + n + ",\"u\":18446744073709551615,\"f\":" + n +
                ".5,\"b\":true,\"z\":null,\"e\":\"\",\"a\":[" + n + ",{}]},";
    }
    // Each record ends in a comma, so the long string is what makes the array well formed. It is
    // also the last element, at index `records`.
    return text + "\"" + std::string(longText, 'L') + "\"]";
}

// Handles to single nodes must keep alive whatever those nodes need, after the root, the maker and
// the parser are gone.
TEST(JSONValueMakerTest, PartsOfATreeOutliveTheTreeAndTheMaker) {
    const std::string text = ManyKinds(3000, 200000);
    SharingPtr<JSONValue> record;
    SharingPtr<JSONValue> longString;
    SharingPtr<JSONValue> emptyString;
    {
        JSONValueMaker maker;
        JSONParser parser;
        UTextReceiver<UTF8>& input = parser(maker);
        input.Start(UTF8{});
        Feed(input, text);
        input.ReceiveEnd();
        const JSONArray& all = Get<JSONArray>(maker.Result());
        // From here three handles are kept: a record from the middle, the long string and an empty
        // string. When the block ends they are the only ones left to this document.
        record = all[1234];
        longString = all[all.size() - 1];
        emptyString = Get<JSONObject>(*all[7]).find(U8("e"))->second;
        // A second document from the same maker leaves the first one whole.
        input.Start(UTF8{});
        Feed(input, "[\"second\"]");
        input.ReceiveEnd();
        EXPECT_TRUE(maker.Result() == Parse("[\"second\"]"));
    }
    const JSONObject& object = Get<JSONObject>(*record);
    EXPECT_EQ(Str(Get<JSONString>(object.find(U8("s"))->second).Text()), "text 1234");
    EXPECT_EQ(Get<JSONInteger>(object.find(U8("i"))->second).Value(), -1234);
    EXPECT_EQ(Get<JSONUnsignedInteger>(object.find(U8("u"))->second).Value(),
              18446744073709551615ull);
    EXPECT_EQ(Get<JSONFloat>(object.find(U8("f"))->second).Value(), 1234.5L);
    // Compares the kept record with the same record of a fresh parse, so every member is checked,
    // including those not read singly above.
    EXPECT_TRUE(record == Get<JSONArray>(Parse(text))[1234]);
    EXPECT_EQ(Str(Get<JSONString>(longString).Text()), std::string(200000, 'L'));
    EXPECT_TRUE(Get<JSONString>(emptyString).Text().IsEmpty());
}

// Strings and keys that come in many pieces (escapes, small reads) and grow past the blocks the
// tree keeps its texts in, between values that take room of their own: each keeps all its bytes.
TEST(JSONValueMakerTest, StringsInManyPiecesKeepAllTheirBytes) {
    std::string text = "[";
    std::vector<std::string> expected;
    // Lengths from empty to several hundred thousand; the short one at the end checks that a small
    // string after a huge one is still stored correctly.
    for (std::size_t length : {0, 1, 5, 70, 3000, 70000, 600000, 3}) {
        std::string json;
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>('a' + i % 26);
            // Writes the JSON form while the next statement writes the decoded bytes, and both
            // must use the same conditions in the same order. Length 5 gives a, b, c, an escaped
            // backslash and e. At i = 38 both conditions hold (38 % 7 is 3 and 38 % 11 is 5), and
            // the backslash wins in both texts.
            json += i % 7 == 3 ? std::string("\\\\") : i % 11 == 5 ? "\\u00e9" : std::string(1, c);
            bytes += i % 7 == 3    ? std::string(1, '\\')
                     : i % 11 == 5 ? "\xC3\xA9"
                                   : std::string(1, c);
        }
        text += "{\"" + json + "\":\"" + json + "\",\"n\":" + std::to_string(length) + "},";
        expected.push_back(bytes);
    }
    // The final 1 follows the comma of the last record, which is why the array is expected to have
    // one element more than `expected`.
    text += "1]";
    for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, text.size()}) {
        JSONValueMaker maker;
        JSONParser parser;
        UTextReceiver<UTF8>& input = parser(maker);
        input.Start(UTF8{});
        // The last piece may be shorter, since substr stops at the end of the text.
        for (std::size_t at = 0; at < text.size(); at += piece)
            Feed(input, text.substr(at, piece));
        input.ReceiveEnd();
        const JSONArray& array = Get<JSONArray>(maker.Result());
        ASSERT_EQ(array.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const JSONObject& object = Get<JSONObject>(array[i]);
            ASSERT_EQ(object.size(), 2u) << i;
            // The generated key is empty or begins with 'a', so it sorts before "n" and is the
            // first member. Comparing inside EXPECT_TRUE keeps a failure from printing strings of
            // several hundred thousand bytes.
            EXPECT_TRUE(Str(object.begin()->first.Ref()) == expected[i]) << "key " << i;
            EXPECT_TRUE(Str(Get<JSONString>(object.begin()->second).Text()) == expected[i])
                << "string " << i << ", pieces of " << piece;
        }
    }
}

// Containers made apart, on the stack or the heap, may hold the last handles to parts of parsed
// trees (of one or of two documents): dropping them frees each document's storage once.
TEST(JSONValueMakerTest, ContainersMadeApartFreeTheLastPartsOfParsedTrees) {
    for (int order = 0; order < 2; ++order) {
        SharingPtr<JSONValue> one = Parse("[{\"a\":[1,2,{\"b\":\"x\"}]},\"y\",3]");
        SharingPtr<JSONValue> two = Parse("{\"c\":[true,null],\"d\":\"z\"}");
        JSONArray onStack;
        SharingPtr<JSONValue> onHeap(new JSONObject);
        // In the first round the stack array begins with a node made by hand, in the second with a
        // parsed one, so the container is taken apart starting from nodes of either origin.
        if (order == 0) onStack.AddValue(SharingPtr<JSONValue>(new JSONInteger(7)));
        onStack.AddValue(one);
        onStack.AddValue(Get<JSONObject>(two).find(U8("c"))->second);
        onHeap->AddPair(CopiedUString<UTF8>(U8("d")), Get<JSONObject>(two).find(U8("d"))->second);
        onHeap->AddPair(CopiedUString<UTF8>(U8("e")), Get<JSONArray>(one)[1]);
        // After the two resets the first document lives on through its root in `onStack`, and the
        // second only through two of its parts, "c" in one container and "d" in the other.
        one.Reset();
        two.Reset();
        EXPECT_EQ(Str(Get<JSONString>(Get<JSONObject>(onHeap).find(U8("e"))->second).Text()), "y");
        // Drops the heap container first; the stack array goes at the end of the round and takes
        // the remaining handles with it. There is nothing to compare at that point: a storage
        // freed twice or too early would show as a crash or in a memory checker.
        onHeap.Reset();
    }
}

// Parsed containers keep their children with the document; what is added to them later, new keys
// before, between and after the old ones, a value in place of an old one, elements past the end,
// lands in them as in containers made one by one, and outlives the rest of the document.
TEST(JSONValueMakerTest, ParsedContainersTakeNewMembersAndElements) {
    SharingPtr<JSONValue> tree = Parse("{\"b\":[1,2],\"d\":{\"k\":\"v\"},\"f\":[]}");
    SharingPtr<JSONValue> object = tree;
    SharingPtr<JSONValue> array = Get<JSONObject>(tree).find(U8("b"))->second;
    SharingPtr<JSONValue> empty = Get<JSONObject>(tree).find(U8("f"))->second;
    SharingPtr<JSONValue> inner = Get<JSONObject>(tree).find(U8("d"))->second;
    // The root stays alive through `object`, which refers to the same node.
    tree.Reset();
    // These fall before "b", between "b" and "d", between "d" and "f", and after "f", so each kind
    // of insertion position is used.
    for (const std::string key : {"a", "c", "e", "g"})
        object->AddPair(CopiedUString<UTF8>(View(key)),
                        SharingPtr<JSONValue>(new JSONString(View(key))));
    // Replaces the value of "d" in the object. `inner` still holds the former value, which is
    // changed on its own in the next statement and checked separately below.
    object->AddPair(CopiedUString<UTF8>(U8("d")), SharingPtr<JSONValue>(new JSONInteger(4)));
    inner->AddPair(CopiedUString<UTF8>(U8("k")), SharingPtr<JSONValue>(new JSONNull));
    for (int i = 3; i <= 40; ++i)
        array->AddValue(SharingPtr<JSONValue>(new JSONInteger(i)));
    // The array is now reachable from two places, as the value of "b" and as the element of "f",
    // so its 40 elements appear twice in the expected text.
    empty->AddValue(array);
    std::string elements = "1";
    for (int i = 2; i <= 40; ++i)
        elements += "," + std::to_string(i);
    const std::string expected = "{\"a\":\"a\",\"b\":[" + elements +
                                 "],\"c\":\"c\",\"d\":4,\"e\":\"e\",\"f\":[[" + elements +
                                 "]],\"g\":\"g\"}";
    EXPECT_TRUE(object == Parse(expected));
    EXPECT_TRUE(inner == Parse("{\"k\":null}"));
    object.Reset();
    // With the root gone, the array is held by its own handle and by `empty`; index 39 is the last
    // of the elements added later.
    EXPECT_EQ(Get<JSONInteger>(Get<JSONArray>(array)[39]).Value(), 40);
    EXPECT_EQ(Get<JSONArray>(empty).size(), 1u);
}

// A parsed container that is the last part of its document left, held by a container made apart
// behind a node of another origin, is taken apart with its document's storage still in place,
// also when its children are nodes from elsewhere put in place of its own.
TEST(JSONValueMakerTest, TheLastContainerOfADocumentIsTakenApartBeforeItsStorageIsFreed) {
    for (int depth = 0; depth < 3; ++depth) {
        SharingPtr<JSONValue> tree = Parse("{\"k\":1,\"l\":[1,[2,{\"m\":[3]}]],\"n\":\"s\"}");
        SharingPtr<JSONValue> part = tree;
        // Depth 0 keeps the root object, 1 the array under "l" and 2 the array inside that one.
        // Only the root is an object, so the replacement of "k" below happens at depth 0 alone.
        if (depth > 0) part = Get<JSONObject>(tree).find(U8("l"))->second;
        if (depth > 1) part = Get<JSONArray>(part)[1];
        if (part->IsObject())
            part->AddPair(CopiedUString<UTF8>(U8("k")), SharingPtr<JSONValue>(new JSONBool(true)));
        tree.Reset();
        SharingPtr<JSONValue> holder(new JSONArray);
        // The hand-made 7 and a part of another document stand before `part`, so the holder's
        // destruction meets nodes of other origins first.
        holder->AddValue(SharingPtr<JSONValue>(new JSONInteger(7)));
        holder->AddValue(Parse("[\"other\"]"));
        holder->AddValue(part);
        part.Reset();
        // The holder had the last handle to `part`, so this one call takes apart the remainder of
        // the document and frees its storage.
        holder.Reset();
    }
}

TEST(JSONValueMakerTest, NodesOfOneTreeDroppedOnManyThreadsAtOnceAreFreedOnce) {
    constexpr int threads = 8;
    for (int round = 0; round < 20; ++round) {
        SharingPtr<JSONValue> tree = Parse(ManyKinds(200, 5000));
        const JSONArray& all = Get<JSONArray>(tree);
        // Each thread holds a record, a string inside another record and the tree itself.
        std::vector<std::vector<SharingPtr<JSONValue>>> held(threads);
        for (int t = 0; t < threads; ++t) {
            // Thread t takes record t and a string from record 8 + t, so no two threads hold the
            // same record or string; the root is the one node they all share.
            held[t].push_back(all[t]);
            held[t].push_back(Get<JSONObject>(*all[threads + t]).find(U8("s"))->second);
            held[t].push_back(tree);
        }
        // Gives up this thread's handle, so that the last one is dropped in one of the threads
        // started below.
        tree.Reset();
        std::atomic<int> ready{0};
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            running.emplace_back([&, t] {
                ++ready;
                // Each thread waits here until all eight are running, so that the handles are
                // dropped as nearly together as possible.
                while (ready.load() < threads) {
                }
                // Each thread touches only its own vector, so the vectors need no lock; what they
                // share is the tree's nodes and storage. `t` is captured by value because the loop
                // goes on changing it.
                held[t].clear();
            });
        }
        // The threads use `held` and `ready` by reference, so they must be joined before these go
        // out of scope.
        for (std::thread& thread : running)
            thread.join();
    }
}

TEST(JSONStringTest, AStringMadeAloneKeepsItsOwnCopy) {
    std::string text = "made alone";
    const JSONString alone(View(text));
    SharingPtr<JSONValue> onHeap(new JSONString(View(text)));
    // The same length, so the characters are overwritten in place; a string node that merely
    // pointed at this buffer would now read "##########".
    text.assign(text.size(), '#');
    EXPECT_EQ(Str(alone.Text()), "made alone");
    EXPECT_EQ(Str(Get<JSONString>(onHeap).Text()), "made alone");
    EXPECT_TRUE(JSONString(View("")).Text().IsEmpty());
    EXPECT_TRUE(onHeap == Parse("\"made alone\""));
}

TEST(ParseJSONToTreeTest, ReadsDocumentsLongerThanOneReadFromAReader) {
    const std::string text = "{\"long\":\"" + std::string(5000, 'y') + "\",\"n\":[1,2,3]}";
    // With parentheses in place of the braces this line would declare a function that takes a
    // ConstData named `text`.
    ConstDataReader reader{ConstData(text)};
    const SharingPtr<JSONValue> tree = ParseJSONToTree(reader);
    EXPECT_EQ(
        Get<JSONString>(*Get<JSONObject>(*tree).find(U8("long"))->second).Text().SizeInUnits(),
        5000u);
    EXPECT_TRUE(tree == Parse(text));
}

TEST(ParseJSONToTreeTest, ReadsAFileWholeAndReportsMissingFilesAndBadDocuments) {
    const Testing::TemporaryFolder folder;
    const auto at = [&](const std::string& name) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child(name)));
    };
    const std::string text = "{\"caf\xc3\xa9\":[1,2.5,\"" + std::string(5000, 'y') + "\"]}";
    folder.WriteFile("good.json", text);
    EXPECT_TRUE(ParseJSONToTree(at("good.json")) == Parse(text));
    // The text stops after the colon, so the error comes when the end of the file is reached in
    // the middle of a member.
    folder.WriteFile("bad.json", "{\"a\":");
    EXPECT_THROW(ParseJSONToTree(at("bad.json")), InvalidJSON);
    // The file layer's own error comes through as it is, not turned into InvalidJSON, so a caller
    // can tell a missing file from a bad document.
    EXPECT_THROW(ParseJSONToTree(at("missing.json")), FileNotFoundError);
}

} // namespace

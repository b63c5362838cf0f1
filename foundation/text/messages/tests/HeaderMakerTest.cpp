// Header lines into fields: names, values, continuations, ignored lines, and malformed header
// blocks, which must never crash nor break the pairing of StartField and EndField.
#include "foundation/text/messages/HeaderMaker.h"

#include "foundation/text/messages/tests/MessageRecorder.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <algorithm>

using Events = std::vector<std::string>;

namespace {

// Parses `input` as header lines only, cut into pieces of `pieceSize` bytes (0: whole).
MessageRecorder ParseHeader(const std::string& input, std::size_t pieceSize = 0) {
    MessageRecorder recorder;
    HeaderMaker header(recorder);
    LineMaker lines(header);
    lines.Start();
    const std::size_t step = pieceSize ? pieceSize : std::max<std::size_t>(input.size(), 1);
    for (std::size_t from = 0; from < input.size(); from += step)
        lines.Receive(ConstData(std::string_view(input).substr(from, step)));
    lines.ReceiveEnd();
    return recorder;
}

} // namespace

struct HeaderCase {
    const char* name;
    std::string input;
    Events fields;

    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderMakerFields : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderMakerFields, GivesTheFields) {
    const HeaderCase& c = GetParam();
    EXPECT_EQ(ParseHeader(c.input).Fields(), c.fields);
    EXPECT_EQ(ParseHeader(c.input, 1).Fields(), c.fields) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderMakerFields,
    testing::Values(
        HeaderCase{"folded", "Subject: a\n  b\nX-Name:b c \n", {"subject=a b", "x-name=b c "}},
        HeaderCase{"foldedWithTab", "A: x\n\t\ty\n", {"a=x y"}},
        HeaderCase{"emptyValue", "Empty:\nB: 2\n", {"empty=", "b=2"}},
        HeaderCase{"onlyWhiteSpaceValue", "A: \t \n", {"a="}},
        HeaderCase{"namesAreLowerCased", "CONTENT-Type: Text/HTML\n", {"content-type=Text/HTML"}},
        HeaderCase{"sameNameTwice", "A: 1\na: 2\n", {"a=1", "a=2"}},
        HeaderCase{"colonInValue", "Time: 12:30:00\n", {"time=12:30:00"}},
        HeaderCase{"spaceInName", "X Y : z\n", {"x y =z"}},
        HeaderCase{"leadingWhiteSpaceLineIgnored", " lead: x\nB: 2\n", {"b=2"}},
        HeaderCase{"lineWithoutColonIgnored", "junk\n more\nC: 3\n", {"c=3"}},
        HeaderCase{"colonFirstIgnoredWithItsContinuation", ":x\n y\nD: 4\n", {"d=4"}},
        HeaderCase{"lineWithoutColonEndsTheFieldBefore", "A: 1\njunk\n more\n", {"a=1"}},
        HeaderCase{"emptyLineDoesNotEndHeader", "A: 1\n\nB: 2", {"a=1", "b=2"}},
        HeaderCase{"continuationOfEmptyValue", "A:\n  b\n", {"a= b"}},
        HeaderCase{"noLineBreakAtEnd", "A: 1", {"a=1"}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(HeaderMaker, NameOf60BytesIsReportedByItsFirst48LowerCased) {
    const std::string name = "ABCDEFGHIJ" + std::string(38, 'X') + "abcdefghijkl";
    ASSERT_EQ(name.size(), 60u);
    std::string expected = "abcdefghij" + std::string(38, 'x');
    EXPECT_EQ(ParseHeader(name + ": v\n").Fields(), (Events{expected + "=v"}));
    EXPECT_EQ(ParseHeader(name + ": v\n", 7).Fields(), (Events{expected + "=v"}));
}

TEST(HeaderMaker, FieldPositionsAreLineStartAndLineTextEnd) {
    EXPECT_EQ(ParseHeader("A: 1\nB: 2\n").events,
              (Events{"Field(0,a)", "ValueStart", "V:1", "ValueEnd", "EndField(4)", "Field(5,b)",
                      "ValueStart", "V:2", "ValueEnd", "EndField(9)"}));
}

TEST(HeaderMaker, EndWithoutLineBreakEndsTheFieldAtTheEnd) {
    const Events events = ParseHeader("A: 1\nB: 22").events;
    EXPECT_EQ(events.back(), "EndField(10)");
}

TEST(HeaderMaker, NeitherStartNorEndReachTheMessageReceiver) {
    for (const std::string& event : ParseHeader("A: 1\n").events) {
        EXPECT_FALSE(event.starts_with("Start(")) << event;
        EXPECT_FALSE(event.starts_with("End(")) << event;
    }
}

TEST(HeaderMaker, FieldWithoutReceiverThrowsStreamTargetNotSet) {
    HeaderMaker header;
    header.Start(0);
    EXPECT_THROW(header.Receive(ConstData("A: 1")), StreamTargetNotSet);
}

// Malformed header blocks: every StartField is ended exactly once before the next one, names
// are lower case and at most 48 bytes, values hold no line-break byte, and positions stay
// within the input and never go back.
class HeaderMakerMalformed : public testing::TestWithParam<std::string> {};

TEST_P(HeaderMakerMalformed, NeverBreaksTheFieldFrame) {
    const std::string& input = GetParam();
    for (std::size_t piece : {0, 1, 3}) {
        const Events events = ParseHeader(input, piece).events;
        bool open = false;
        std::uint64_t last = 0;
        for (const std::string& event : events) {
            const bool field = event.starts_with("Field(");
            const bool end = event.starts_with("EndField(");
            if (field || end) {
                const std::uint64_t at = std::stoull(event.substr(event.find('(') + 1));
                EXPECT_GE(at, last) << event;
                EXPECT_LE(at, input.size()) << event;
                last = at;
                EXPECT_NE(open, field) << event;
                open = field;
            }
            if (field) {
                const std::string name = event.substr(event.find(',') + 1);
                EXPECT_LE(name.size() - 1, HeaderMaker::nameCapacity);
                EXPECT_TRUE(std::none_of(name.begin(), name.end(),
                                         [](char c) { return c >= 'A' && c <= 'Z'; }));
            }
            if (event.starts_with("V:")) {
                EXPECT_EQ(event.find_first_of("\r\n"), std::string::npos) << event;
            }
        }
        EXPECT_FALSE(open);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderMakerMalformed,
    testing::Values(std::string(), std::string(":"), std::string(":::\n:::"), std::string("\t\t\t"),
                    std::string(" \n \n \n"), std::string("\r\r\n\n\r"),
                    std::string("A\0B: \0v\0\n", 9), std::string("\x80\xff: \xfe\n\xc3"),
                    std::string(5000, 'N') + ": long\n  " + std::string(5000, 'v'),
                    std::string("A:") + std::string(1000, ' '), std::string("A: 1\n\n\n\n B: 2"),
                    std::string("A: 1\n :\n\t:\nB"), std::string("A: 1\rB: 2\r\n\r\nC: 3")));

// RIDezeviHeaderHandler: where a named value is found and how it is cut, what a missing name
// leaves, and the base reading and the date beside the slots.
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const UStringRef<UTF8>& text) {
    return EncodingCast<std::string>(text);
}

TEST(RIDezeviHeaderHandlerTest, GetHeaderCutsTheValue) {
    struct Case {
        std::string text;
        std::string value; // "(kept)" when the earlier value must stay
    };
    const std::string name = "x-tarnel-ridezevi-status:";
    const Case cases[] = {
        {"http/1.0 200 ok\r\nx-tarnel-ridezevi-status: Success \r\nx-other: 1\r\n", "Success"},
        {"x-tarnel-ridezevi-status: \t two words\t\n", "two words"},
        // Found anywhere, not only at a line's start; the first occurrence counts.
        {"xx-tarnel-ridezevi-status: inner\r\nx-tarnel-ridezevi-status: later\r\n", "inner"},
        // One character after the name is skipped, whatever it is.
        {"x-tarnel-ridezevi-status:value", "alue"},
        {std::string("x-tarnel-ridezevi-status: before\0after", 38), "before"},
        {"x-tarnel-ridezevi-status: a\rb", "a"},
        {"x-tarnel-ridezevi-status:", ""},
        {"x-tarnel-ridezevi-status: ", ""},
        {"X-TARNEL-RIDEZEVI-STATUS: upper", "(kept)"},
        {"", "(kept)"},
        {"x-tarnel-ridezevi-statu", "(kept)"},
    };
    for (const Case& c : cases) {
        CopiedUString<UTF8> value(U8("earlier"));
        RIDezeviHeaderHandler::GetHeader(EncodingCast<UStringRef<UTF8>>(name), value,
                                         EncodingCast<UStringRef<UTF8>>(c.text));
        EXPECT_EQ(Text(value.Ref()), c.value == "(kept)" ? "earlier" : c.value) << c.text;
    }
}

// The head and then the body given to one handler: values of either survive, the later wins,
// and the base still reads the head.
TEST(RIDezeviHeaderHandlerTest, SlotsDateAndBaseFromHeadThenBody) {
    RIDezeviHeaderHandler handler(U8("Tarnel ZELClient"),
                                  {U8("x-one:"), U8("x-two:"), U8("x-three:")});
    handler.ProcessResponseHeader(U8("http/1.0 200 ok\r\ncontent-length: 12\r\n"
                                     "date: Fri, 18 Dec 2026 05:00:00 GMT\r\nx-one: 1\r\n"
                                     "x-two: head\r\n"));
    handler.ProcessResponseHeader(U8("x-two: body\nx-three: 3\n"));
    EXPECT_EQ(Text(handler.HeaderResult(1).Ref()), "1");
    EXPECT_EQ(Text(handler.HeaderResult2().Ref()), "body");
    EXPECT_EQ(Text(handler.HeaderResult3().Ref()), "3");
    EXPECT_EQ(Text(handler.HeaderResult(0).Ref()), "");
    EXPECT_EQ(Text(handler.HeaderResult(4).Ref()), "");
    EXPECT_EQ(Text(handler.DateValue().Ref()), "Fri, 18 Dec 2026 05:00:00 GMT");
    EXPECT_EQ(handler.httpStatus, 200);
    EXPECT_EQ(handler.contentLength, 12u);
}

} // namespace

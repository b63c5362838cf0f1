// Messages written back out through a CR LF flattener: single-line and folded fields, the empty
// line that ends the head, body lines, and an unbound writer.
#include "foundation/text/messages/MessageWriter.h"

#include "foundation/text/messages/MessageFields.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Written {
    std::string bytes;
    StringReceiver sink{bytes};
    LineFlattener flattener;
    MessageWriter writer{flattener(LineFlattener::crlf, sink)};
};

void WriteBody(MessageWriter& writer, const std::string& body) {
    LineReceiver& lines = writer.StartBody(0);
    LineMaker maker(lines);
    maker.Start();
    maker.Receive(ConstData(body));
    maker.ReceiveEnd();
}

} // namespace

TEST(MessageWriterTest, FieldsAndBodiesBecomeLines) {
    struct Case {
        const char* name;
        std::string value;
        std::string body;
        std::string expected;
    } cases[] = {
        {"Host", "example", "", "Host: example\r\n\r\n"},
        {"X-Two", "first\nsecond", "", "X-Two: first\r\n\tsecond\r\n\r\n"},
        {"X-Three", "a\r\nb\rc", "", "X-Three: a\r\n\tb\r\n\tc\r\n\r\n"},
        {"Empty", "", "", "Empty: \r\n\r\n"},
        {"Host", "example", "line 1\nline 2\n", "Host: example\r\n\r\nline 1\r\nline 2\r\n"},
    };
    for (const Case& c : cases) {
        Written w;
        w.writer.Start(0);
        PutEntireField(w.writer, c.name, ConstData(c.value));
        WriteBody(w.writer, c.body);
        w.writer.ReceiveEnd(0);
        EXPECT_EQ(w.bytes, c.expected) << c.name << " " << c.value;
    }
}

TEST(MessageWriterTest, SeveralFieldsKeepTheirOrder) {
    Written w;
    w.writer.Start(0);
    PutEntireField(w.writer, "Host", ConstData("example"));
    PutEntireField(w.writer, "Accept", ConstData("*/*"));
    w.writer.StartBody(0);
    w.writer.ReceiveEnd(0);
    EXPECT_EQ(w.bytes, "Host: example\r\nAccept: */*\r\n\r\n");
}

TEST(MessageWriterTest, AnUnboundWriterThrows) {
    MessageWriter writer;
    EXPECT_THROW(writer.Start(0), StreamTargetNotSet);
    EXPECT_THROW(writer.StartField(0, ConstData("Host")), StreamTargetNotSet);
}

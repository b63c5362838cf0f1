// The buffer filler: bytes through the filter into the caller's buffer, Start emptying it, the
// end of the stream letting go of buffer and filter, and a buffer too small for the bytes.
#include "foundation/text/streams/BufferFiller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Writes every byte twice.
class Doubling : public DataFilter {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer& out) override {
        while (!in.IsEmpty() && out.RoomSize() >= 2) {
            const std::uint8_t byte = in.Get();
            out.Put(byte);
            out.Put(byte);
        }
    }
};

std::string Text(const BufferMaster& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.Filled().begin()), buffer.FilledSize());
}

TEST(BufferFiller, FiltersIntoTheBufferAndStartEmptiesIt) {
    std::uint8_t storage[16];
    BufferMaster buffer{Data(storage, sizeof storage)};
    BufferFiller copying(buffer);
    copying.Start();
    copying.Receive(ConstData("abc"));
    copying.Receive(ConstData(""));
    copying.Receive(ConstData("de"));
    EXPECT_EQ(Text(buffer), "abcde");
    copying.Start();
    EXPECT_EQ(Text(buffer), "");

    Doubling doubling;
    BufferFiller filtering(buffer, doubling);
    StartReceiveAndEnd(filtering, ConstData("xy"));
    EXPECT_EQ(Text(buffer), "xxyy");
}

TEST(BufferFiller, AfterTheEndBytesAreAnError) {
    std::uint8_t storage[4];
    BufferMaster buffer{Data(storage, sizeof storage)};
    BufferFiller filler(buffer);
    filler.Start();
    filler.ReceiveEnd();
    EXPECT_THROW(filler.Receive(ConstData("a")), NullBufferFiller);
    filler.Start();
    EXPECT_THROW(filler.Receive(ConstData("a")), NullBufferFiller);
}

TEST(BufferFiller, BytesBeyondTheRoomAreAnOverflow) {
    std::uint8_t storage[4];
    BufferMaster buffer{Data(storage, sizeof storage)};
    BufferFiller filler(buffer);
    filler.Start();
    EXPECT_THROW(filler.Receive(ConstData("abcdef")), DataOverflow);
    EXPECT_EQ(Text(buffer), "abcd");
}

} // namespace

// The stored relay list: read whole into the caller's room, never cut.
#include "agent/net/relayselect/StoredRelayList.h"

#include "foundation/formats/serialise/SerialiseErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class StoredRelayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = ::testing::TempDir() + "relays-" + std::to_string(::getpid()) + ".dat";
    }
    void TearDown() override { std::remove(path.c_str()); }
    void Write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    FileLocation Location() const {
        const auto* begin = reinterpret_cast<const std::uint8_t*>(path.data());
        return FileLocation(UStringRef<UTF8>(begin, begin + path.size()));
    }
    std::string path;
};

std::vector<std::uint8_t> RelayListBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

TEST_F(StoredRelayListTest, ReadsTheWholeFileIntoTheRoom) {
    // Larger than one read chunk.
    const std::vector<std::uint8_t> bytes = RelayListBytes(5000);
    Write(bytes);
    std::vector<std::uint8_t> storage(bytes.size());
    Buffer buffer(Data(storage.data(), static_cast<std::uint32_t>(storage.size())));
    GetZELAgentDNSReply(Location(), buffer);
    EXPECT_TRUE(buffer.IsFull());
    EXPECT_EQ(storage, bytes);
}

TEST_F(StoredRelayListTest, AFileLargerThanTheRoomIsRefusedNotCut) {
    Write(RelayListBytes(3000));
    std::vector<std::uint8_t> storage(2999);
    Buffer buffer(Data(storage.data(), static_cast<std::uint32_t>(storage.size())));
    EXPECT_THROW(GetZELAgentDNSReply(Location(), buffer), DataTooSmall);
    EXPECT_EQ(buffer.Cursor(), storage.data());
}

TEST_F(StoredRelayListTest, AMissingFileRaisesItsError) {
    std::vector<std::uint8_t> storage(16);
    Buffer buffer(Data(storage.data(), static_cast<std::uint32_t>(storage.size())));
    EXPECT_ANY_THROW(GetZELAgentDNSReply(Location(), buffer));
    EXPECT_EQ(buffer.Cursor(), storage.data());
}

} // namespace

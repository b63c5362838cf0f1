#include "agent/net/relayselect/StoredRelayList.h"

#include "foundation/formats/serialise/SerialiseErrors.h"
#include "foundation/io/fileutil/ReadFile.h"

namespace {

// Copies the file into the room; refuses bytes beyond it.
class StoredRelayListReceiver : public DataReceiver {
public:
    explicit StoredRelayListReceiver(Buffer room) : room_(room) {}

    void Start() override {}
    void Receive(ConstData bytes) override {
        if (bytes.Size() > room_.RoomSize()) throw DataTooSmall();
        room_ << bytes;
    }
    void ReceiveEnd() override {}

    std::uint32_t Filled(const Buffer& from) const {
        return static_cast<std::uint32_t>(room_.Cursor() - from.Cursor());
    }

private:
    Buffer room_;
};

} // namespace

void GetZELAgentDNSReply(const FileLocation& file, Buffer& buffer) {
    StoredRelayListReceiver receiver(buffer);
    ReadFile(file, receiver, 0, nullptr);
    buffer.Advance(receiver.Filled(buffer));
}

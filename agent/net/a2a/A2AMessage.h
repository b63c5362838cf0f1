// The bytes of the A2A channel to the companion agent: the 32-byte message header, the growable
// message buffer whose first 32 bytes are that header, the notice payload, the message ids and
// notice types. Both ends run on one computer, so every integer is in the host's byte order.
//
//   offset 0   total length as written (header included)
//          4   IV of the payload cipher (16 bytes)
//         20   magic 0xbf0770bf
//         24   sequence number
//         28   message id
//         32   payload
// Bytes 20 to the end are encrypted once a session is active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct _ipc_msg_header_t {
    std::uint32_t length;
    std::uint8_t iv[16];
    std::uint32_t magic;
    std::uint32_t sequence;
    std::uint32_t id;
};
static_assert(sizeof(_ipc_msg_header_t) == 32);

namespace A2A {

constexpr std::uint32_t headerMagic = 0xbf0770bf;
constexpr std::size_t headerSize = 32;
// Bytes 0 to 19 (length and IV) travel in clear; the rest is the cipher's.
constexpr std::size_t clearSize = 20;
constexpr std::size_t ivSize = 16;
// The header and the payload's code and data length.
constexpr std::size_t payloadHeadSize = 8;
// A quarantine notice: its mode and entry count, then at most 768 entries of 20 bytes.
constexpr std::size_t quarantineHeadSize = 8;
constexpr std::size_t quarantineEntrySize = 20;
constexpr std::uint32_t quarantineEntryLimit = 768;

enum MessageId : std::uint32_t {
    ChangeNotice = 1,
    SeedNotice = 2,
    HandshakeRequest = 3,
    HandshakeResponse = 4,
    QuarantineNotice = 5,
    QuarantineResponse = 6,
    SyncRemediationNotice = 9,
    SyncRemediationResponse = 10,
    Passthrough = 11,
    AsyncPassthrough = 12,
};

enum NoticeType : std::int32_t {
    ComputerNameChange = 1,
    RelaySelect = 2,
    ComputerIdChange = 3,
    PushNotification = 4,
    EdrAgentReset = 5,
};

} // namespace A2A

// A message: a byte array whose first 32 bytes are the header, the payload after them.
template <class Header, std::size_t HeaderSize>
class AutoBuffer {
public:
    // Reserves `capacity` bytes and starts with a zero header.
    explicit AutoBuffer(std::size_t capacity = HeaderSize) : bytes_(HeaderSize, 0) {
        bytes_.reserve(capacity < HeaderSize ? HeaderSize : capacity);
    }

    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    // The whole buffer as a vector; resizing it below the header is the caller's fault.
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

    void Append(const void* data, std::size_t size) {
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + size);
    }
    template <class T>
    void AppendValue(const T& value) {
        Append(&value, sizeof value);
    }

    // Header fields, read and written by their bytes (the buffer holds no Header object).
    std::uint32_t Word(std::size_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    void SetWord(std::size_t offset, std::uint32_t value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    std::uint32_t Magic() const { return Word(offsetof(Header, magic)); }
    std::uint32_t Sequence() const { return Word(offsetof(Header, sequence)); }
    std::uint32_t Id() const { return Word(offsetof(Header, id)); }
    void SetMagic(std::uint32_t value) { SetWord(offsetof(Header, magic), value); }
    void SetSequence(std::uint32_t value) { SetWord(offsetof(Header, sequence), value); }
    void SetId(std::uint32_t value) { SetWord(offsetof(Header, id), value); }

    const std::uint8_t* Payload() const { return bytes_.data() + HeaderSize; }
    std::size_t PayloadSize() const { return bytes_.size() - HeaderSize; }

private:
    std::vector<std::uint8_t> bytes_;
};

using A2AMessageBuffer = AutoBuffer<_ipc_msg_header_t, A2A::headerSize>;

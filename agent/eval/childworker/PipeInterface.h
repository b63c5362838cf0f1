// PipeInterface: the framing layer of the child-worker protocol, used by both ends. It reads and
// writes short text headers ("<name attr="value"/>", at most 256 bytes, no escaping) and raw data
// chunks over a pair of pipes, through a 5120-byte read buffer. A stop notifier lets another
// thread break a timed wait.
#pragma once

#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/FileDescriptor.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ChildWorker {

// Largest header, from '<' to '>' inclusive.
constexpr std::size_t cMaxHeaderSize = 256;
// Largest data chunk of a request or a response.
constexpr std::uint32_t cMaxChunkSize = 65536;

// Builds one header into a fixed buffer without allocating (so that a forked child may use it).
// Adding past 256 bytes marks the builder overflowed; what was built so far stays readable.
class HeaderBuilder {
public:
    explicit HeaderBuilder(std::string_view name);
    void addAttribute(std::string_view name, std::string_view value);
    // Appends "/>"; call once, after the last attribute.
    void close();

    bool overflowed() const { return overflowed_; }
    const char* data() const { return buffer_.data(); }
    std::size_t size() const { return size_; }

private:
    void put(std::string_view bytes);

    std::array<char, cMaxHeaderSize> buffer_{};
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

class PipeInterface {
public:
    class MsgHeader {
    public:
        using Attribute = std::pair<std::string, std::string>;

        MsgHeader() = default;
        explicit MsgHeader(std::string_view name) : name_(name) {}

        void clear();
        const std::string& getName() const { return name_; }
        void setName(std::string_view name) { name_ = name; }
        void addAttribute(std::string_view name, std::string_view value);
        void addAttribute(const void* nameBegin, const void* nameEnd, const void* valueBegin,
                          const void* valueEnd);
        const std::vector<Attribute>& attributes() const { return attributes_; }

    private:
        std::string name_;
        std::vector<Attribute> attributes_;
    };

    enum class BlockBehavior { Wait = 0, Poll = 1 };

    // Wakes a timed wait of this pipe interface from another thread. Once requested, every timed
    // or polled wait fails with SelectSyscallFailed until reset().
    class PipeInterfaceStopNotifier {
    public:
        explicit PipeInterfaceStopNotifier(WhichProcess side);
        void RequestStop();
        void reset();
        bool stopRequested() const { return stop_.load(); }
        int readEnd() const { return readEnd_.get(); }

    private:
        bool selfPipeReadable() const;

        WhichProcess side_;
        std::atomic<bool> stop_{false};
        FileDescriptor readEnd_;
        FileDescriptor writeEnd_;
    };

    explicit PipeInterface(WhichProcess side);
    // Takes ownership of both descriptors; the given objects are left empty.
    PipeInterface(WhichProcess side, FileDescriptor& input, FileDescriptor& output);
    PipeInterface(const PipeInterface&) = delete;
    PipeInterface& operator=(const PipeInterface&) = delete;

    // Exchanges the descriptors with the given ones, empties the read buffer and resets the stop
    // notifier.
    void init(FileDescriptor& input, FileDescriptor& output);
    // Closes both descriptors and empties the read buffer.
    void close();

    // Reads and parses one header; a time-out of 0 waits without limit. Bytes after the header
    // stay buffered. Raises NoMoreData at end of input before the header, Timeout on expiry,
    // ProtocolError for a malformed header.
    void read(MsgHeader& header, std::uint32_t timeoutMs);
    // Writes one header with a single write; ProtocolError when it exceeds 256 bytes.
    void write(const MsgHeader& header);
    // One raw write of all bytes; PipeClosed when the reader has gone, WriteSyscallFailed or
    // ShortWrite otherwise. Never raises SIGPIPE for the process.
    void write(std::size_t length, const void* bytes);
    // Copies up to `length` bytes; fewer only at end of input or, in Poll mode, when no more are
    // ready. Raises Timeout when a Wait with a time-out expires.
    std::size_t doRead(std::size_t length, void* buffer, BlockBehavior behavior,
                       std::uint32_t timeoutMs);

    PipeInterfaceStopNotifier& stopNotifier() { return stopNotifier_; }
    WhichProcess side() const { return side_; }
    int inputDescriptor() const { return input_.get(); }
    int outputDescriptor() const { return output_.get(); }

    // Parses header bytes (those between '<' and "/>") into `header`; ProtocolError with all the
    // bytes as debug information when they break the format.
    static void parse(WhichProcess side, std::string_view bytes, MsgHeader& header);

private:
    // Makes the buffer non-empty; false for end of input, or for no bytes in Poll mode.
    bool fillBuffer(BlockBehavior behavior, std::uint32_t timeoutMs);
    void waitReadable(BlockBehavior behavior, std::uint32_t timeoutMs, bool& readable);
    void consume(std::size_t count);
    std::string_view buffered() const;

    WhichProcess side_;
    PipeInterfaceStopNotifier stopNotifier_;
    FileDescriptor input_;
    FileDescriptor output_;
    std::array<std::uint8_t, 5120> buffer_{};
    std::uint32_t offset_ = 0;
    std::uint32_t count_ = 0;
    std::string headerBytes_;
};

} // namespace ChildWorker

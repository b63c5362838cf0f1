// ProcessAddressSpaceReader: bytes of another process's memory, read through its address-space
// file (/proc/<pid>/mem), behind a cache of fixed-size chunks replaced least recently used first.
// Addresses are 64-bit: this host's processes have 64-bit address spaces.
//
// Failures are the nested classes below; they carry no data.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

class ProcessAddressSpaceReader {
public:
    struct Error {
        virtual ~Error() = default;
    };
    struct UsageError : Error {};
    struct OperationNotPermitted : Error {};
    struct NoSuchProcess : Error {};
    struct ReadError : Error {};
    struct InternalError : Error {};
    struct MisalignedRead : Error {};

    // Whether a read may be served from the cache, or must read the target again and refresh
    // the chunk.
    enum DataSource { Cached = 0, Fresh = 1 };

    // 1024-byte chunks, 4 of them.
    ProcessAddressSpaceReader();
    explicit ProcessAddressSpaceReader(long pid);
    // Chunks of 1 << (shift % 32) bytes, `count` of them.
    ProcessAddressSpaceReader(unsigned shift, unsigned count);
    ProcessAddressSpaceReader(long pid, unsigned shift, unsigned count);
    ~ProcessAddressSpaceReader();
    ProcessAddressSpaceReader(const ProcessAddressSpaceReader&) = delete;
    ProcessAddressSpaceReader& operator=(const ProcessAddressSpaceReader&) = delete;

    // Opens the process's address space and empties the cache; the same process again changes
    // nothing. A negative id or a missing process is NoSuchProcess, a refusal
    // OperationNotPermitted; on failure the reader is unchanged.
    void attach(long pid);
    void detach();
    long attachedPid() const { return pid_; }

    // Copies `length` bytes at `address`. The address, the destination and the length must be
    // multiples of 4 (MisalignedRead); UsageError when detached; ReadError when the target's
    // memory cannot be read there.
    void read(std::uint64_t address, unsigned char* destination, unsigned length,
              DataSource source);
    // The byte at `address`, without any alignment rule.
    char readChar(std::uint64_t address, DataSource source);

    // Drops every cached chunk; the chunk holding `address`; the chunks that hold any byte of
    // the range.
    void invalidate();
    void invalidate(std::uint64_t address);
    void invalidate(std::uint64_t address, unsigned length);

    static void checkAlignment(std::uint64_t address, const unsigned char* destination,
                               unsigned length);

private:
    struct Chunk {
        std::vector<unsigned char> data;
        std::uint64_t address = 0;
        std::list<unsigned>::iterator position;
        bool inUse = false;
    };

    std::uint64_t ChunkStart(std::uint64_t address) const { return address & ~(chunkSize_ - 1); }
    Chunk& getChunk(std::uint64_t start, bool reload);
    Chunk* findChunk(std::uint64_t start);
    std::vector<unsigned char> readChunk(std::uint64_t start) const;
    void drop(Chunk& chunk);

    std::uint64_t chunkSize_;
    std::vector<Chunk> chunks_;
    // Indexes of the chunks in use, most recently used first.
    std::list<unsigned> recency_;
    int fd_ = -1;
    long pid_ = -1;
};

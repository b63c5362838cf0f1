// WorkFileWriter: the writing side of a resumable transfer. The bytes of the body go to the work
// file ("{n}_tmp") and the SHA-256 digest of every complete block of 10000 bytes goes to the
// chunk-hash file ("{n}_hash") as 64 lower-case hexadecimal characters. Pieces of the body are
// gathered into large blocks; while the next block fills, one thread of the writer writes a
// gathered block's bytes and another digests it at the same time, so that the receiving thread
// only copies and a block costs the longer of the write and the digest, not both. A body that
// fits in one gathered block (most files of a job) never starts those threads: the flush digests
// and writes it. A record is written only after the bytes it covers: a chunk-hash file never
// names a block that the work file does not hold yet, whenever the transfer stops.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorkFileWriter {
public:
    static constexpr std::uint64_t blockSize = 10000;
    static constexpr std::uint64_t recordSize = 64;
    // The size of a gathered block of the body.
    static constexpr std::size_t gatherSize = 1 << 20;

    // Writes the body from `offset` on (a multiple of the block size) into `content`, and the
    // records of its blocks into `records` from the record of the block at `offset`. Both paths
    // must stay open while the writer lives.
    WorkFileWriter(UnixPlatform::FileWritingPath& content, UnixPlatform::FileWritingPath& records,
                   std::uint64_t offset);
    // Drops what was not flushed.
    ~WorkFileWriter();
    WorkFileWriter(const WorkFileWriter&) = delete;
    WorkFileWriter& operator=(const WorkFileWriter&) = delete;

    // Takes the next piece of the body. Raises the failure of an earlier write; after a failure
    // nothing more is written.
    void Append(ConstData bytes);
    // Writes everything taken so far, records behind their bytes, and waits until it is written.
    // Raises the failure of any write.
    void Flush();
    // The bytes taken but not written yet.
    std::uint64_t Pending() const { return pending_.load(); }

private:
    // Gathers bytes, in room that grows to the gathered block's size as they come.
    void Gather(const std::uint8_t* bytes, std::size_t size);
    // Writes the gathered bytes on this thread; a failure is kept as the writing thread's is.
    void WriteHere();
    void HandOff();
    void ThrowFailure();
    void WaitIdle(std::unique_lock<std::mutex>& hold);
    // The two threads' loops over the handed blocks: one writes the bytes, the other digests them
    // and writes their records once the bytes are written.
    void WriteBytes();
    void WriteRecords();
    // Waits for the next handed block (true) or the stop (false).
    bool NextBlock(std::unique_lock<std::mutex>& hold, const bool& busy);
    // Keeps the first failure; nothing more is written after it.
    void Fail(std::exception_ptr failure);
    void Write(const std::vector<std::uint8_t>& block);
    void Digest(const std::uint8_t* bytes, std::size_t size);

    UnixPlatform::FileWriter content_, records_;
    // Used by the digesting thread only (or by the flush, before there is one).
    OpenSSLHashReceiver digest_;
    std::uint64_t inBlock_ = 0;
    std::string recordText_;

    std::vector<std::uint8_t> filling_, handed_;
    std::atomic<std::uint64_t> pending_{0};
    std::atomic<bool> failed_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    // The handed block's bytes, and its records, are still to be written.
    bool writing_ = false, digesting_ = false, stop_ = false;
    std::exception_ptr failure_;
    std::thread bytesThread_, recordsThread_;
};

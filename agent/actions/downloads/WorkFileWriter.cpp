// The work file and its block records, written by two threads of the writer in gathered blocks.
//
// Two blocks take turns: the receiving thread fills one while the threads of the writer take the
// other, one writing its bytes, the other digesting it; the block comes back to the receiving
// thread when both are done. The threads start with the first block handed off, so that a body
// shorter than a block costs neither a thread nor a second block; its flush writes it on the
// receiving thread. The records of the blocks of 10000 bytes that end in a gathered block are
// written only after its bytes, so that the records on disk always lag the bytes.
#include "agent/actions/downloads/WorkFileWriter.h"

#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"

#include <algorithm>

WorkFileWriter::WorkFileWriter(UnixPlatform::FileWritingPath& content,
                               UnixPlatform::FileWritingPath& records, std::uint64_t offset)
    : content_(content, offset), records_(records, recordSize + offset / blockSize * recordSize) {
    digest_(GetEVP_MD(nidSHA256));
    digest_.Start();
}

WorkFileWriter::~WorkFileWriter() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread* thread : {&bytesThread_, &recordsThread_})
        if (thread->joinable()) thread->join();
}

void WorkFileWriter::Append(ConstData bytes) {
    if (failed_.load()) ThrowFailure();
    const std::uint8_t* at = bytes.Start();
    std::size_t left = bytes.Size();
    while (left > 0) {
        const std::size_t room = gatherSize - filling_.size();
        const std::size_t taken = std::min(room, left);
        Gather(at, taken);
        pending_ += taken;
        at += taken;
        left -= taken;
        if (filling_.size() == gatherSize) HandOff();
    }
}

void WorkFileWriter::Gather(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t needed = filling_.size() + size;
    if (needed > filling_.capacity())
        filling_.reserve(std::min(gatherSize, std::max(needed, 2 * filling_.capacity())));
    filling_.insert(filling_.end(), bytes, bytes + size);
}

void WorkFileWriter::Flush() {
    if (!bytesThread_.joinable()) {
        WriteHere();
        return;
    }
    if (!filling_.empty()) HandOff();
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
}

void WorkFileWriter::WriteHere() {
    if (failure_) std::rethrow_exception(failure_);
    if (filling_.empty()) return;
    try {
        Write(filling_);
    } catch (...) {
        failure_ = std::current_exception();
        failed_ = true;
    }
    pending_ -= filling_.size();
    filling_.clear();
    if (failure_) std::rethrow_exception(failure_);
}

void WorkFileWriter::ThrowFailure() {
    std::unique_lock<std::mutex> hold(lock_);
    WaitIdle(hold);
}

void WorkFileWriter::WaitIdle(std::unique_lock<std::mutex>& hold) {
    changed_.wait(hold, [this] { return !writing_ && !digesting_; });
    if (failure_) std::rethrow_exception(failure_);
}

void WorkFileWriter::HandOff() {
    if (!bytesThread_.joinable()) {
        handed_.reserve(gatherSize);
        bytesThread_ = std::thread([this] { WriteBytes(); });
        recordsThread_ = std::thread([this] { WriteRecords(); });
    }
    {
        std::unique_lock<std::mutex> hold(lock_);
        WaitIdle(hold);
        filling_.swap(handed_);
        writing_ = digesting_ = true;
    }
    filling_.clear();
    changed_.notify_all();
}

bool WorkFileWriter::NextBlock(std::unique_lock<std::mutex>& hold, const bool& busy) {
    changed_.wait(hold, [&] { return busy || stop_; });
    return busy;
}

void WorkFileWriter::Fail(std::exception_ptr failure) {
    if (!failure_) failure_ = std::move(failure);
    failed_ = true;
}

void WorkFileWriter::WriteBytes() {
    std::unique_lock<std::mutex> hold(lock_);
    while (NextBlock(hold, writing_)) {
        const bool failedBefore = failure_ != nullptr;
        hold.unlock();
        std::exception_ptr failure;
        try {
            if (!failedBefore) content_ << ConstData(handed_.data(), handed_.size());
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        pending_ -= handed_.size();
        if (failure) Fail(failure);
        writing_ = false;
        changed_.notify_all();
    }
}

void WorkFileWriter::WriteRecords() {
    std::unique_lock<std::mutex> hold(lock_);
    while (NextBlock(hold, digesting_)) {
        hold.unlock();
        recordText_.clear();
        std::exception_ptr failure;
        try {
            Digest(handed_.data(), handed_.size());
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        // The records go only behind their bytes, and not at all when these were not written.
        changed_.wait(hold, [this] { return !writing_; });
        if (!failure && !failure_) {
            hold.unlock();
            try {
                records_ << ConstData(std::string_view(recordText_));
            } catch (...) {
                failure = std::current_exception();
            }
            hold.lock();
        }
        if (failure) Fail(failure);
        digesting_ = false;
        changed_.notify_all();
    }
}

void WorkFileWriter::Write(const std::vector<std::uint8_t>& block) {
    recordText_.clear();
    Digest(block.data(), block.size());
    content_ << ConstData(block.data(), block.size());
    records_ << ConstData(std::string_view(recordText_));
}

void WorkFileWriter::Digest(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const std::size_t taken =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize - inBlock_, size));
        digest_.Receive(ConstData(bytes, taken));
        bytes += taken;
        size -= taken;
        inBlock_ += taken;
        if (inBlock_ < blockSize) continue;
        digest_.ReceiveEnd();
        recordText_ += digest_.Value().AsHexString();
        digest_.Start();
        inBlock_ = 0;
    }
}

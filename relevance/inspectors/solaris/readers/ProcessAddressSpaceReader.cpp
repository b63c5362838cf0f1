// The chunk cache over the address-space file. A chunk is read whole with one positioned read;
// the recency list holds exactly the chunks in use, so the least recently used is its last.
#include "relevance/inspectors/solaris/readers/ProcessAddressSpaceReader.h"

#include "foundation/io/system/UnixProcFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

ProcessAddressSpaceReader::ProcessAddressSpaceReader() : ProcessAddressSpaceReader(10, 4) {}

ProcessAddressSpaceReader::ProcessAddressSpaceReader(long pid) : ProcessAddressSpaceReader() {
    attach(pid);
}

ProcessAddressSpaceReader::ProcessAddressSpaceReader(unsigned shift, unsigned count)
    : chunkSize_(std::uint64_t{1} << (shift % 32)), chunks_(count) {
    for (Chunk& chunk : chunks_)
        chunk.data.assign(chunkSize_, 0);
}

ProcessAddressSpaceReader::ProcessAddressSpaceReader(long pid, unsigned shift, unsigned count)
    : ProcessAddressSpaceReader(shift, count) {
    attach(pid);
}

ProcessAddressSpaceReader::~ProcessAddressSpaceReader() {
    if (fd_ >= 0) ::close(fd_);
}

void ProcessAddressSpaceReader::attach(long pid) {
    if (pid < 0 || pid > INT32_MAX) throw NoSuchProcess();
    if (pid == pid_) return;
    const std::string path = UnixPlatform::ProcessFilePath(static_cast<std::uint32_t>(pid), "mem");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (UnixPlatform::OpenFailure(errno) == UnixPlatform::ProcessFileStatus::notPermitted)
            throw OperationNotPermitted();
        throw NoSuchProcess();
    }
    invalidate();
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    pid_ = pid;
}

void ProcessAddressSpaceReader::detach() {
    invalidate();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pid_ = -1;
}

void ProcessAddressSpaceReader::checkAlignment(std::uint64_t address,
                                               const unsigned char* destination, unsigned length) {
    if (address % 4 != 0 || reinterpret_cast<std::uintptr_t>(destination) % 4 != 0 ||
        length % 4 != 0)
        throw MisalignedRead();
}

void ProcessAddressSpaceReader::read(std::uint64_t address, unsigned char* destination,
                                     unsigned length, DataSource source) {
    if (fd_ < 0) throw UsageError();
    checkAlignment(address, destination, length);
    if (length == 0) return;
    const std::uint64_t end = address + length;
    for (std::uint64_t start = ChunkStart(address); start < end; start += chunkSize_) {
        const Chunk& chunk = getChunk(start, source == Fresh);
        const std::uint64_t from = std::max(start, address);
        const std::uint64_t to = std::min(start + chunkSize_, end);
        std::memcpy(destination + (from - address), chunk.data.data() + (from - start),
                    static_cast<std::size_t>(to - from));
    }
}

char ProcessAddressSpaceReader::readChar(std::uint64_t address, DataSource source) {
    if (fd_ < 0) throw UsageError();
    const std::uint64_t start = ChunkStart(address);
    return static_cast<char>(getChunk(start, source == Fresh).data[address - start]);
}

void ProcessAddressSpaceReader::invalidate() {
    recency_.clear();
    for (Chunk& chunk : chunks_)
        chunk.inUse = false;
}

void ProcessAddressSpaceReader::invalidate(std::uint64_t address) {
    if (Chunk* chunk = findChunk(ChunkStart(address))) drop(*chunk);
}

void ProcessAddressSpaceReader::invalidate(std::uint64_t address, unsigned length) {
    if (length == 0) return;
    const std::uint64_t first = ChunkStart(address);
    const std::uint64_t last = ChunkStart(address + length - 1);
    for (Chunk& chunk : chunks_)
        if (chunk.inUse && chunk.address >= first && chunk.address <= last) drop(chunk);
}

void ProcessAddressSpaceReader::drop(Chunk& chunk) {
    recency_.erase(chunk.position);
    chunk.inUse = false;
}

ProcessAddressSpaceReader::Chunk* ProcessAddressSpaceReader::findChunk(std::uint64_t start) {
    for (const unsigned index : recency_) {
        if (index >= chunks_.size() || !chunks_[index].inUse) throw InternalError();
        if (chunks_[index].address == start) return &chunks_[index];
    }
    return nullptr;
}

std::vector<unsigned char> ProcessAddressSpaceReader::readChunk(std::uint64_t start) const {
    std::vector<unsigned char> data(chunkSize_);
    std::size_t filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::pread(fd_, data.data() + filled, data.size() - filled,
                                    static_cast<off_t>(start + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw ReadError();
        filled += static_cast<std::size_t>(got);
    }
    return data;
}

ProcessAddressSpaceReader::Chunk& ProcessAddressSpaceReader::getChunk(std::uint64_t start,
                                                                      bool reload) {
    Chunk* hit = findChunk(start);
    if (hit != nullptr && !reload) {
        recency_.splice(recency_.begin(), recency_, hit->position);
        return *hit;
    }
    std::vector<unsigned char> data = readChunk(start);
    Chunk* slot = hit;
    if (slot == nullptr && recency_.size() < chunks_.size()) {
        const auto free = std::find_if(chunks_.begin(), chunks_.end(),
                                       [](const Chunk& chunk) { return !chunk.inUse; });
        if (free == chunks_.end()) throw InternalError();
        slot = &*free;
        slot->position =
            recency_.insert(recency_.begin(), static_cast<unsigned>(free - chunks_.begin()));
        slot->inUse = true;
    } else {
        if (slot == nullptr) {
            if (recency_.empty()) throw InternalError();
            slot = &chunks_[recency_.back()];
        }
        recency_.splice(recency_.begin(), recency_, slot->position);
    }
    slot->address = start;
    slot->data.swap(data);
    return *slot;
}

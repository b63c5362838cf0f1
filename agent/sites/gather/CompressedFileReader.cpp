// Reading the compressed-file form: the header check, the 32768-byte input window, the
// decompression and the look-ahead that tells the end of the content.
#include "agent/sites/gather/CompressedFileReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills `range` from `source` or throws NoMoreData: the source's own exact read may report the
// end in its own terms (a file reader's end-of-file error).
void ReadHeaderBytes(DataReader& source, Data range) {
    Buffer window(range);
    while (!window.IsFull() && source.Unfinished())
        source >> window;
    if (!window.IsFull()) throw NoMoreData();
}

} // namespace

void CompressedFileReader::Start(DataReader& source) {
    source_ = &source;
    std::uint8_t header[compressedFileHeaderSize];
    ReadHeaderBytes(source, Data(header, 8));
    if (ConstData(header, 8) != CompressedFileSignature()) throw FileStartingBytesNotRecognized();
    ReadHeaderBytes(source, Data(header + 8, 4));
    byteCount_ += compressedFileHeaderSize;
    lookAheadStart_ = lookAheadEnd_ = 0;
    FillLookAhead();
}

void CompressedFileReader::Start(const UnixPlatform::FileReadingPath& path) {
    fileReader_.Start(path, 0);
    Start(fileReader_);
}

void CompressedFileReader::Reset() {
    byteCount_ = 0;
    source_->Reset();
    if (source_ != &fileReader_) fileReader_.Reset();
}

DataReader& CompressedFileReader::operator>>(Buffer& window) {
    if (limit_ != 0 && byteCount_ > limit_) throw UntrustedByteLimitExceeded();
    const std::uint32_t copied = std::min(window.RoomSize(), lookAheadEnd_ - lookAheadStart_);
    std::memcpy(window.Cursor(), lookAhead_.data() + lookAheadStart_, copied);
    window.Advance(copied);
    lookAheadStart_ += copied;
    Inflate(window);
    FillLookAhead();
    return *this;
}

void CompressedFileReader::FillLookAhead() {
    const std::uint32_t kept = lookAheadEnd_ - lookAheadStart_;
    std::memmove(lookAhead_.data(), lookAhead_.data() + lookAheadStart_, kept);
    lookAheadStart_ = 0;
    Buffer room(Data(lookAhead_.data() + kept, lookAhead_.data() + lookAhead_.size()));
    Inflate(room);
    lookAheadEnd_ = static_cast<std::uint32_t>(room.Cursor() - lookAhead_.data());
}

void CompressedFileReader::Inflate(Buffer& out) {
    while (!out.IsFull() && !decompressor_.Flushed()) {
        if (inputStart_ == inputEnd_ && !source_->Finished()) {
            Buffer refill(Data(input_.data(), input_.size()));
            *source_ >> refill;
            inputStart_ = 0;
            inputEnd_ = static_cast<std::uint32_t>(refill.Cursor() - input_.data());
        }
        std::uint8_t* const before = out.Cursor();
        if (inputStart_ != inputEnd_) {
            ConstBuffer window(ConstData(input_.data() + inputStart_, input_.data() + inputEnd_));
            decompressor_(window, out);
            inputStart_ = static_cast<std::uint32_t>(window.Cursor() - input_.data());
        }
        // With the source drained, a stream that has not ended is cut short: the finishing step
        // says so with zlib's error.
        if (inputStart_ == inputEnd_ && source_->Finished() && !decompressor_.Flushed() &&
            !out.IsFull())
            decompressor_.Flush(out);
        byteCount_ += static_cast<std::uint64_t>(out.Cursor() - before);
    }
}

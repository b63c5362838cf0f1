// Reading a section of a source reader, and rewinding to the section's own start.
#include "foundation/io/readers/SectionReader.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <array>

// Binding sets the source and the count of bytes left; each read lends the source a window cut to
// that count and then subtracts what arrived. Reset works only when a start was given at binding.
DataReader& SectionReader::operator()(DataReader& source, std::uint64_t size) {
    source_ = &source;
    size_ = left_ = size;
    start_.reset();
    return *this;
}

DataReader& SectionReader::operator()(DataReader& source, std::uint64_t size, std::uint64_t start) {
    (*this)(source, size);
    // Set after the call above, which clears it.
    start_ = start;
    return *this;
}

void SectionReader::Reset() {
    DataReader& source = Source();
    if (!start_) throw SectionCannotBeReset();
    source.Reset();
    std::array<std::uint8_t, 4096> scratch;
    // A start of 10000 is skipped in reads of 4096, 4096 and 1808 bytes.
    for (std::uint64_t skip = *start_; skip > 0;) {
        const std::uint64_t count = std::min<std::uint64_t>(skip, scratch.size());
        source >> Data(scratch.data(), static_cast<std::size_t>(count));
        skip -= count;
    }
    left_ = size_;
}

bool SectionReader::Finished() const {
    // With the count tested first, an unbound reader reports finished instead of throwing.
    return left_ == 0 || Source().Finished();
}

SectionReader& SectionReader::operator>>(Buffer& window) {
    DataReader& source = Source();
    const std::uint32_t room =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(window.RoomSize(), left_));
    Buffer limited(Data(window.Cursor(), window.Cursor() + room));
    source >> limited;
    // The caller's cursor has not moved yet, so the distance is what the source delivered.
    const std::uint32_t count = static_cast<std::uint32_t>(limited.Cursor() - window.Cursor());
    window.Advance(count);
    left_ -= count;
    return *this;
}

DataReader& SectionReader::Source() const {
    if (!source_) throw StreamTargetNotSet();
    return *source_;
}

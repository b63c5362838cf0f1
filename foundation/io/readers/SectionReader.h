// SectionReader: limits a DataReader to a section of its bytes, so that a container format can
// hand one embedded section to a consumer that reads until the end. The section reader does not
// own its source, which must outlive it.
//
//     SectionReader section;
//     Consume(section(archive, entrySize, entryOffset));
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReader.h"

#include <cstdint>
#include <optional>

// Reset was called on a section whose place in its source is not known.
class SectionCannotBeReset : public DebuggableException {};

class SectionReader : public DataReader {
public:
    SectionReader() = default;

    // The next `size` bytes of `source`, from where it stands now. Such a section cannot be read
    // again: Reset throws SectionCannotBeReset.
    DataReader& operator()(DataReader& source, std::uint64_t size);
    // The `size` bytes of `source` that begin `start` bytes after its beginning; the source stands
    // at `start` now. Reset goes back to `start`.
    DataReader& operator()(DataReader& source, std::uint64_t size, std::uint64_t start);

    // Back to the first byte of the section: the source is reset to its beginning and the bytes
    // before the section are skipped (the source's error when it is shorter).
    void Reset() override;
    // No bytes of the section are left, or the source has ended.
    bool Finished() const override;
    // Reads from the source into the window's free room, at most the bytes left of the section.
    // An unbound reader throws StreamTargetNotSet.
    SectionReader& operator>>(Buffer& window) override;
    using DataReader::operator>>;

    std::uint64_t Size() const noexcept { return size_; }
    std::uint64_t Left() const noexcept { return left_; }

private:
    DataReader& Source() const;

    DataReader* source_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t left_ = 0;
    std::optional<std::uint64_t> start_;
};

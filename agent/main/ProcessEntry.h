// ProcessEntry: one distinct executable path (or process name, when the path cannot be read) in
// the process table, with its instance counts and the application-usage statistics not yet
// saved to its ".stat" file (ProcessStatistics). Any user can start programs under paths of its
// choosing, so an entry holds its texts at their size: the path once, in a block of exactly its
// length, the identity as the path's last component, and no block at all for an empty version.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

// The usage of one program since its statistics were last written.
class ProcessStatistics {
public:
    // The first-seen value that means "not seen yet".
    static constexpr Instant unset = Instant(std::numeric_limits<std::int64_t>::max());

    // Forgets the unsaved usage; the last start survives when `keepRunning` is set (the program
    // is still running).
    void Reset(bool keepRunning);

    // The program is configured for summary tracking.
    bool tracked = false;
    std::uint32_t runCount = 0;
    Instant firstSeen = unset;
    // 0 means unset.
    Instant lastStart;
    Instant lastSeen;
    // Time during which at least one instance ran.
    TimeInterval totalRunTime;
};

// A UTF-8 text in a heap block of exactly its length; an empty text has no block.
class HeldText {
public:
    HeldText() noexcept = default;
    explicit HeldText(const UStringRef<UTF8>& text) { *this = text; }
    HeldText(HeldText&&) noexcept = default;
    HeldText& operator=(HeldText&&) noexcept = default;
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;
    ~HeldText() = default;

    // `text` may be a view of this text: the copy is made before the old block goes.
    HeldText& operator=(const UStringRef<UTF8>& text);

    // An empty text's view points at a unit of its own, never null, as other strings' do.
    UStringRef<UTF8> Ref() const noexcept {
        static constexpr std::uint8_t empty = 0;
        const std::uint8_t* begin = units_ ? units_.get() : &empty;
        return UStringRef<UTF8>(begin, begin + size_);
    }
    std::size_t SizeInUnits() const noexcept { return size_; }
    // What the block costs the heap: its length with the allocator's header, in the allocator's
    // steps; 0 for an empty text.
    std::size_t HeapBytes() const noexcept { return BlockBytes(size_); }
    // What a block of `length` bytes costs the heap: the system allocator's chunks have an
    // 8-byte header, come in 16-byte steps and are 32 bytes at least.
    static constexpr std::size_t BlockBytes(std::size_t length) noexcept {
        if (length == 0) return 0;
        const std::size_t chunk = (length + 8 + 15) & ~std::size_t{15};
        return chunk < 32 ? 32 : chunk;
    }

private:
    std::unique_ptr<std::uint8_t[]> units_;
    std::uint32_t size_ = 0;
};

class ProcessEntry {
public:
    ProcessEntry() = default;
    explicit ProcessEntry(const UStringRef<UTF8>& path);

    // The path after its last '/' or '\'; the whole path when it has neither.
    static UStringRef<UTF8> ComputeIdent(const UStringRef<UTF8>& path);

    // The table's key, compared byte for byte.
    UStringRef<UTF8> Path() const noexcept { return path_.Ref(); }
    // Names the program's ".stat" file: the path's last component (ComputeIdent).
    UStringRef<UTF8> Identity() const noexcept {
        const UStringRef<UTF8> path = path_.Ref();
        return UStringRef<UTF8>(path.begin() + identityOffset_, path.end());
    }
    // The executable's version text; this platform has none, so it is always empty, but it takes
    // part in every comparison and in the statistics records.
    UStringRef<UTF8> Version() const noexcept { return version_.Ref(); }
    void SetVersion(const UStringRef<UTF8>& version) { version_ = version; }
    // The hash of the path in the table's path index (EntryTextSet::HashOf), kept so that the
    // index is made anew without reading every path again.
    std::uint32_t PathHash() const noexcept { return pathHash_; }
    void SetPathHash(std::uint32_t hash) noexcept { pathHash_ = hash; }
    // What the entry's texts cost the heap beyond the entry itself.
    std::size_t TextBytes() const noexcept { return path_.HeapBytes() + version_.HeapBytes(); }

    // Of the executable; 0 when it cannot be found.
    Instant modificationTime;
    std::uint64_t size = 0;
    // The number of the last refresh pass that saw the program running: the table forgets the
    // entries of programs that ended longest ago first.
    std::uint64_t lastRunningPass = 0;
    // Instances running at the end of the previous pass, and seen in the current pass.
    std::uint32_t activeCount = 0;
    std::uint32_t passCount = 0;
    // 0 when the executable existed when the entry was made, 2 when it did not.
    std::uint32_t fileState = 0;
    // This pass: the statistics were summed into an earlier entry of the same program.
    bool merged = false;
    // The statistics must be written to the ".stat" file.
    bool dirty = false;
    ProcessStatistics statistics;

private:
    HeldText path_;
    HeldText version_;
    std::uint32_t identityOffset_ = 0;
    std::uint32_t pathHash_ = 0;
};

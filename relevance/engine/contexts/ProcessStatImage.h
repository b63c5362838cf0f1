// ProcessStatImage: the in-memory image of an application-usage statistics file, through which
// statistics are read, merged with the live process table and written. An 8-byte header (format
// version, record count) followed by room for ProcessEntryImage records, in host byte order. A
// record is laid out as the stored 88-byte record, with the reference to its path text in place
// of the stored path slot and reserved word. Images live in zero-filled raw memory (the usage
// inspectors hand in their own allocator), so every field is a plain value.
#pragma once

#include "foundation/text/strings/AutoUString.h"

#include <cstddef>
#include <cstdint>

class ProcessEntryImage {
public:
    std::uint32_t runCount;
    std::uint32_t reserved;
    // Instants and the duration, in microseconds (since 1970-01-01 00:00 UTC for instants).
    std::int64_t firstSeen;
    std::int64_t lastStart;
    std::int64_t lastSeen;
    std::int64_t totalRunTime;
    std::uint64_t size;
    // Padded with zero bytes; 32 bytes of text have no terminator.
    std::uint8_t version[32];
    // Owned by whoever owns the image; null when the record has no path.
    AutoUString<UTF8>* path;
};
static_assert(sizeof(ProcessEntryImage) == 88, "one stored record per image record");

class ProcessStatImage {
public:
    // Bytes of an image with room for `records` records.
    static constexpr std::size_t Bytes(std::size_t records) {
        return sizeof(ProcessStatImage) + records * sizeof(ProcessEntryImage);
    }

    ProcessEntryImage* Records() {
        return reinterpret_cast<ProcessEntryImage*>(reinterpret_cast<std::byte*>(this) +
                                                    sizeof(ProcessStatImage));
    }
    const ProcessEntryImage* Records() const {
        return reinterpret_cast<const ProcessEntryImage*>(reinterpret_cast<const std::byte*>(this) +
                                                          sizeof(ProcessStatImage));
    }

    std::uint32_t version;
    std::uint32_t count;
};
static_assert(sizeof(ProcessStatImage) == 8 && alignof(ProcessEntryImage) <= 8);

// Deletes the path texts of the first `records` records and nulls their references. Callers that
// receive an image from the process table (ProcessTable::GetAppUsage) free its paths with it.
void FreeProcessStatImagePaths(ProcessStatImage& image, std::uint32_t records);

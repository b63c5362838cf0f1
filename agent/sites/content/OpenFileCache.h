// OpenFileCache: the base of every content file record, keeping the file open between uses. Open
// and Close count uses; a file whose use count falls to 0 stays open on the free-open list for its
// next Open. At most maxOpen files are open: opening another closes the free file released longest
// ago. Files in use are never closed; when all are in use the count grows past the bound, and
// each file released while the count is above it is closed at once.
#pragma once

#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class OpenFileCache {
public:
    explicit OpenFileCache(const FileLocation& location);
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;
    // Closes the file when open; a failing close is logged.
    virtual ~OpenFileCache();

    // Opens the file when closed (the file layer's error when it cannot) and counts a use.
    void Open();
    // Ends a use; the file stays open.
    void Close();
    // Closes the file now; a failing close is logged and ignored.
    void RealClose();
    void ReOpen();
    bool IsOpen() const { return m_path.IsOpen(); }
    bool CanClose() const { return m_useCount == 0; }
    bool CanReOpen() const { return IsOpen() && m_useCount == 0; }

    const FileLocation& Location() const { return m_location; }
    // The open file; meaningful between Open and Close.
    FileReadingPath& ReadingPath() { return m_path; }

    // How many content files are open.
    static std::uint32_t OpenCount() { return s_openCount; }
    static constexpr std::uint32_t maxOpen = 8;

private:
    void CloseLogging(const char* what);
    void LinkFreeHead();
    void UnlinkFree();

    FileLocation m_location;
    FileReadingPath m_path;
    std::int32_t m_useCount = 0;
    // The free-open list: open files with use count 0, the most recently released at the head.
    OpenFileCache* m_freeNext = nullptr;
    OpenFileCache* m_freePrevious = nullptr;
    bool m_free = false;
    static inline std::uint32_t s_openCount = 0;
    static inline OpenFileCache* s_freeHead = nullptr;
    static inline OpenFileCache* s_freeTail = nullptr;
};

// One use of a content file for the span of a scope: Open on construction, Close on destruction.
class OpenFileUse {
public:
    explicit OpenFileUse(OpenFileCache& file) : m_file(file) { m_file.Open(); }
    ~OpenFileUse() { m_file.Close(); }
    OpenFileUse(const OpenFileUse&) = delete;
    OpenFileUse& operator=(const OpenFileUse&) = delete;

private:
    OpenFileCache& m_file;
};

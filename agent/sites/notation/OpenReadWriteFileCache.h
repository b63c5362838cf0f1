// OpenReadWriteFileCache: a file opened read-write on demand whose descriptor stays open while
// idle, for reuse. At most eight such descriptors are open in the process; opening one more
// closes the least recently released idle one. Every user pairs Open with Close around one read
// or write.
//
// When all eight open files are in use, a ninth still opens (the count goes above eight) and the
// count comes back down as idle files are closed by later opens.
#pragma once

#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class OpenReadWriteFileCache {
public:
    static constexpr std::uint32_t maximumOpen = 8;

    explicit OpenReadWriteFileCache(const FileLocation& location);
    OpenReadWriteFileCache(const OpenReadWriteFileCache&) = delete;
    OpenReadWriteFileCache& operator=(const OpenReadWriteFileCache&) = delete;
    ~OpenReadWriteFileCache();

    // One more use; opens the file (creating it when missing, making it writable when it is
    // read-only) when closed. A failing open throws its file error.
    void Open();
    // One use fewer; the last leaves the descriptor open and the file idle.
    void Close();
    // Closes the descriptor now.
    void RealClose();

    bool IsOpen() const { return m_path.IsOpen(); }
    int Descriptor() const { return m_path.Descriptor(); }
    const FileLocation& Location() const { return m_location; }
    const FileWritingPath& Path() const { return m_path; }

    static std::uint32_t OpenCount();

private:
    void AddToHeadOfFreeOpenList();
    void ExtractFromFreeOpenList();
    bool OnFreeOpenList() const;
    // Closes the descriptor; a failure is logged with `what` and otherwise ignored.
    void CloseDescriptor(const char* what);

    FileLocation m_location;
    FileWritingPath m_path;
    std::uint32_t m_useCount = 0;
    OpenReadWriteFileCache* m_next = nullptr;
    OpenReadWriteFileCache* m_previous = nullptr;
};

// The open-descriptor cache of notation files.
#include "agent/sites/notation/OpenReadWriteFileCache.h"

#include "agent/sites/content/ContentLog.h"
#include "foundation/io/fileerrors/FileIOError.h"

#include <sys/stat.h>

#include <string>

namespace {

// Keeps a process-wide count of open descriptors and a doubly linked list of idle files, with the
// most recently released at the head. A file is on that list only while it is open and its use
// count is zero. Open takes it off again or, at the limit, closes the file at the tail to make
// room. Close puts it back at the head when the last use ends.
OpenReadWriteFileCache* s_freeHead = nullptr;
OpenReadWriteFileCache* s_freeTail = nullptr;
std::uint32_t s_openCount = 0;

} // namespace

OpenReadWriteFileCache::OpenReadWriteFileCache(const FileLocation& location)
    : m_location(location) {}

OpenReadWriteFileCache::~OpenReadWriteFileCache() {
    if (IsOpen()) {
        // Does nothing for a file still in use, which is not on the list; an idle one must be
        // unlinked, or its neighbours would keep pointers to a destroyed object.
        ExtractFromFreeOpenList();
        CloseDescriptor("~OpenReadWriteFileCache - Close() failed");
    }
}

std::uint32_t OpenReadWriteFileCache::OpenCount() {
    return s_openCount;
}

void OpenReadWriteFileCache::Open() {
    if (!IsOpen()) {
        if (s_openCount >= maximumOpen && s_freeTail) {
            OpenReadWriteFileCache* idle = s_freeTail;
            idle->ExtractFromFreeOpenList();
            idle->CloseDescriptor("Open - Close() failed");
        }
        m_path.OpenExistingOrNew(m_location);
        // A read-only file left by someone else is made writable for the next opens.
        struct stat status {};
        if (::fstat(m_path.Descriptor(), &status) == 0 && (status.st_mode & S_IWUSR) == 0)
            ::fchmod(m_path.Descriptor(), status.st_mode | S_IWUSR);
        // Counted only once the open has succeeded, so an open that throws leaves both counts as
        // they were.
        ++s_openCount;
    } else if (m_useCount == 0) {
        ExtractFromFreeOpenList();
    }
    ++m_useCount;
}

void OpenReadWriteFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount == 0 && IsOpen()) AddToHeadOfFreeOpenList();
}

void OpenReadWriteFileCache::RealClose() {
    if (!IsOpen()) return;
    if (OnFreeOpenList()) ExtractFromFreeOpenList();
    CloseDescriptor("RealClose - Close() failed");
}

void OpenReadWriteFileCache::CloseDescriptor(const char* what) {
    // Lowered before the attempt, so a failing close still gives up its slot. Nothing may escape
    // from here, because the destructor calls it.
    if (s_openCount > 0) --s_openCount;
    std::string reason;
    try {
        m_path.Close();
        return;
    } catch (const FileIOError& error) {
        reason = error.what();
    } catch (...) {
        reason = "not FileIOError";
    }
    try {
        ContentLog::MakeEntry(std::string("OpenReadWriteFileCache::") + what + " (" + reason + ")");
    } catch (...) {
    }
}

bool OpenReadWriteFileCache::OnFreeOpenList() const {
    // A lone idle file has no neighbours, so only the head pointer tells that it is listed.
    return m_previous || m_next || s_freeHead == this;
}

void OpenReadWriteFileCache::AddToHeadOfFreeOpenList() {
    m_previous = nullptr;
    m_next = s_freeHead;
    if (s_freeHead) s_freeHead->m_previous = this;
    s_freeHead = this;
    if (!s_freeTail) s_freeTail = this;
}

void OpenReadWriteFileCache::ExtractFromFreeOpenList() {
    // For an unlisted file both links are null, and the unlinking below would reset head and tail
    // and so lose the whole list.
    if (!OnFreeOpenList()) return;
    (m_previous ? m_previous->m_next : s_freeHead) = m_next;
    (m_next ? m_next->m_previous : s_freeTail) = m_previous;
    m_next = nullptr;
    m_previous = nullptr;
}

// Opening and closing content files through their use counts.
#include "agent/sites/content/OpenFileCache.h"

#include "agent/sites/content/ContentLog.h"
#include "foundation/io/fileerrors/FileIOError.h"

#include <string>

OpenFileCache::OpenFileCache(const FileLocation& location) : m_location(location) {}

OpenFileCache::~OpenFileCache() {
    if (IsOpen()) CloseLogging("~OpenFileCache - Close() failed");
}

void OpenFileCache::Open() {
    if (!IsOpen()) {
        if (s_openCount >= maxOpen && s_freeTail != nullptr)
            s_freeTail->CloseLogging("RealClose - Close() failed");
        m_path.OpenExisting(m_location, true);
        ++s_openCount;
    } else if (m_free) {
        UnlinkFree();
    }
    ++m_useCount;
}

void OpenFileCache::Close() {
    if (m_useCount == 0) return;
    if (--m_useCount > 0 || !IsOpen()) return;
    // Released while more files are open than the bound allows (all were in use): shrink back.
    if (s_openCount > maxOpen)
        CloseLogging("RealClose - Close() failed");
    else
        LinkFreeHead();
}

void OpenFileCache::LinkFreeHead() {
    m_freePrevious = nullptr;
    m_freeNext = s_freeHead;
    if (s_freeHead != nullptr)
        s_freeHead->m_freePrevious = this;
    else
        s_freeTail = this;
    s_freeHead = this;
    m_free = true;
}

void OpenFileCache::UnlinkFree() {
    if (!m_free) return;
    (m_freePrevious != nullptr ? m_freePrevious->m_freeNext : s_freeHead) = m_freeNext;
    (m_freeNext != nullptr ? m_freeNext->m_freePrevious : s_freeTail) = m_freePrevious;
    m_freeNext = m_freePrevious = nullptr;
    m_free = false;
}

void OpenFileCache::RealClose() {
    if (IsOpen()) CloseLogging("RealClose - Close() failed");
}

void OpenFileCache::ReOpen() {
    RealClose();
    Open();
}

void OpenFileCache::CloseLogging(const char* what) {
    UnlinkFree();
    --s_openCount;
    try {
        m_path.Close();
    } catch (const FileIOError& error) {
        ContentLog::MakeEntry(std::string("OpenFileCache:: ") + what + " (" + error.what() + ")");
    } catch (...) {
        ContentLog::MakeEntry(std::string("OpenFileCache:: ") + what + " (not FileIOError)");
    }
}

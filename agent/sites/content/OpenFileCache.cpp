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
        m_path.OpenExisting(m_location, true);
        ++s_openCount;
    }
    ++m_useCount;
}

void OpenFileCache::Close() {
    if (m_useCount > 0) --m_useCount;
}

void OpenFileCache::RealClose() {
    if (IsOpen()) CloseLogging("RealClose - Close() failed");
}

void OpenFileCache::ReOpen() {
    RealClose();
    Open();
}

void OpenFileCache::CloseLogging(const char* what) {
    --s_openCount;
    try {
        m_path.Close();
    } catch (const FileIOError& error) {
        ContentLog::MakeEntry(std::string("OpenFileCache:: ") + what + " (" + error.what() + ")");
    } catch (...) {
        ContentLog::MakeEntry(std::string("OpenFileCache:: ") + what + " (not FileIOError)");
    }
}

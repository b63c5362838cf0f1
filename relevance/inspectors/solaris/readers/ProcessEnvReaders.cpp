// Environment readers over the process file system and over this process's environ array.
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"

#include "foundation/io/system/LocalText.h"

#include <unistd.h>

#include <cstring>

std::string LocalTextAsUTF8(const char* bytes, std::size_t length) {
    const CopiedUString<UTF8> text = LocalBytesAsUTF8(bytes, length);
    return std::string(reinterpret_cast<const char*>(text.Ref().begin()),
                       reinterpret_cast<const char*>(text.Ref().end()));
}

bool SplitEnvironmentEntry(const char* entry, std::size_t length, std::string& name,
                           std::string& value) {
    const void* equals = std::memchr(entry, '=', length);
    if (equals == nullptr || equals == entry) return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(equals) - entry);
    name = LocalTextAsUTF8(entry, at);
    value = LocalTextAsUTF8(entry + at + 1, length - at - 1);
    return true;
}

void OtherProcessEnvReaderImpl::load() {
    psinfo record;
    ThrowFor(ProcPsinfoReader::read(pid_, record));
    UnixPlatform::ProcessStrings read = UnixPlatform::ReadProcessStrings(
        static_cast<std::uint32_t>(pid_), "environ", UINT32_MAX, characterLimit);
    ThrowFor(read);
    entries_.swap(read.strings);
    next_ = 0;
    loaded_ = true;
}

bool OtherProcessEnvReaderImpl::next() {
    if (!loaded_) load();
    while (next_ < entries_.size()) {
        const std::string& entry = entries_[next_++];
        if (SplitEnvironmentEntry(entry.data(), entry.size(), name_, value_)) return true;
    }
    name_.clear();
    value_.clear();
    return false;
}

ThisProcessEnvReader::ThisProcessEnvReader() = default;

bool ThisProcessEnvReader::next() {
    while (environ != nullptr && environ[cursor_] != nullptr) {
        const char* entry = environ[cursor_++];
        if (SplitEnvironmentEntry(entry, std::strlen(entry), name_, value_)) return true;
    }
    name_.clear();
    value_.clear();
    return false;
}

// The typed store of the plain values under one key path.
#include "agent/settings/UnixZELSubsectionStore.h"

#include "agent/settings/configfiles/RegistrySimulator.h"

namespace UnixPlatform {

AutoUString<UTF8> UnixZELSubsectionStore::GetString(const UStringRef<UTF8>& name, bool& found,
                                                    std::uint32_t* platformFlags) {
    AutoUString<UTF8> text;
    bool fromClient = false;
    found = GetRegString(root_, keyPath_, name, text, &fromClient);
    if (found && platformFlags) *platformFlags = fromClient ? 1 : 0;
    return text;
}

bool UnixZELSubsectionStore::SetString(const UStringRef<UTF8>& name,
                                       const UStringRef<UTF8>& value) {
    return SetStringValueOnly(name, value);
}

bool UnixZELSubsectionStore::SetStringValueOnly(const UStringRef<UTF8>& name,
                                                const UStringRef<UTF8>& value) {
    return SetRegString(root_, keyPath_, name, value);
}

std::uint32_t UnixZELSubsectionStore::GetUInt32(const UStringRef<UTF8>& name, bool& found) {
    std::uint32_t value = 0;
    found = GetRegUint32(root_, keyPath_, name, value);
    return value;
}

bool UnixZELSubsectionStore::SetUInt32(const UStringRef<UTF8>& name, std::uint32_t value) {
    return SetRegUint32(root_, keyPath_, name, value);
}

std::uint64_t UnixZELSubsectionStore::GetUInt64(const UStringRef<UTF8>& name, bool& found, int) {
    std::uint64_t value = 0;
    found = GetRegUint64(root_, keyPath_, name, value);
    return value;
}

bool UnixZELSubsectionStore::SetUInt64(const UStringRef<UTF8>& name, std::uint64_t value) {
    return SetRegUint64(root_, keyPath_, name, value);
}

std::int64_t UnixZELSubsectionStore::GetInt64(const UStringRef<UTF8>& name, bool& found,
                                              int readFlags) {
    std::int64_t value = 0;
    found = GetRegInt64(root_, keyPath_, name, value);
    if (found || !(readFlags & cAcceptUnsignedBits)) return value;
    std::uint64_t pattern = 0;
    found = GetRegUint64(root_, keyPath_, name, pattern);
    return found ? static_cast<std::int64_t>(pattern) : 0;
}

bool UnixZELSubsectionStore::SetInt64(const UStringRef<UTF8>& name, std::int64_t value) {
    return SetRegInt64(root_, keyPath_, name, value);
}

bool UnixZELSubsectionStore::GetBool(const UStringRef<UTF8>& name, bool& found) {
    std::uint32_t value = 0;
    found = GetRegUint32(root_, keyPath_, name, value);
    return value != 0;
}

bool UnixZELSubsectionStore::SetBool(const UStringRef<UTF8>& name, bool value) {
    return SetRegUint32(root_, keyPath_, name, value ? 1 : 0);
}

::FileLocation UnixZELSubsectionStore::GetFileLocation(const UStringRef<UTF8>& name, bool& found) {
    AutoUString<UTF8> text = GetString(name, found);
    return found ? ::FileLocation(text) : ::FileLocation();
}

bool UnixZELSubsectionStore::SetFileLocation(const UStringRef<UTF8>& name,
                                             const ::FileLocation& location) {
    return SetRegString(root_, keyPath_, name, location.PathRef());
}

bool UnixZELSubsectionStore::Flush(const UStringRef<UTF8>&) {
    return Flush();
}

bool UnixZELSubsectionStore::Flush() {
    return true;
}

bool UnixZELSubsectionStore::ResetDates() {
    return true;
}

} // namespace UnixPlatform

// The default-and-bounds accessors of SubsectionStore.
#include "agent/settings/SubsectionStore.h"

namespace {

template <class T>
T WithinOr(bool found, T value, T minimum, T maximum, T fallback) {
    return found && minimum <= value && value <= maximum ? value : fallback;
}

} // namespace

AutoUString<UTF8> SubsectionStore::GetStringWithDefault(const UStringRef<UTF8>& name,
                                                        const UStringRef<UTF8>& fallback) {
    bool found = false;
    AutoUString<UTF8> value = GetString(name, found, nullptr);
    return found ? value : MakeUString(fallback);
}

std::uint32_t SubsectionStore::GetUInt32WithDefault(const UStringRef<UTF8>& name,
                                                    std::uint32_t fallback) {
    bool found = false;
    const std::uint32_t value = GetUInt32(name, found);
    return found ? value : fallback;
}

std::uint32_t SubsectionStore::GetUInt32WithMinMaxDefault(const UStringRef<UTF8>& name,
                                                          std::uint32_t minimum,
                                                          std::uint32_t maximum,
                                                          std::uint32_t fallback) {
    bool found = false;
    const std::uint32_t value = GetUInt32(name, found);
    return WithinOr(found, value, minimum, maximum, fallback);
}

std::uint64_t SubsectionStore::GetUInt64WithDefault(const UStringRef<UTF8>& name,
                                                    std::uint64_t fallback, int readFlags) {
    bool found = false;
    const std::uint64_t value = GetUInt64(name, found, readFlags);
    return found ? value : fallback;
}

std::uint64_t SubsectionStore::GetUInt64WithMinMaxDefault(const UStringRef<UTF8>& name,
                                                          std::uint64_t minimum,
                                                          std::uint64_t maximum,
                                                          std::uint64_t fallback, int readFlags) {
    bool found = false;
    const std::uint64_t value = GetUInt64(name, found, readFlags);
    return WithinOr(found, value, minimum, maximum, fallback);
}

std::int64_t SubsectionStore::GetInt64WithDefault(const UStringRef<UTF8>& name,
                                                  std::int64_t fallback, int readFlags) {
    bool found = false;
    const std::int64_t value = GetInt64(name, found, readFlags);
    return found ? value : fallback;
}

std::int64_t SubsectionStore::GetInt64WithMinMaxDefault(const UStringRef<UTF8>& name,
                                                        std::int64_t minimum, std::int64_t maximum,
                                                        std::int64_t fallback, int readFlags) {
    bool found = false;
    const std::int64_t value = GetInt64(name, found, readFlags);
    return WithinOr(found, value, minimum, maximum, fallback);
}

bool SubsectionStore::GetBoolWithDefault(const UStringRef<UTF8>& name, bool fallback) {
    bool found = false;
    const bool value = GetBool(name, found);
    return found ? value : fallback;
}

FileLocation SubsectionStore::GetFileLocationWithDefault(const UStringRef<UTF8>& name,
                                                         const FileLocation& fallback,
                                                         bool storeDefault) {
    bool found = false;
    FileLocation value = GetFileLocation(name, found);
    if (found) return value;
    if (!fallback.IsEmpty() && storeDefault) SetFileLocation(name, fallback);
    return fallback;
}

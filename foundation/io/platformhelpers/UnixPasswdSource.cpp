// The system's user database through the reentrant lookups, growing the string storage as the
// C library asks.
#include "foundation/io/platformhelpers/UnixPasswdSource.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace UnixPlatform {

namespace {

// The storage size the C library suggests, and the most a lookup may grow it to.
std::size_t InitialStorageSize() {
    // sysconf gives -1 when the system names no limit; the lookup then starts with 1024 bytes.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return suggested > 0 ? static_cast<std::size_t>(suggested) : 1024;
}
constexpr std::size_t largestStorage = 1 << 20;

// Repeats `lookup` with doubled storage for as long as it reports ERANGE, that is, too little room
// for the strings. Storage that is already larger than the suggestion is kept.
template <class Lookup>
int LookUp(Lookup lookup, passwd& entry, std::vector<char>& storage, passwd*& found) {
    if (storage.size() < InitialStorageSize()) storage.resize(InitialStorageSize());
    for (;;) {
        found = nullptr;
        const int code = lookup(&entry, storage.data(), storage.size(), &found);
        // The limit is tested before doubling: from 1024 bytes, ten doublings reach 1048576, and
        // ERANGE at that size goes to the caller. A start that is no power of two may end above
        // the limit.
        if (code != ERANGE || storage.size() >= largestStorage) return code;
        storage.resize(storage.size() * 2);
    }
}

// Null stands for the system source. Being atomic, it can be read by concurrent lookups without a
// lock.
std::atomic<PasswdSource*> installedPasswdSource{nullptr};

} // namespace

void* SystemPasswdSource::Allocate(std::size_t size) {
    return std::calloc(1, size);
}

int SystemPasswdSource::FindByName(const char* name, passwd& entry, std::vector<char>& storage,
                                   passwd*& found) {
    return LookUp([name](passwd* e, char* s, std::size_t n,
                         passwd** f) { return ::getpwnam_r(name, e, s, n, f); },
                  entry, storage, found);
}

int SystemPasswdSource::FindByUid(uid_t uid, passwd& entry, std::vector<char>& storage,
                                  passwd*& found) {
    return LookUp([uid](passwd* e, char* s, std::size_t n,
                        passwd** f) { return ::getpwuid_r(uid, e, s, n, f); },
                  entry, storage, found);
}

PasswdSource& ThePasswdSource() {
    if (PasswdSource* installed = installedPasswdSource.load()) return *installed;
    // Built on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static SystemPasswdSource system;
    return system;
}

void SetPasswdSource(PasswdSource* source) {
    installedPasswdSource.store(source);
}

} // namespace UnixPlatform

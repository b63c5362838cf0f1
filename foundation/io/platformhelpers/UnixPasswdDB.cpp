// User-database lookups over the current passwd source.
#include "foundation/io/platformhelpers/UnixPasswdDB.h"

#include "foundation/io/platformhelpers/UnixPasswdSource.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The outcome of a lookup that found nothing: the error number, or -1 without one.
int NoMatch(int code) {
    // The C library reports "no such user" as 0, which callers would take for a match, so 0
    // becomes -1; a real error such as EIO passes through.
    return code != 0 ? code : -1;
}

// Runs `find` with a local record and storage, then copies the match. The found strings point into
// `storage`, which dies on return, so only the copy may leave.
template <class Find>
int LookUpEntry(Find find, passwd** out) {
    passwd entry{};
    std::vector<char> storage;
    passwd* found = nullptr;
    const int code = find(entry, storage, found);
    // The decision rests on `found`, not on the code, and `*out` is still untouched here.
    if (!found) return NoMatch(code);
    *out = UNIXPasswdDB::buildPW(found);
    return *out ? 0 : ENOMEM;
}

// Turns a null field into an empty string, so the copy's three strings are never null.
std::string_view OrEmpty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Copies `text` with its NUL to `at` and returns where it went; `at` moves behind it.
char* Place(std::string_view text, char*& at) {
    char* placed = at;
    // Writes no NUL: the byte stepped over next must already be zero.
    std::memcpy(at, text.data(), text.size());
    at += text.size() + 1;
    return placed;
}

} // namespace

int UNIXPasswdDB::lookupUID(const char* name, unsigned& uid) {
    passwd entry{};
    std::vector<char> storage;
    passwd* found = nullptr;
    const int code = UnixPlatform::ThePasswdSource().FindByName(name, entry, storage, found);
    if (!found) return NoMatch(code);
    uid = found->pw_uid;
    return 0;
}

int UNIXPasswdDB::lookupPW(const char* name, passwd** entry) {
    return LookUpEntry(
        [name](passwd& e, std::vector<char>& s, passwd*& f) {
            return UnixPlatform::ThePasswdSource().FindByName(name, e, s, f);
        },
        entry);
}

int UNIXPasswdDB::lookupPW(unsigned uid, passwd** entry) {
    return LookUpEntry(
        [uid](passwd& e, std::vector<char>& s, passwd*& f) {
            return UnixPlatform::ThePasswdSource().FindByUid(static_cast<uid_t>(uid), e, s, f);
        },
        entry);
}

passwd* UNIXPasswdDB::buildPW(const passwd* entry) {
    if (!entry) return nullptr;
    const std::string_view name = OrEmpty(entry->pw_name);
    const std::string_view dir = OrEmpty(entry->pw_dir);
    const std::string_view shell = OrEmpty(entry->pw_shell);
    // The 3 is one NUL per string: "alice", "/home/alice" and "/bin/sh" need 5 + 11 + 7 + 3 = 26
    // bytes behind the record.
    const std::size_t size = sizeof(passwd) + name.size() + dir.size() + shell.size() + 3;
    void* block = UnixPlatform::ThePasswdSource().Allocate(size);
    if (!block) return nullptr;
    // Supplies the NULs that Place skips and nulls the fields not copied, whatever the source's
    // allocator left there.
    std::memset(block, 0, size);
    passwd* copy = static_cast<passwd*>(block);
    char* strings = static_cast<char*>(block) + sizeof(passwd);
    copy->pw_name = Place(name, strings);
    copy->pw_uid = entry->pw_uid;
    copy->pw_gid = entry->pw_gid;
    copy->pw_dir = Place(dir, strings);
    copy->pw_shell = Place(shell, strings);
    return copy;
}
